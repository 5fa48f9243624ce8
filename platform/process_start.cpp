/*
 * Starts child processes with posix_spawn and turns the way they end into one number.
 * run_invocation and start_with_input each build a FileActions holding the child's redirections
 * and hand it to spawn, which gives back a pid or an error text. run_invocation then waits at
 * once, while start_with_input leaves the pid and the pipe's write end to a ChildWithInput, whose
 * finish closes the pipe before it waits.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/command_interpreter.h"

extern char** environ;

namespace qvr::platform {
namespace {

namespace fs = std::filesystem;

int exit_code_of(int wait_status) {
  // A normal exit keeps its own code, and death by a signal gives 128 plus the signal number as in
  // the shells, so SIGKILL (9) becomes 137.
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 255;
}

int wait_for(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    // A signal handler may interrupt the wait, which then starts again; other failures, such as no
    // such child, give 255.
    if (errno != EINTR) return 255;
  }
  return exit_code_of(status);
}

// argv for posix_spawn: pointers into the invocation's strings, which outlive the call.
std::vector<char*> make_argv(const Invocation& invocation, std::string& program_text) {
  // argv[0] points into this text, so it lives in the caller's string; a local one would be gone
  // on return.
  program_text = invocation.program.string();
  std::vector<char*> argv;
  argv.push_back(program_text.data());
  for (const std::string& argument : invocation.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  // posix_spawn finds the end of the list by this null pointer.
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
  // posix_spawn returns the error number itself, so the message is made from that and not from
  // errno.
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
  // The destructor calls finish again after an explicit call; the kept code stops a second wait on
  // a pid that is already reaped.
  if (exit_code_) return *exit_code_;
  // The close comes before the wait: a child that reads to the end of its input would otherwise
  // never exit.
  if (input_fd_ >= 0) {
    ::close(input_fd_);
    input_fd_ = -1;
  }
  exit_code_ = wait_for(pid_);
  return *exit_code_;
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
  // O_CLOEXEC keeps the write end out of the child, which would otherwise hold its own input open
  // and never see the end.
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

}  // namespace qvr::platform
