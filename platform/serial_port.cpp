/*
 * Maps COM1 and COM2 to device paths through the settings, and runs a serial port held in memory
 * against a clock. deliver() queues bytes with their arrival moments; bytes_waiting() and read()
 * show only those whose moment has come, and wait_readable() can move a virtual clock on to the
 * next one. write() records the bytes, then calls the peer, whose answers go into the same queue.
 * Closing the port hides that queue without emptying it.
 */
#include "platform/serial_port.h"

#include <algorithm>
#include <cmath>

namespace qvr::platform {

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

Result<std::string> serial_device_path(const Settings& settings, int port_number) {
  if (port_number != 1 && port_number != 2) {
    return make_error("No serial port COM" + std::to_string(port_number) + ".");
  }
  const std::string name = "COM" + std::to_string(port_number);
  const std::optional<std::string> path = settings.value(name);
  // A setting that is present but empty counts as not set, so open_com_port() gets no empty path
  // to open.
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
  // A negative delay counts as none. The rounding below goes up: 1.2345678 s becomes 1.234568 s.
  // The 1e-3 taken off first keeps a product a hair above a whole number, such as 2500000.0000001,
  // from going up a microsecond too far.
  double at = clock_.seconds() + std::max(0.0, delay_seconds);
  // On the virtual clock's whole microseconds, so that advancing the clock to an arrival
  // reaches it exactly rather than a rounding error short of it (a wait would spin there).
  if (virtual_clock_ != nullptr) at = std::ceil(at * 1e6 - 1e-3) / 1e6;
  // Keeps the queue in order of time, so that bytes_waiting() may stop at the first byte still to
  // come. Behind a byte due at 1.0 s, one delivered at 0 s without delay also gets 1.0 s.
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
    // The bytes are in sent_ by now, so the peer finds them there. A write made by the peer is
    // recorded too.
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
  // An arrival exactly at the end of the wait still counts, and an infinite timeout accepts any
  // arrival.
  if (next && *next - now <= wait) {
    virtual_clock_->advance(*next - now);
    return true;
  }
  // An endless wait with nothing on its way leaves the clock where it is, having no moment to move
  // to.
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
    // Bytes already there are passed over, so a caller that needs more than those gets a moment
    // still ahead.
    if (a.at_seconds > now) return a.at_seconds;
  }
  return std::nullopt;
}

}  // namespace qvr::platform
