#include "platform/command_interpreter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/program_search.h"

extern char** environ;

namespace qvr::platform {
namespace {

namespace fs = std::filesystem;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

int exit_code_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 255;
}

int wait_for(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 255;
  }
  return exit_code_of(status);
}

// argv for posix_spawn: pointers into the invocation's strings, which outlive the call.
std::vector<char*> make_argv(const Invocation& invocation, std::string& program_text) {
  program_text = invocation.program.string();
  std::vector<char*> argv;
  argv.push_back(program_text.data());
  for (const std::string& argument : invocation.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  return argv;
}

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

Result<int> spawn(const Invocation& invocation, FileActions& actions) {
  std::string program_text;
  std::vector<char*> argv = make_argv(invocation, program_text);
  pid_t pid = 0;
  const int error =
      ::posix_spawn(&pid, program_text.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (error != 0) {
    return make_error("Cannot start " + program_text + ": " + std::strerror(error));
  }
  return static_cast<int>(pid);
}

}  // namespace

InterpreterSettings InterpreterSettings::from_environment() {
  InterpreterSettings settings;
  if (const char* comspec = std::getenv("COMSPEC")) settings.comspec = comspec;
  if (const char* path = std::getenv("PATH")) settings.search_path = path;
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) settings.program_directory = self.parent_path();
  return settings;
}

ChildWithInput::~ChildWithInput() { finish(); }

int ChildWithInput::finish() {
  if (exit_code_) return *exit_code_;
  if (input_fd_ >= 0) {
    ::close(input_fd_);
    input_fd_ = -1;
  }
  exit_code_ = wait_for(pid_);
  return *exit_code_;
}

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (is_blank(c) && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

Result<int> run_invocation(const Invocation& invocation, ChildOutput output) {
  FileActions actions;
  if (output == ChildOutput::Discard) {
    ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, STDERR_FILENO);
  }
  Result<int> pid = spawn(invocation, actions);
  if (!pid) return make_error(pid.error());
  return wait_for(*pid);
}

Result<std::unique_ptr<ChildWithInput>> start_with_input(const Invocation& invocation) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return make_error(std::string("Cannot create a pipe: ") + std::strerror(errno));
  }
  FileActions actions;
  ::posix_spawn_file_actions_adddup2(actions.get(), fds[0], STDIN_FILENO);
  ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  Result<int> pid = spawn(invocation, actions);
  ::close(fds[0]);
  if (!pid) {
    ::close(fds[1]);
    return make_error(pid.error());
  }
  ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  return std::make_unique<ChildWithInput>(*pid, fds[1]);
}

std::optional<fs::path> CommandInterpreter::find_program(std::string_view name) const {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    std::string unix_name(name);
    std::replace(unix_name.begin(), unix_name.end(), '\\', '/');
    fs::path path(unix_name);
    if (path.is_relative() && !settings_.working_directory.empty()) {
      path = settings_.working_directory / path;
    }
    path = path.lexically_normal();
    return find_in_directory(path.parent_path(), path.filename().string(),
                             ProgramExtension::MayBeLeftOff);
  }
  if (!settings_.program_directory.empty()) {
    if (auto found =
            find_in_directory(settings_.program_directory, name, ProgramExtension::MayBeLeftOff)) {
      return found;
    }
  }
  return find_along_path(settings_.search_path, name, ProgramExtension::MayBeLeftOff);
}

Result<Invocation> CommandInterpreter::plan(std::string_view command_text) const {
  std::size_t start = 0;
  while (start < command_text.size() && is_blank(command_text[start])) ++start;
  if (start == command_text.size()) return make_error("Empty command");

  if (!settings_.comspec.empty()) {
    std::optional<fs::path> comspec = find_program(settings_.comspec);
    if (!comspec) return make_error("Command interpreter not found: " + settings_.comspec);
    return Invocation{*comspec, {"/C", std::string(command_text)}};
  }

  std::size_t name_end = start;
  while (name_end < command_text.size() && !is_blank(command_text[name_end])) ++name_end;
  const std::string_view name = command_text.substr(start, name_end - start);
  std::size_t tail = name_end;
  while (tail < command_text.size() && is_blank(command_text[tail])) ++tail;

  std::optional<fs::path> program = find_program(name);
  if (!program) return make_error("Bad command or file name: " + std::string(name));
  Invocation invocation{*program, {}};
  if (tail < command_text.size()) invocation.arguments.emplace_back(command_text.substr(tail));
  return invocation;
}

Result<int> CommandInterpreter::run(std::string_view command_text) const {
  Result<Invocation> invocation = plan(command_text);
  if (!invocation) return make_error(invocation.error());
  return run_invocation(*invocation);
}

bool CommandInterpreter::run_discarding_output(std::string_view command_text) const {
  Result<Invocation> invocation = plan(command_text);
  if (!invocation) return false;
  return run_invocation(*invocation, ChildOutput::Discard).ok();
}

}  // namespace qvr::platform
