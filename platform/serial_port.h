// The serial ports COM1 and COM2: open at 1200 to 9600 baud, 8 data bits, no parity, 1 stop
// bit, raw bytes; write; count the received bytes waiting; read them; the clear-to-send line;
// close.
//
// Two backends behind one interface:
//   - a POSIX terminal device (/dev/ttyS*, /dev/ttyUSB*, one side of a pseudo-terminal),
//     opened raw through termios; received bytes are taken from the device into the port's
//     own buffer whenever the program counts them, so that the device's descriptor becomes
//     readable again only when new bytes arrive (a wait for the rest of a reply can then
//     block on it); clear-to-send comes from TIOCMGET (a device without modem lines, such
//     as a pty, is always clear to send);
//   - an in-memory port for tests, whose received bytes arrive at given moments of the
//     program's clock and whose peer (a simulated remote) answers what the program writes.
//
// The data-set-ready and carrier-detect lines are never watched (CLOCAL). A modem link asks
// for clear-to-send on every write: the write waits up to one second for the line and fails
// when it stays off. Closing the port drops DTR, which makes a modem end its call.
//
// Waiting for bytes together with the keyboard and the clock is platform/serial_wait.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/virtual_clock.h"

namespace qvr::platform {

struct SerialSettings {
  int baud = 9600;                     // 1200, 2400, 4800 or 9600
  bool watch_clear_to_send = false;    // modem link: every write waits for clear-to-send
  double clear_to_send_seconds = 1.0;  // how long a write waits for the line
};

// True for the baud rates a port opens at.
bool is_supported_baud(int baud);

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Sends the bytes, all of them. Fails (and sends nothing more) when the port is closed,
  // the device reports an error, or clear-to-send is watched and stays off.
  virtual Status write(std::span<const std::uint8_t> bytes) = 0;
  Status write(std::string_view text);
  Status write_byte(std::uint8_t byte);

  // How many received bytes are waiting to be read (0 when closed).
  virtual std::size_t bytes_waiting() = 0;
  // Takes up to max_bytes of the bytes waiting, oldest first; never waits.
  virtual std::vector<std::uint8_t> read(std::size_t max_bytes) = 0;
  std::vector<std::uint8_t> read_all() { return read(bytes_waiting()); }

  // The state of the clear-to-send line.
  virtual bool clear_to_send() = 0;

  // Blocks until at least one byte is waiting or timeout_seconds have passed; true when a
  // byte is waiting. Returns at once when a byte already waits or the port is closed.
  virtual bool wait_readable(double timeout_seconds) = 0;

  // The device's descriptor, readable when bytes arrive that bytes_waiting() has not
  // counted yet; -1 for a port without one. Joint waits block on it (platform/serial_wait.h).
  virtual int descriptor() const { return -1; }
  // The line rate, for the time that bytes on their way still need.
  virtual int baud() const { return 9600; }

  // Lets the time pass on the port's clock without looking at the line (for waits that have
  // nothing else to block on once the input has ended): a device sleeps, the test port
  // moves its virtual clock.
  virtual void pass_time(double seconds) = 0;

  // True for a port that knows in advance when its bytes arrive (the test port); waits then
  // sleep on the program's clock up to next_arrival_seconds() instead of blocking on a
  // device.
  virtual bool knows_arrivals() const { return false; }
  // The moment on the program's clock when the next byte that has not arrived yet will
  // arrive; nullopt when nothing more is coming (or unknown).
  virtual std::optional<double> next_arrival_seconds() const { return std::nullopt; }

  virtual void close() = 0;
  virtual bool is_open() const = 0;
};

// Opens a terminal device raw at the given settings.
Result<std::unique_ptr<SerialPort>> open_serial_device(const std::string& device_path,
                                                       const SerialSettings& settings);

// The device path behind COM1 or COM2 (port_number 1 or 2) in the platform settings.
Result<std::string> serial_device_path(const Settings& settings, int port_number);

// Opens COM1 or COM2 through the platform settings.
Result<std::unique_ptr<SerialPort>> open_com_port(const Settings& settings, int port_number,
                                                  const SerialSettings& options);

// A port in memory, on the program's clock. Bytes given to deliver() become waiting at their
// moment; what the program writes is recorded and handed to the peer, which may deliver
// answers. With a virtual clock, wait_readable() moves the clock forward instead of blocking.
class MemorySerialPort final : public SerialPort {
 public:
  // Called for every write with the bytes written; the peer answers through deliver().
  using Peer = std::function<void(MemorySerialPort& port, std::span<const std::uint8_t> bytes)>;

  explicit MemorySerialPort(Clock& clock, VirtualClock* virtual_clock = nullptr,
                            SerialSettings settings = {});

  void set_peer(Peer peer) { peer_ = std::move(peer); }
  // Makes bytes arrive delay_seconds from now (0: at once), after any arriving earlier.
  void deliver(std::span<const std::uint8_t> bytes, double delay_seconds = 0);
  void deliver(std::string_view text, double delay_seconds = 0);
  void set_clear_to_send(bool on) { clear_to_send_ = on; }
  // Makes every later write fail, as a device that has gone away.
  void set_write_failure(bool fail) { write_failure_ = fail; }
  // Everything the program has written, in order.
  const std::vector<std::uint8_t>& sent() const { return sent_; }
  void clear_sent() { sent_.clear(); }
  // Bytes delivered that have not been read yet, arrived or not.
  std::size_t bytes_pending() const { return arrivals_.size(); }
  // Drops bytes that have not arrived yet (a peer that stops talking).
  void drop_pending() { arrivals_.clear(); }

  using SerialPort::write;
  Status write(std::span<const std::uint8_t> bytes) override;
  std::size_t bytes_waiting() override;
  std::vector<std::uint8_t> read(std::size_t max_bytes) override;
  bool clear_to_send() override { return clear_to_send_; }
  bool wait_readable(double timeout_seconds) override;
  void pass_time(double seconds) override;
  int baud() const override { return settings_.baud; }
  bool knows_arrivals() const override { return true; }
  std::optional<double> next_arrival_seconds() const override;
  void close() override { open_ = false; }
  bool is_open() const override { return open_; }

 private:
  struct Arrival {
    double at_seconds;
    std::uint8_t byte;
  };

  Clock& clock_;
  VirtualClock* virtual_clock_;
  SerialSettings settings_;
  Peer peer_;
  std::deque<Arrival> arrivals_;
  std::vector<std::uint8_t> sent_;
  bool clear_to_send_ = true;
  bool write_failure_ = false;
  bool open_ = true;
  bool in_peer_ = false;
};

}  // namespace qvr::platform
