// The command interpreter: runs a DOS-style command line ("PROGRAM rest of the line") as a
// child process and waits for it to end.
//
// Nothing here goes through a shell. With COMSPEC set, the user's interpreter is run with the
// two arguments "/C" and the whole command text (running that interpreter is the job, and it
// gets the text as one argument, unsplit). Without COMSPEC the package's own interpreter does
// the work: the first word of the command names the program, which is looked up by name
// without regard to case in the program directory and then along PATH, and the rest of the
// line is passed to it as ONE argument, exactly as a DOS program receives its command tail.
// So "433MAIN /PDLOAD/B; touch x" runs only 433main, with the argument "/PDLOAD/B; touch x".
//
// The child is started with posix_spawn and waited for with waitpid: no polling.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace qvr::platform {

// A program and its arguments, ready to be started without any further interpretation.
struct Invocation {
  std::filesystem::path program;       // the file that is executed
  std::vector<std::string> arguments;  // argv[1] onwards
};

// Where the child's standard output and standard error go.
enum class ChildOutput {
  Inherit,  // the launcher's own
  Discard,  // /dev/null
};

struct InterpreterSettings {
  // The value of COMSPEC; empty means unset (the package's own interpreter is used).
  std::string comspec;
  // The value of PATH: directories separated by ':' (';' is accepted too, as on DOS).
  std::string search_path;
  // The directory of the running program; searched before PATH.
  std::filesystem::path program_directory;
  // Relative program names with a directory part are resolved against it; empty means the
  // current directory.
  std::filesystem::path working_directory;

  // COMSPEC and PATH from the environment, the program directory from /proc/self/exe.
  static InterpreterSettings from_environment();
};

// A child that is still running, with the writing end of a pipe to its standard input.
// The destructor closes the pipe and waits for the child, so none is left behind.
class ChildWithInput {
 public:
  ChildWithInput(int pid, int input_fd) : pid_(pid), input_fd_(input_fd) {}
  ChildWithInput(const ChildWithInput&) = delete;
  ChildWithInput& operator=(const ChildWithInput&) = delete;
  ~ChildWithInput();

  int pid() const { return pid_; }
  // Non-blocking descriptor of the child's standard input.
  int input_fd() const { return input_fd_; }
  // Closes the input and waits for the child; its exit code (128 + signal when killed).
  int finish();

 private:
  int pid_;
  int input_fd_;
  std::optional<int> exit_code_;
};

// Splits a text into words at blanks and tabs; a double-quoted part keeps its blanks and
// loses its quotes. Used for command lines that are written in settings.
std::vector<std::string> split_words(std::string_view text);

// Starts the invocation and waits for it; the child's exit code, 128 + signal number when it
// was killed, or an error when it could not be started.
Result<int> run_invocation(const Invocation& invocation, ChildOutput output = ChildOutput::Inherit);

// Starts the invocation with a pipe to its standard input (its standard output discarded).
Result<std::unique_ptr<ChildWithInput>> start_with_input(const Invocation& invocation);

class CommandInterpreter {
 public:
  explicit CommandInterpreter(InterpreterSettings settings) : settings_(std::move(settings)) {}

  const InterpreterSettings& settings() const { return settings_; }

  // What run() would execute for the command text, without running it. Fails when the
  // command is empty or its program (or COMSPEC) cannot be found.
  Result<Invocation> plan(std::string_view command_text) const;

  // Runs the command and waits for it; the exit code as run_invocation gives it.
  Result<int> run(std::string_view command_text) const;

  // Runs the command with its output thrown away, for commands whose outcome does not
  // matter. A missing program is not an error: the result is then simply "nothing ran".
  // True when a program was started.
  bool run_discarding_output(std::string_view command_text) const;

  // The executable a program name stands for: a name with a directory part ('/' or '\')
  // is taken relative to the working directory; a bare name is looked for in the program
  // directory, then in each PATH directory. In each directory an exact match wins over one
  // that differs only in case, and a DOS extension .EXE, .COM or .BAT may be left off on
  // disk. Only regular files we may execute count.
  std::optional<std::filesystem::path> find_program(std::string_view name) const;

 private:
  InterpreterSettings settings_;
};

}  // namespace qvr::platform
