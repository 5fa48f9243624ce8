/*
 * Opens a pseudo-terminal pair and moves bytes through its controlling side. open makes that side
 * non-blocking, and the rest builds on it: read_available can drain what is there and stop, and
 * write learns that the buffer is full and polls for room. read_until alternates wait_readable and
 * read_available. The object owns both descriptors, with -1 marking one that is closed or moved
 * away.
 */
#include "platform/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/input_event.h"

namespace qvr::platform {

namespace {
// Limits each single wait for room, not the whole write; a write that keeps making progress may
// take longer.
constexpr int kWriteStallMilliseconds = 5000;

// The system's speed values are codes and need not equal the rate, hence the table. A speed not
// listed here is reported as 9600.
int baud_of(speed_t speed) {
  switch (speed) {
    case B1200:
      return 1200;
    case B2400:
      return 2400;
    case B4800:
      return 4800;
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    default:
      return 9600;
  }
}
}  // namespace

Result<PseudoTerminal> PseudoTerminal::open(const PseudoTerminalOptions& options) {
  int controller = -1;
  int device = -1;
  char name[256] = {};
  if (::openpty(&controller, &device, name, nullptr, nullptr) != 0) {
    return make_error(std::string("cannot make a pseudo-terminal: ") + std::strerror(errno));
  }
  if (options.raw) {
    termios tio{};
    if (::tcgetattr(device, &tio) == 0) {
      ::cfmakeraw(&tio);
      (void)::tcsetattr(device, TCSANOW, &tio);
    }
  }
  (void)::fcntl(controller, F_SETFL, ::fcntl(controller, F_GETFL) | O_NONBLOCK);
  (void)::fcntl(controller, F_SETFD, FD_CLOEXEC);
  (void)::fcntl(device, F_SETFD, FD_CLOEXEC);
  return PseudoTerminal(controller, device, name);
}

PseudoTerminal::PseudoTerminal(PseudoTerminal&& other) noexcept
    : controller_(other.controller_),
      device_(other.device_),
      device_path_(std::move(other.device_path_)) {
  // With -1 in both, the destructor of the moved-from object closes nothing.
  other.controller_ = other.device_ = -1;
}

PseudoTerminal& PseudoTerminal::operator=(PseudoTerminal&& other) noexcept {
  // Without this test a self-move would close the very descriptors it is about to keep.
  if (this != &other) {
    close_both();
    controller_ = other.controller_;
    device_ = other.device_;
    device_path_ = std::move(other.device_path_);
    other.controller_ = other.device_ = -1;
  }
  return *this;
}

PseudoTerminal::~PseudoTerminal() { close_both(); }

void PseudoTerminal::close_both() {
  if (controller_ >= 0) ::close(controller_);
  if (device_ >= 0) ::close(device_);
  // Resetting to -1 makes a repeated close harmless; a stale number could by then belong to
  // another file.
  controller_ = device_ = -1;
}

void PseudoTerminal::close_controller() {
  if (controller_ >= 0) ::close(controller_);
  controller_ = -1;
}

void PseudoTerminal::close_device() {
  if (device_ >= 0) ::close(device_);
  device_ = -1;
}

int PseudoTerminal::device_baud() const {
  termios tio{};
  if (device_ < 0 || ::tcgetattr(device_, &tio) != 0) return 9600;
  return baud_of(::cfgetospeed(&tio));
}

bool PseudoTerminal::write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(controller_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      // The system may take only part of the bytes, so the next round goes on from here.
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{controller_, POLLOUT, 0};
      // When no room appears in time the result is false, though earlier bytes may already have
      // gone out.
      if (::poll(&p, 1, kWriteStallMilliseconds) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool PseudoTerminal::write(std::string_view text) {
  return write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                             text.size()));
}

std::vector<std::uint8_t> PseudoTerminal::read_available() {
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = ::read(controller_, buffer, sizeof buffer);
    if (n > 0) {
      bytes.insert(bytes.end(), buffer, buffer + n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // No data yet, a hang-up and a read error all end here, with whatever was gathered before.
      return bytes;
    }
  }
}

bool PseudoTerminal::wait_readable(double seconds) {
  bool readable = false;
  (void)wait_for_descriptor(controller_, seconds, readable);
  return readable;
}

std::string PseudoTerminal::read_until(std::string_view until, double seconds) {
  std::string got;
  // The whole text is searched each time, so a mark split over two reads ("O", then "K") is still
  // found.
  while (got.find(until) == std::string::npos) {
    // The time-out starts afresh for each piece of input.
    if (!wait_readable(seconds)) break;
    const std::vector<std::uint8_t> part = read_available();
    // Readable without any bytes means there is nothing more to get; going on could spin.
    if (part.empty()) break;
    got.append(part.begin(), part.end());
  }
  // May hold text past the mark, or lack the mark after a time-out.
  return got;
}

}  // namespace qvr::platform
