/*
 * Builds a line from single key codes, and reads a saturated number from the start of a text;
 * neither function keeps state between calls.
 */
#include "ascii/line_input.h"

#include "platform/key_codes.h"

namespace qvr::ascii {

std::optional<std::string> read_line(ConsolePort& console, std::size_t longest) {
  std::string line;
  while (true) {
    const int key = console.read_key();
    if (key == ConsolePort::kInputClosed) return std::nullopt;
    if (key == platform::keys::kEnter) return line;
    if (key == platform::keys::kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        console.print("\b \b");
      }
    } else if (key >= 32 && key <= 126) {
      // Only adding is refused at the limit, so Backspace and Enter still work on a full line.
      if (line.size() >= longest) {
        console.beep();
        continue;
      }
      line += static_cast<char>(key);
      console.print(std::string_view(&line.back(), 1));
    }
  }
}

std::optional<long long> leading_number(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  // Steps past one sign at most, so "- 3" then fails the digit test on its blank.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
  constexpr long long kCeiling = 1'000'000'000;
  long long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    // Clamping after each digit keeps the next step at or below 10,000,000,009, so long digit runs
    // cannot overflow.
    if (value > kCeiling) value = kCeiling;
  }
  return negative ? -value : value;
}

}  // namespace qvr::ascii
