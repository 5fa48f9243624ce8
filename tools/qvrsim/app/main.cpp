// qvrsim: builds analyzer memory (transfer file, data-disk image) from a scenario file.
#include <iostream>
#include <string>
#include <vector>

#include "tools/qvrsim/command_line.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return qvr::qvrsim::run_command_line(args, std::cout, std::cerr);
}
