// Typed lines and numbers of the ASCII43X screens.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ascii/console_port.h"

namespace qvr::ascii {

// Longest line taken; further characters are refused with a beep, so that no input can
// grow without bound.
inline constexpr std::size_t kLongestInputLine = 200;

// Reads a line: printable characters are echoed, Backspace removes the last one (printing
// Backspace, blank, Backspace) and does nothing at the start of the line, Enter ends the
// line (nothing is printed for it). Other keys are ignored. nullopt when the input ends.
std::optional<std::string> read_line(ConsolePort& console, std::size_t longest = kLongestInputLine);

// The number a typed line starts with, as the C library reads one: leading blanks, an
// optional sign, digits (saturated far above any event number). nullopt when there are no
// digits.
std::optional<long long> leading_number(std::string_view text);

}  // namespace qvr::ascii
