// Pseudo-terminal pairs: the controlling side for whoever plays the far end of a serial
// line (the simulator, tests), the device side by its path for the package's COM setting
// (or, for a console test, as the terminal a program reads its keys from).
//
// Both sides stay open for the pair's life, so the line never hangs up between the
// package's calls. The device side is raw from the start unless asked otherwise (nothing is
// echoed back); the controlling side never blocks on reads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace qvr::platform {

struct PseudoTerminalOptions {
  bool raw = true;  // false: the device side keeps the system's cooked settings
};

class PseudoTerminal {
 public:
  static Result<PseudoTerminal> open(const PseudoTerminalOptions& options = {});
  PseudoTerminal(PseudoTerminal&& other) noexcept;
  PseudoTerminal& operator=(PseudoTerminal&& other) noexcept;
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal();

  int controller() const { return controller_; }
  int device() const { return device_; }
  const std::string& device_path() const { return device_path_; }
  // The baud rate set on the device side (by whoever opened it last, e.g. the package).
  int device_baud() const;

  // Writes all the bytes on the controlling side, waiting while the line's buffer is full;
  // false when the line fails or stays full for seconds.
  bool write(std::span<const std::uint8_t> bytes);
  bool write(std::string_view text);
  // What the device side has written, as far as it is there now (never waits).
  std::vector<std::uint8_t> read_available();
  // Blocks until the controlling side has input or the time is up; true when it has.
  // A hung-up device side lets the time pass.
  bool wait_readable(double seconds);
  // Reads until `until` has been seen or `seconds` pass without new input.
  std::string read_until(std::string_view until, double seconds);
  // Closes the controlling side: the device side sees the line hang up.
  void close_controller();
  // Closes this process's copy of the device side (after handing it to a child process,
  // so that the controlling side sees the end when the child ends).
  void close_device();

 private:
  PseudoTerminal(int controller, int device, std::string path)
      : controller_(controller), device_(device), device_path_(std::move(path)) {}
  void close_both();

  int controller_ = -1;
  int device_ = -1;
  std::string device_path_;
};

}  // namespace qvr::platform
