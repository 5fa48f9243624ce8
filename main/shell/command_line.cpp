#include "main/shell/command_line.h"

#include "common/basic_text.h"

namespace qvr::shell {
namespace {

std::string upper_cased(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

std::string join_arguments(std::span<const char* const> arguments_after_name) {
  std::string line;
  for (std::size_t i = 0; i < arguments_after_name.size(); ++i) {
    if (i > 0) line += ' ';
    if (arguments_after_name[i] != nullptr) line += arguments_after_name[i];
  }
  return line;
}

std::optional<std::string> frequency_field_for(std::string_view number_text) {
  // Single precision, as the stored value has always been computed.
  const float tenths = static_cast<float>(basic_val(number_text)) * 10.0f;
  if (!(tenths > 449.0f && tenths < 651.0f)) return std::nullopt;
  std::string text = qvr::number_text(static_cast<double>(tenths));
  // Every value in range has three whole digits, so the text always has four characters.
  return text.substr(0, 4);
}

CommandLine parse_command_line(std::string_view line) {
  const std::string upper = upper_cased(line);
  CommandLine result;
  result.driver_present = upper.find("PDLOAD") != std::string::npos;
  result.monochrome = upper.find("/B") != std::string::npos;
  const std::size_t f = upper.find("/F:");
  if (f != std::string::npos) {
    result.frequency_field = frequency_field_for(std::string_view(upper).substr(f + 3));
  }
  return result;
}

}  // namespace qvr::shell
