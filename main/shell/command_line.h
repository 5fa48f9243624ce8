// The switches of 433main's command line.
//
// The launcher starts the program as "433main /PDLOAD" followed by whatever argument the user
// gave the launcher, so switches may stand anywhere and in any case: the whole line is
// upper-cased and each switch is found by a plain substring search.
//
//   PDLOAD   the launcher started the program and its resident driver is present
//   /B       black-and-white display: the monochrome colour set
//   /F:n     the default line frequency n in hertz (decimals allowed), stored in the help file
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qvr::shell {

// What the program prints, on the plain text screen, when it was not started by the launcher.
inline constexpr std::string_view kStartWithLauncherText = "Please run 433QVR.EXE instead !";

struct CommandLine {
  // "PDLOAD" appears somewhere in the line.
  bool driver_present = false;
  // "/B" appears somewhere in the line.
  bool monochrome = false;
  // The four characters that /F: stores at bytes 509-512 of the help file, present only when
  // the value given is above 44.9 Hz and below 65.1 Hz.
  std::optional<std::string> frequency_field;
};

// The command line as the program sees it: the arguments after the program name, each
// separated from the next by one blank.
std::string join_arguments(std::span<const char* const> arguments_after_name);

CommandLine parse_command_line(std::string_view line);

// The four-character field that /F: writes for the number that follows it, or nothing when
// the value is out of range or not a number. The value in hertz is multiplied by 10 in single
// precision and must lie strictly between 449 and 651 tenths. The field is the first four
// characters of the number written as a message number is written: a leading blank for a
// positive value, then up to seven significant digits with trailing zeros of a fraction
// dropped. So 50 gives " 500", 60 gives " 600", and 59.95 gives 599.5, written " 599.5", of
// which " 599" is kept.
std::optional<std::string> frequency_field_for(std::string_view number_text);

}  // namespace qvr::shell
