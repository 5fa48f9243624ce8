// qvrtool: batch commands run in a program directory.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/qvrtool/commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::error_code error;
  // The error_code overload reports failure instead of throwing, so a removed or unreadable
  // working directory ends with a message and exit code 1.
  const std::filesystem::path directory = std::filesystem::current_path(error);
  if (error) {
    std::cerr << "qvrtool: cannot find the current directory: " << error.message() << "\n";
    return 1;
  }
  return qvr::qvrtool::run(args, directory, std::cout, std::cerr);
}
