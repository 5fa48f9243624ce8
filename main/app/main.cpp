// 433main: the interactive application, started by 433qvr as "433main /PDLOAD...".
#include <filesystem>
#include <iostream>
#include <span>

#include "main/app/program_wiring.h"
#include "main/shell/command_line.h"
#include "main/shell/startup.h"
#include "platform/command_interpreter.h"

// The value run_main_program returns becomes the process exit code.
int main(int argc, char** argv) {
  // Skips the program name; with argc 0 the span is empty, where argc - 1 would turn into a huge
  // size.
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  const qvr::platform::CommandInterpreter interpreter(
      qvr::platform::InterpreterSettings::from_environment());
  // With an error code, current_path reports failure here instead of throwing, and "." then stands
  // in for the directory.
  std::error_code ec;
  const std::filesystem::path directory = std::filesystem::current_path(ec);
  qvr::shell::ProgramEnvironment environment =
      qvr::app::system_environment(ec ? "." : directory, interpreter, std::cout, std::cerr);
  return qvr::shell::run_main_program(qvr::shell::join_arguments(arguments), environment);
}
