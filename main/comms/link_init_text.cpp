/*
 * Builds the text to send when a link opens from the stored choice: nothing, a stored string or
 * the contents of a file. File names are looked up in the program directory, first as written and
 * then without regard to case. Modem text then gets the fixed settings and a CR, whatever the
 * choice was; direct text gets neither.
 */
#include "main/comms/link_init_text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace qvr::comms {

namespace fs = std::filesystem;

namespace {

// Sizes are compared first because std::equal reads as many characters from b as a has.
bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// The regular file of the program directory with this name (or the same name in another
// case). A name with a directory part names no file of the program directory.
std::optional<fs::path> find_file(const fs::path& directory, const std::string& name) {
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." ||
      name == "..") {
    return std::nullopt;
  }
  // With the error_code overloads a missing or unreadable directory ends in "not found" instead of
  // an exception.
  std::error_code ec;
  const fs::path exact = directory / name;
  if (fs::is_regular_file(exact, ec)) return exact;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    if (same_name_ignoring_case(it->path().filename().string(), name) && it->is_regular_file(ec)) {
      return it->path();
    }
  }
  return std::nullopt;
}

std::optional<std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

// Strips spaces only; a CR, LF or tab at the end stays and also protects the blanks before it.
std::string without_trailing_blanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

Result<std::string> initialization_text(const shell::LinkSettings& settings, InitTextFor kind,
                                        const fs::path& program_directory) {
  std::string text;
  // The stored choice is a plain number, so a value outside the enum falls to default and acts
  // like None.
  switch (static_cast<shell::InitChoice>(settings.init_choice)) {
    case shell::InitChoice::String:
      text = shell::field_text(settings.init_string);
      // This CR ends the user's command before the settings follow: "ATZ" becomes "ATZ", CR,
      // "ATE0V0S7=300X4", CR.
      if (kind == InitTextFor::Modem) text += '\r';
      break;
    case shell::InitChoice::File: {
      const std::string name = shell::field_text(settings.init_file_name);
      const std::optional<fs::path> path = find_file(program_directory, name);
      std::optional<std::string> bytes;
      if (path) bytes = read_whole_file(*path);
      // A file that was not found and one that could not be read give the same error.
      if (!bytes) return make_error("Error opening file " + name);
      text = std::move(*bytes);
      if (kind == InitTextFor::Direct) text = without_trailing_blanks(text);
      break;
    }
    case shell::InitChoice::None:
    default:
      break;
  }
  if (kind == InitTextFor::Modem) {
    text = without_trailing_blanks(text);
    text += kModemSettingString;
    text += '\r';
  }
  return text;
}

}  // namespace qvr::comms
