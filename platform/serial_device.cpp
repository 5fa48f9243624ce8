// Serial ports on POSIX: a terminal device opened raw through termios.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <thread>

#include "platform/input_event.h"
#include "platform/serial_port.h"

namespace qvr::platform {

namespace {

std::string system_error_text() { return std::strerror(errno); }

speed_t termios_speed(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    default:
      return B9600;
  }
}

// A terminal device opened raw. Reads never block (O_NONBLOCK); waits block in poll().
class DeviceSerialPort final : public SerialPort {
 public:
  DeviceSerialPort(int fd, SerialSettings settings) : fd_(fd), settings_(settings) {}
  ~DeviceSerialPort() override { close(); }
  DeviceSerialPort(const DeviceSerialPort&) = delete;
  DeviceSerialPort& operator=(const DeviceSerialPort&) = delete;

  using SerialPort::write;
  Status write(std::span<const std::uint8_t> bytes) override {
    if (fd_ < 0) return make_error("The serial port is not open.");
    if (settings_.watch_clear_to_send && !wait_clear_to_send()) {
      return make_error("Time-out waiting for clear-to-send.");
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // The output buffer is full: wait until the line has taken some of it. At the
        // slowest rate the whole buffer drains in seconds; a line stuck longer has failed.
        pollfd p{fd_, POLLOUT, 0};
        const int r = ::poll(&p, 1, kWriteStallMilliseconds);
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) continue;
        if (r < 0 && errno == EINTR) continue;
        return make_error("The serial port does not take the bytes.");
      }
      return make_error("Serial write failed: " + system_error_text());
    }
    return {};
  }

  std::size_t bytes_waiting() override {
    if (fd_ < 0) return 0;
    take_from_device();
    return received_.size();
  }

  std::vector<std::uint8_t> read(std::size_t max_bytes) override {
    std::vector<std::uint8_t> bytes;
    if (fd_ < 0 || max_bytes == 0) return bytes;
    take_from_device();
    const std::size_t n = std::min(max_bytes, received_.size());
    bytes.assign(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(n));
    received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(n));
    return bytes;
  }

  int descriptor() const override { return fd_; }
  int baud() const override { return settings_.baud; }

  bool clear_to_send() override {
    if (fd_ < 0) return false;
    int lines = 0;
    // A device without modem lines (a pseudo-terminal) cannot say; it never holds data back.
    if (::ioctl(fd_, TIOCMGET, &lines) != 0) return true;
    return (lines & TIOCM_CTS) != 0;
  }

  bool wait_readable(double timeout_seconds) override {
    if (fd_ < 0) return false;
    if (bytes_waiting() > 0) return true;
    bool readable = false;
    (void)wait_for_descriptor(fd_, timeout_seconds, readable);
    return readable;
  }

  void pass_time(double seconds) override {
    if (std::isfinite(seconds) && seconds > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
  }

  void close() override {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  bool is_open() const override { return fd_ >= 0; }

 private:
  static constexpr int kWriteStallMilliseconds = 10000;
  static constexpr auto kClearToSendCheck = std::chrono::milliseconds(10);

  // The line has no wait with a time limit in termios (TIOCMIWAIT waits without one), so
  // the line is looked at every 10 ms for at most the given time.
  bool wait_clear_to_send() {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(settings_.clear_to_send_seconds));
    for (;;) {
      if (clear_to_send()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(kClearToSendCheck);
    }
  }

  // Moves everything the device holds into the port's buffer (reads never block).
  void take_from_device() {
    std::uint8_t chunk[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n > 0) {
        received_.insert(received_.end(), chunk, chunk + n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return;  // nothing more waiting (EAGAIN), end of input or an error
    }
  }

  int fd_;
  SerialSettings settings_;
  std::deque<std::uint8_t> received_;
};

}  // namespace

Result<std::unique_ptr<SerialPort>> open_serial_device(const std::string& device_path,
                                                       const SerialSettings& settings) {
  if (!is_supported_baud(settings.baud)) {
    return make_error("Unsupported baud rate " + std::to_string(settings.baud) + ".");
  }
  if (device_path.empty()) return make_error("No device is set for the serial port.");
  const int fd = ::open(device_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return make_error("Cannot open " + device_path + ": " + system_error_text());
  if (::isatty(fd) == 0) {
    ::close(fd);
    return make_error(device_path + " is not a serial device.");
  }
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    const std::string message =
        "Cannot read the settings of " + device_path + ": " + system_error_text();
    ::close(fd);
    return make_error(message);
  }
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  // 8 data bits; ignore carrier detect and data-set-ready; drop DTR on close.
  tio.c_cflag |= CS8 | CREAD | CLOCAL | HUPCL;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, termios_speed(settings.baud));
  ::cfsetospeed(&tio, termios_speed(settings.baud));
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    const std::string message = "Cannot set up " + device_path + ": " + system_error_text();
    ::close(fd);
    return make_error(message);
  }
  // Raise DTR and RTS so that a modem or a direct line sees the port ready.
  int lines = TIOCM_DTR | TIOCM_RTS;
  (void)::ioctl(fd, TIOCMBIS, &lines);  // a pty has no modem lines; that is fine
  (void)::tcflush(fd, TCIOFLUSH);
  return std::unique_ptr<SerialPort>(std::make_unique<DeviceSerialPort>(fd, settings));
}

}  // namespace qvr::platform
