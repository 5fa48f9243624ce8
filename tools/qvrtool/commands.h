// The qvrtool commands. Each command is one entry of a table (name, usage, summary, function),
// so a new command is one more entry.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvr::qvrtool {

// Where a command runs and writes.
struct CommandContext {
  std::filesystem::path program_directory;
  std::ostream& out;
  std::ostream& err;
};

struct Command {
  const char* name;
  const char* usage;    // arguments after the name
  const char* summary;  // one line for the help text
  // Arguments after the command name; returns the exit code (0 success).
  int (*run)(std::span<const std::string> args, CommandContext& context);
};

// The command table.
std::span<const Command> commands();

// Writes the usage line of the command named `name` on err; returns 2, the exit code of a bad
// command line.
int usage_error(std::string_view name, CommandContext& context);
// Writes "qvrtool: message" on err; returns 1, the exit code of a failed command.
int command_failure(CommandContext& context, const std::string& message);
// A file name from the command line: as given when absolute, else below the program directory.
std::filesystem::path resolve_path(const CommandContext& context, const std::string& name);

// Runs the command named by args[0] in program_directory. Exit codes: 0 success, 1 the command
// failed (its message is on err), 2 a bad command line (usage on err).
int run(const std::vector<std::string>& args, const std::filesystem::path& program_directory,
        std::ostream& out, std::ostream& err);

}  // namespace qvr::qvrtool
