// The printer port LPT1: a status byte and "send one byte", as the resident driver needs them.
//
// The status byte keeps the bit meanings of the PC printer port, since the driver decides by
// them: bit 7 set = not busy (ready for a byte), bit 4 selected, bit 5 out of paper, bit 3
// I/O error, bit 0 time-out (the byte was not taken). Backends:
//   - a device (e.g. /dev/usb/lp0), opened without blocking; ready when it can take a byte;
//   - a file, to which every byte is appended; always ready;
//   - a command, whose standard input receives the bytes (a print spooler, say);
//   - RecordingPrinterPort for tests: keeps the bytes, readiness set by the test.
// Which one LPT1 is comes from a setting text (see open_printer_port).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/command_interpreter.h"

namespace qvr::platform {

inline constexpr std::uint8_t kPrinterNotBusy = 0x80;
inline constexpr std::uint8_t kPrinterOutOfPaper = 0x20;
inline constexpr std::uint8_t kPrinterSelected = 0x10;
inline constexpr std::uint8_t kPrinterIoError = 0x08;
inline constexpr std::uint8_t kPrinterTimeOut = 0x01;
// What a ready printer reports.
inline constexpr std::uint8_t kPrinterReadyStatus = kPrinterNotBusy | kPrinterSelected;

inline bool printer_ready(std::uint8_t status) { return (status & kPrinterNotBusy) != 0; }
// True when a send_byte status says the byte was not taken.
inline bool printer_send_failed(std::uint8_t status) {
  return (status & (kPrinterTimeOut | kPrinterIoError)) != 0;
}

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // The current status; never blocks.
  virtual std::uint8_t status() = 0;
  // Hands one byte to the printer and returns the status after it; never blocks. When the
  // printer cannot take it the status has the time-out bit set and the byte is not sent.
  virtual std::uint8_t send_byte(std::uint8_t byte) = 0;
  // Every byte of one picture has been taken. A port that prints through a spooler ends
  // the print job here, so each picture is one job; the others have nothing to do.
  virtual void end_of_picture() {}
};

// A device or a file, written through a file descriptor opened without blocking when the
// first status is asked for (so an unused port creates no file). A device or file that
// cannot be opened (a printer switched off, unplugged) reports an I/O error and is tried
// again at the next status query.
class DevicePrinterPort final : public PrinterPort {
 public:
  enum class Kind { Device, File };
  DevicePrinterPort(std::filesystem::path path, Kind kind);
  ~DevicePrinterPort() override;
  DevicePrinterPort(const DevicePrinterPort&) = delete;
  DevicePrinterPort& operator=(const DevicePrinterPort&) = delete;

  std::uint8_t status() override;
  std::uint8_t send_byte(std::uint8_t byte) override;

 private:
  bool ensure_open();

  std::filesystem::path path_;
  Kind kind_;
  int fd_ = -1;
};

// The standard input of a command, started once when the port is made. When the command has
// ended (or never started) the port reports an I/O error and takes no bytes.
class CommandPrinterPort final : public PrinterPort {
 public:
  explicit CommandPrinterPort(std::unique_ptr<ChildWithInput> child);
  std::uint8_t status() override;
  std::uint8_t send_byte(std::uint8_t byte) override;
  // Closes the command's input and waits for it to end; its exit code.
  int finish();

 private:
  std::unique_ptr<ChildWithInput> child_;
  bool broken_ = false;
};

// For tests: records every byte taken. The test chooses whether the printer is ready and
// may let it take only a limited number of bytes before it turns busy.
class RecordingPrinterPort final : public PrinterPort {
 public:
  std::uint8_t status() override;
  std::uint8_t send_byte(std::uint8_t byte) override;

  void set_ready(bool ready) { ready_ = ready; }
  // The printer turns busy after taking this many more bytes (negative: no limit).
  void accept_at_most(long bytes) { remaining_ = bytes; }

  void end_of_picture() override { picture_ends_.push_back(bytes_.size()); }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // How many bytes had been taken at each end of a picture.
  const std::vector<std::size_t>& picture_ends() const { return picture_ends_; }
  void clear() { bytes_.clear(); }

 private:
  bool ready_ = true;
  long remaining_ = -1;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> picture_ends_;
};

// Makes the port a setting text names:
//   "device:PATH"   a printer device;        "file:PATH"  a file the bytes are appended to;
//   "command:LINE"  a command (words as split_words splits them, looked up as the command
//                   interpreter finds programs) whose standard input gets the bytes;
//   "printer:NAME"  a Windows printer by name: raw bytes through the spooler, one print job
//                   a picture (Windows only; elsewhere the setting is refused);
//   "PATH"          a device when names_printer_device says so, otherwise a file.
// An empty setting means the file LPT1.OUT in the current directory, so printing works out
// of the box and leaves its output where the user can look at it.
Result<std::unique_ptr<PrinterPort>> open_printer_port(std::string_view setting,
                                                       const CommandInterpreter& interpreter);

// True for a path that names a printer device: under /dev on POSIX; on Windows a device
// path (\\.\LPT1) or a DOS device name (LPT1, LPT1:, PRN).
bool names_printer_device(std::string_view path);

// The Windows printer of that name, fed raw bytes through the spooler.
Result<std::unique_ptr<PrinterPort>> open_spooled_printer(std::string_view name);

}  // namespace qvr::platform
