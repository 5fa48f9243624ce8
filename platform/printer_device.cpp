// The printer port's devices, files and command pipes on POSIX: descriptors opened without
// blocking, readiness from poll(), writes that a closed pipe cannot kill the process with.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/printer_port.h"

namespace qvr::platform {
namespace {

// True when the descriptor can take a byte now.
bool writable_now(int fd) {
  pollfd request{fd, POLLOUT, 0};
  return ::poll(&request, 1, 0) == 1 && (request.revents & POLLOUT) != 0 &&
         (request.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

// Writes one byte without letting a closed pipe kill the process: SIGPIPE is blocked for
// the write and a signal it raised is taken back, so the process-wide disposition stays as
// the program set it.
bool write_byte(int fd, std::uint8_t byte) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool already_pending = sigismember(&pending, SIGPIPE) == 1;
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  ssize_t written = 0;
  do {
    written = ::write(fd, &byte, 1);
  } while (written < 0 && errno == EINTR);
  if (written < 0 && errno == EPIPE && !already_pending) {
    const timespec no_wait{0, 0};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written == 1;
}

constexpr std::uint8_t kNotTaken = kPrinterTimeOut | kPrinterSelected;
constexpr std::uint8_t kOffline = kPrinterIoError;

}  // namespace

DevicePrinterPort::DevicePrinterPort(std::filesystem::path path, Kind kind)
    : path_(std::move(path)), kind_(kind) {}

DevicePrinterPort::~DevicePrinterPort() {
  if (fd_ >= 0) ::close(fd_);
}

bool DevicePrinterPort::ensure_open() {
  if (fd_ >= 0) return true;
  int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (kind_ == Kind::File) flags |= O_CREAT | O_APPEND;
  fd_ = ::open(path_.c_str(), flags, 0644);
  return fd_ >= 0;
}

std::uint8_t DevicePrinterPort::status() {
  if (!ensure_open()) return kOffline;
  if (kind_ == Kind::File || writable_now(fd_)) return kPrinterReadyStatus;
  return kPrinterSelected;
}

std::uint8_t DevicePrinterPort::send_byte(std::uint8_t byte) {
  if (!ensure_open()) return kOffline | kPrinterTimeOut;
  if (write_byte(fd_, byte)) return kPrinterReadyStatus;
  if (errno == EAGAIN || errno == EWOULDBLOCK) return kNotTaken;
  // The device went away (unplugged): open it again at the next status query.
  ::close(fd_);
  fd_ = -1;
  return kOffline | kPrinterTimeOut;
}

CommandPrinterPort::CommandPrinterPort(std::unique_ptr<ChildWithInput> child)
    : child_(std::move(child)), broken_(child_ == nullptr) {}

std::uint8_t CommandPrinterPort::status() {
  if (broken_) return kOffline;
  return writable_now(child_->input_fd()) ? kPrinterReadyStatus : kPrinterSelected;
}

std::uint8_t CommandPrinterPort::send_byte(std::uint8_t byte) {
  if (broken_) return kOffline | kPrinterTimeOut;
  if (write_byte(child_->input_fd(), byte)) return kPrinterReadyStatus;
  if (errno == EAGAIN || errno == EWOULDBLOCK) return kNotTaken;
  broken_ = true;
  return kOffline | kPrinterTimeOut;
}

int CommandPrinterPort::finish() {
  broken_ = true;
  return child_ ? child_->finish() : 255;
}

bool names_printer_device(std::string_view path) { return path.starts_with("/dev/"); }

Result<std::unique_ptr<PrinterPort>> open_spooled_printer(std::string_view name) {
  return make_error("printer:" + std::string(name) +
                    " names a Windows printer; here use command:lpr -P NAME -o raw");
}

}  // namespace qvr::platform
