// The printer port's devices and files on POSIX: descriptors opened without blocking,
// readiness from poll().
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/printer_port.h"

namespace qvr::platform {
namespace {

// True when the descriptor can take a byte, waiting up to `seconds` for it.
bool writable_now(int fd, double seconds = 0) {
  pollfd request{fd, POLLOUT, 0};
  const int timeout_ms = seconds > 0 ? static_cast<int>(seconds * 1000.0 + 0.5) : 0;
  int ready = 0;
  do {
    ready = ::poll(&request, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  return ready == 1 && (request.revents & POLLOUT) != 0 &&
         (request.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

bool write_byte(int fd, std::uint8_t byte) {
  ssize_t written = 0;
  do {
    written = ::write(fd, &byte, 1);
  } while (written < 0 && errno == EINTR);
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

bool DevicePrinterPort::wait_ready(double seconds) {
  if (!ensure_open()) return false;
  return kind_ == Kind::File || writable_now(fd_, seconds);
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

bool names_printer_device(std::string_view path) { return path.starts_with("/dev/"); }

Result<std::unique_ptr<PrinterPort>> open_spooled_printer(std::string_view name) {
  return make_error("printer:" + std::string(name) +
                    " names a Windows printer; here use command:lpr -P NAME -o raw");
}

}  // namespace qvr::platform
