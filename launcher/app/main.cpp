// 433qvr: the launcher the user starts.
#include <iostream>
#include <string>
#include <vector>

#include "launcher/launch_command.h"
#include "platform/command_interpreter.h"

int main(int argc, char** argv) {
  // With argc 0 nothing is skipped, so the range is empty rather than starting past its end;
  // otherwise the program name is left out.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const qvr::platform::CommandInterpreter interpreter(
      qvr::platform::InterpreterSettings::from_environment());
  return qvr::launcher::run_launcher(arguments, interpreter, std::cout, std::cerr);
}
