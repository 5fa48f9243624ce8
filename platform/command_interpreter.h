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
// Programs are started and waited for through the child-process service (no polling).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/child_process.h"

namespace qvr::platform {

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

  // COMSPEC and PATH from the environment, the program directory from the running program.
  static InterpreterSettings from_environment();
};

// Splits a text into words at blanks and tabs; a double-quoted part keeps its blanks and
// loses its quotes. Used for command lines that are written in settings.
std::vector<std::string> split_words(std::string_view text);

class CommandInterpreter {
 public:
  explicit CommandInterpreter(InterpreterSettings settings) : settings_(std::move(settings)) {}

  const InterpreterSettings& settings() const { return settings_; }

  // What run() would execute for the command text, without running it. Fails when the
  // command is empty or its program (or COMSPEC) cannot be found.
  Result<Invocation> plan(std::string_view command_text) const;

  // Runs the command and waits for it; its exit code as ChildProcess::wait gives it.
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
