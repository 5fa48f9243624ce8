// 433QVR itself: announce the driver, start 433MAIN with /PDLOAD and the user's option, wait
// for it, and end with exit code 0.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "platform/command_interpreter.h"

namespace qvr::launcher {

inline constexpr std::string_view kBanner =
    "433QVR Support Drivers V1.2 loaded, starting main application ...";

// "433MAIN /PDLOAD" followed directly, without a blank, by the first argument if there is
// one: 433MAIN finds its options anywhere in its command line.
std::string main_application_command(std::span<const std::string> arguments);

// Runs the launcher: the banner on `out`, the command through the interpreter, then waits.
// A command that cannot be started is reported on `err`. The exit code is always 0.
int run_launcher(std::span<const std::string> arguments,
                 const platform::CommandInterpreter& interpreter, std::ostream& out,
                 std::ostream& err);

}  // namespace qvr::launcher
