// The POSIX side of the child-process service: posix_spawn, a non-blocking pipe to the
// child's standard input, waitpid.
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

// Handed to posix_spawn, so a child starts with this process's environment as it is at that
// moment.
extern char** environ;

namespace qvr::platform {

// input_fd is -1 when there is no pipe or it has been closed. exit_code is filled once the child
// has been waited for; from then on pid must not be used again, since the system may give the
// number to another process.
struct ChildProcess::Handle {
  pid_t pid = -1;
  int input_fd = -1;
  std::optional<int> exit_code;
};

namespace {

// A child killed by signal 9 gives 128 + 9 = 137.
int exit_code_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 255;
}

// Ties the spawn actions to a scope, so that each return path of start() frees them. Copying is
// barred because two copies would destroy the same object twice.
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

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  // Marking the descriptor as closed makes a second call harmless; the number may by then belong
  // to another open file.
  fd = -1;
}

// Writes without letting a closed pipe kill the process: SIGPIPE is blocked for the write and
// a signal it raised is taken back, so the process-wide disposition stays as the program set
// it. The count written, or -1 with errno set.
ssize_t write_without_sigpipe(int fd, std::span<const std::uint8_t> bytes) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  // A SIGPIPE that was already waiting is not this write's own and must be left for the program to
  // receive.
  const bool already_pending = sigismember(&pending, SIGPIPE) == 1;
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  ssize_t written = 0;
  do {
    written = ::write(fd, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  const int write_error = errno;
  // The signal has to be taken back while it is still blocked; restoring the mask first would
  // deliver it. The zero timeout keeps this from waiting.
  if (written < 0 && write_error == EPIPE && !already_pending) {
    const timespec no_wait{0, 0};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // The calls above can change errno, and write_input tells Full from Closed by it.
  errno = write_error;
  return written;
}

}  // namespace

ChildProcess::ChildProcess(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept = default;

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held so far is waited for before the other is taken over, so an assignment can
    // block.
    release();
    handle_ = std::move(other.handle_);
  }
  return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release() {
  if (!handle_) return;
  // The input must be closed before waiting: a child that reads to the end of its input would
  // otherwise never end, and wait() would hang.
  close_input();
  wait();
  handle_.reset();
}

Result<ChildProcess> ChildProcess::start(const Invocation& invocation,
                                         const ChildOptions& options) {
  auto handle = std::make_unique<Handle>();
  int pipe_fds[2] = {-1, -1};
  FileActions actions;
  if (options.input == ChildInput::Pipe) {
    // O_CLOEXEC keeps both pipe ends out of the started program, whose standard input is a
    // duplicate without that flag. If the child inherited the write end, it would never see the
    // end of its input.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
      return make_error(std::string("Cannot create a pipe: ") + std::strerror(errno));
    ::posix_spawn_file_actions_adddup2(actions.get(), pipe_fds[0], STDIN_FILENO);
  }
  switch (options.output) {
    case ChildOutput::Inherit:
      break;
    // The actions run in the order they are added, so standard output is opened first and standard
    // error then becomes a copy of it.
    case ChildOutput::Discard:
      ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
      ::posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, STDERR_FILENO);
      break;
    case ChildOutput::File:
      ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, options.output_file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, STDERR_FILENO);
      break;
  }

  // argv: pointers into the invocation's strings, which outlive the call.
  const std::string program = invocation.program.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : invocation.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // posix_spawn takes the path as given and does not search PATH. It returns the error number
  // itself instead of setting errno.
  const int error =
      ::posix_spawn(&handle->pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
  // The child has its own copy of the read end. While the parent kept this one open, a write after
  // the child's end would not report a closed pipe.
  close_fd(pipe_fds[0]);
  if (error != 0) {
    close_fd(pipe_fds[1]);
    return make_error("Cannot start " + program + ": " + std::strerror(error));
  }
  // Only the parent's end becomes non-blocking; the child reads its input in the ordinary blocking
  // way.
  if (pipe_fds[1] >= 0) {
    ::fcntl(pipe_fds[1], F_SETFL, ::fcntl(pipe_fds[1], F_GETFL) | O_NONBLOCK);
    handle->input_fd = pipe_fds[1];
  }
  return ChildProcess(std::move(handle));
}

bool ChildProcess::input_writable(double wait_seconds) const {
  if (!handle_ || handle_->input_fd < 0) return false;
  // A reader that went away also makes a write return at once (with Closed).
  pollfd request{handle_->input_fd, POLLOUT, 0};
  // Rounded to the nearest millisecond: 0.25 s gives 250, 0.0004 s gives 0. Zero or a negative
  // time checks once without waiting.
  const int timeout_ms = wait_seconds > 0 ? static_cast<int>(wait_seconds * 1000.0 + 0.5) : 0;
  int ready = 0;
  do {
    ready = ::poll(&request, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  return ready == 1 && (request.revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
}

InputWrite ChildProcess::write_input(std::span<const std::uint8_t> bytes, std::size_t& written) {
  written = 0;
  if (!handle_ || handle_->input_fd < 0) return InputWrite::Closed;
  // Without this, a write of no bytes would return 0 and be reported as Closed.
  if (bytes.empty()) return InputWrite::Written;
  const ssize_t count = write_without_sigpipe(handle_->input_fd, bytes);
  if (count > 0) {
    written = static_cast<std::size_t>(count);
    return InputWrite::Written;
  }
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return InputWrite::Full;
  return InputWrite::Closed;
}

void ChildProcess::close_input() {
  if (handle_) close_fd(handle_->input_fd);
}

std::optional<int> ChildProcess::try_wait() {
  if (!handle_) return std::nullopt;
  // A child can be waited for only once, so the first result is kept and given again by later
  // calls.
  if (handle_->exit_code) return handle_->exit_code;
  int status = 0;
  pid_t done = 0;
  do {
    done = ::waitpid(handle_->pid, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  // While the child runs, waitpid returns 0, neither branch applies and the result stays nullopt.
  if (done == handle_->pid) {
    handle_->exit_code = exit_code_of(status);
  } else if (done < 0) {
    handle_->exit_code = 255;  // not our child any more: nothing to wait for
  }
  return handle_->exit_code;
}

int ChildProcess::wait() {
  // A moved-from object has no child; it answers 255 instead of waiting.
  if (!handle_) return 255;
  if (handle_->exit_code) return *handle_->exit_code;
  int status = 0;
  while (::waitpid(handle_->pid, &status, 0) < 0) {
    if (errno != EINTR) {
      handle_->exit_code = 255;
      return 255;
    }
  }
  handle_->exit_code = exit_code_of(status);
  return *handle_->exit_code;
}

Result<int> run_child(const Invocation& invocation, const ChildOptions& options) {
  Result<ChildProcess> child = ChildProcess::start(invocation, options);
  if (!child) return make_error(child.error());
  // If the options ask for a pipe, the child gets an empty input at once, as nobody could write to
  // it from here; with inherited input this does nothing.
  child->close_input();
  return child->wait();
}

}  // namespace qvr::platform
