// pixconv: runs the package, then turns its PCX pictures into PIX pictures.
#include <iostream>
#include <string>
#include <vector>

#include "pixconv/pixconv.h"
#include "platform/command_interpreter.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const qvr::platform::CommandInterpreter interpreter(
      qvr::platform::InterpreterSettings::from_environment());
  return qvr::pixconv::run_pixconv(arguments, interpreter, std::cout, std::cerr);
}
