/*
 * Builds the single command line for 433MAIN and passes it to the interpreter once the banner is
 * out.
 */
#include "launcher/launch_command.h"

namespace qvr::launcher {

std::string main_application_command(std::span<const std::string> arguments) {
  std::string command = "433MAIN /PDLOAD";
  if (!arguments.empty()) command += arguments.front();
  return command;
}

int run_launcher(std::span<const std::string> arguments,
                 const platform::CommandInterpreter& interpreter, std::ostream& out,
                 std::ostream& err) {
  // Flushed before the wait, or output of the started program could appear ahead of the banner.
  out << kBanner << '\n' << std::flush;
  const Result<int> ran = interpreter.run(main_application_command(arguments));
  if (!ran) err << "433QVR: " << ran.error() << '\n';
  return 0;
}

}  // namespace qvr::launcher
