// PIXCONV: runs the package through its launcher with the user's arguments, and when the user
// has left it converts every PCX picture in the current directory into a PIX picture with the
// outside converter.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "platform/command_interpreter.h"

namespace qvr::pixconv {

inline constexpr std::string_view kConverterNotFound =
    "Unable to convert files. Hijaak not found.\n"
    "The Hijaak directory must be in your path statement!\n"
    "Examples:\n"
    "  path=c:\\dos;c:\\hijaak\n"
    "             or\n"
    "  path=c:\\dos;c:\\hj2\n"
    "            etc.\n"
    "\n";

inline constexpr std::string_view kNoFiles = "No files.\a\n";

// Exit codes.
inline constexpr int kExitConverted = 0;     // every picture converted and deleted
inline constexpr int kExitNoConverter = 1;   // neither CONVERT.EXE nor HJ.EXE on PATH
inline constexpr int kExitNoPictures = 2;    // no PCX file in the current directory
inline constexpr int kExitPicturesKept = 3;  // some picture not converted or not deleted

// ".\433qvr" followed, for each argument in order, by a blank and the argument.
std::string package_command(std::span<const std::string> arguments);

// The whole run: first the package through `interpreter`, then the converter search and the
// conversion of the current directory's pictures. The package is started as ".\433qvr ...";
// with the built-in interpreter and no 433qvr in the current directory, as "433qvr ...", the
// launcher beside this program or along PATH. A launcher that cannot be started is reported
// on `err` and the conversion still follows, as after any end of the package. Returns one of
// the exit codes above.
int run_pixconv(std::span<const std::string> arguments,
                const platform::CommandInterpreter& interpreter, std::ostream& out,
                std::ostream& err);

}  // namespace qvr::pixconv
