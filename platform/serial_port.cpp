#include "platform/serial_port.h"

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
#include <thread>

#include "platform/input_event.h"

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

bool is_supported_baud(int baud) {
  return baud == 1200 || baud == 2400 || baud == 4800 || baud == 9600;
}

Status SerialPort::write(std::string_view text) {
  return write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                             text.size()));
}

Status SerialPort::write_byte(std::uint8_t byte) {
  return write(std::span<const std::uint8_t>(&byte, 1));
}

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

Result<std::string> serial_device_path(const Settings& settings, int port_number) {
  if (port_number != 1 && port_number != 2) {
    return make_error("No serial port COM" + std::to_string(port_number) + ".");
  }
  const std::string name = "COM" + std::to_string(port_number);
  const std::optional<std::string> path = settings.value(name);
  if (!path || path->empty()) return make_error("No device is set for " + name + ".");
  return *path;
}

Result<std::unique_ptr<SerialPort>> open_com_port(const Settings& settings, int port_number,
                                                  const SerialSettings& options) {
  Result<std::string> path = serial_device_path(settings, port_number);
  if (!path) return Error{path.error()};
  return open_serial_device(*path, options);
}

// ---- MemorySerialPort ----

MemorySerialPort::MemorySerialPort(Clock& clock, VirtualClock* virtual_clock,
                                   SerialSettings settings)
    : clock_(clock), virtual_clock_(virtual_clock), settings_(settings) {}

void MemorySerialPort::deliver(std::span<const std::uint8_t> bytes, double delay_seconds) {
  double at = clock_.seconds() + std::max(0.0, delay_seconds);
  // On the virtual clock's whole microseconds, so that advancing the clock to an arrival
  // reaches it exactly rather than a rounding error short of it (a wait would spin there).
  if (virtual_clock_ != nullptr) at = std::ceil(at * 1e6 - 1e-3) / 1e6;
  if (!arrivals_.empty()) at = std::max(at, arrivals_.back().at_seconds);
  for (const std::uint8_t b : bytes) arrivals_.push_back({at, b});
}

void MemorySerialPort::deliver(std::string_view text, double delay_seconds) {
  deliver(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                        text.size()),
          delay_seconds);
}

Status MemorySerialPort::write(std::span<const std::uint8_t> bytes) {
  if (!open_) return make_error("The serial port is not open.");
  if (write_failure_) return make_error("Serial write failed.");
  if (settings_.watch_clear_to_send && !clear_to_send_) {
    if (virtual_clock_ != nullptr) virtual_clock_->advance(settings_.clear_to_send_seconds);
    return make_error("Time-out waiting for clear-to-send.");
  }
  sent_.insert(sent_.end(), bytes.begin(), bytes.end());
  // A peer that writes back from inside its answer must not recurse into itself.
  if (peer_ && !in_peer_) {
    in_peer_ = true;
    peer_(*this, bytes);
    in_peer_ = false;
  }
  return {};
}

std::size_t MemorySerialPort::bytes_waiting() {
  if (!open_) return 0;
  const double now = clock_.seconds();
  std::size_t count = 0;
  for (const Arrival& a : arrivals_) {
    if (a.at_seconds > now) break;
    ++count;
  }
  return count;
}

std::vector<std::uint8_t> MemorySerialPort::read(std::size_t max_bytes) {
  std::vector<std::uint8_t> bytes;
  const std::size_t n = std::min(max_bytes, bytes_waiting());
  bytes.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    bytes.push_back(arrivals_.front().byte);
    arrivals_.pop_front();
  }
  return bytes;
}

bool MemorySerialPort::wait_readable(double timeout_seconds) {
  if (!open_) return false;
  if (bytes_waiting() > 0) return true;
  const double wait = std::max(0.0, timeout_seconds);
  if (virtual_clock_ == nullptr) return false;
  const std::optional<double> next = next_arrival_seconds();
  const double now = clock_.seconds();
  if (next && *next - now <= wait) {
    virtual_clock_->advance(*next - now);
    return true;
  }
  if (std::isfinite(wait)) virtual_clock_->advance(wait);
  return false;
}

void MemorySerialPort::pass_time(double seconds) {
  if (virtual_clock_ != nullptr && std::isfinite(seconds)) virtual_clock_->advance(seconds);
}

std::optional<double> MemorySerialPort::next_arrival_seconds() const {
  if (!open_) return std::nullopt;
  const double now = clock_.seconds();
  for (const Arrival& a : arrivals_) {
    if (a.at_seconds > now) return a.at_seconds;
  }
  return std::nullopt;
}

}  // namespace qvr::platform
