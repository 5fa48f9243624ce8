// Running the built programs in a test directory: headless, on a virtual clock, driven by an
// input script, with their output caught in a file.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace qvr::app::test {

inline const std::filesystem::path kBin = std::filesystem::path(QVR_BINARY_DIR) / "bin";

struct Finished {
  int exit_code = -1;
  std::string output;
};

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs program with its arguments in dir, the script written to dir/keys.txt and named by
// QVR_SCRIPT, standard output and error going to dir/output.txt; COMSPEC is unset so that the
// package's own command interpreter runs its programs. `environment` is set last (e.g.
// QVR_CLOCK=real); an empty value unsets the variable.
inline Finished run_program(
    const std::filesystem::path& dir, const std::filesystem::path& program,
    const std::vector<std::string>& arguments, const std::string& script,
    const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  std::ofstream(dir / "keys.txt") << script;
  const std::filesystem::path output = dir / "output.txt";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    setenv("QVR_PRESENTER", "headless", 1);
    setenv("QVR_CLOCK", "virtual:1994-12-06 12:00:00", 1);
    setenv("QVR_SCRIPT", "keys.txt", 1);
    unsetenv("COMSPEC");
    for (const auto& [name, value] : environment) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(output)};
}

}  // namespace qvr::app::test
