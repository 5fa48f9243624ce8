// The printer port LPT1: a status byte and "send one byte", as the resident driver needs them.
//
// The status byte keeps the bit meanings of the PC printer port, since the driver decides by
// them: bit 7 set = not busy (ready for a byte), bit 4 selected, bit 5 out of paper, bit 3
// I/O error, bit 0 time-out (the byte was not taken). Backends:
//   - a device (e.g. /dev/usb/lp0), opened without blocking; ready when it can take a byte;
//   - a file, to which every byte is appended; always ready;
//   - a command, whose standard input receives the bytes, one run a print job (a print
//     spooler, say);
//   - RecordingPrinterPort for tests: keeps the bytes, readiness set by the test.
// Which one LPT1 is comes from a setting text (see open_printer_port).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/child_process.h"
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
  // The bytes of one print job (a picture, up to its last control byte) have all been taken.
  // A port that hands jobs to a spooler ends the job here; a device or file has nothing to do.
  virtual void end_job() {}
  // Blocks up to `seconds` until the printer can take a byte; true when it can. For the
  // few waits that have nothing else to wait for (the program finishing a picture as it ends).
  virtual bool wait_ready(double seconds) = 0;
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
  bool wait_ready(double seconds) override;

 private:
  bool ensure_open();

  std::filesystem::path path_;
  Kind kind_;
  int fd_ = -1;
};

// A command that receives each picture on its standard input: one run of the command a print
// job (a print spooler prints every picture at once, as a job of its own). The command starts
// at the first byte of a job; end_job() closes its input, and the next job's command starts
// only once that one has ended (meanwhile the port is busy), so jobs reach the command in
// order. A command that stops reading in the middle of a job loses the rest of that job: its
// bytes are taken and dropped, so that the next job can go on; job_failures() counts such jobs
// and jobs whose command ended with an exit code other than 0.
class CommandPrinterPort final : public PrinterPort {
 public:
  explicit CommandPrinterPort(Invocation invocation);
  // Closes the input of a job under way and waits for every command started.
  ~CommandPrinterPort() override;
  CommandPrinterPort(const CommandPrinterPort&) = delete;
  CommandPrinterPort& operator=(const CommandPrinterPort&) = delete;

  std::uint8_t status() override;
  std::uint8_t send_byte(std::uint8_t byte) override;
  void end_job() override;
  bool wait_ready(double seconds) override;

  // Waits for the last job's command to end; true when every job so far went through.
  bool finish();
  int jobs_started() const { return jobs_started_; }
  int job_failures() const { return job_failures_; }

 private:
  // True once the previous job's command has ended (collecting its exit code).
  bool previous_job_done();

  Invocation invocation_;
  std::optional<ChildProcess> job_;       // the command of the job being sent
  std::optional<ChildProcess> previous_;  // a finished job's command that may still run
  bool job_lost_ = false;                 // the command stopped reading: drop the rest
  bool start_failed_ = false;             // the command could not be started
  int jobs_started_ = 0;
  int job_failures_ = 0;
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

  void end_job() override { job_ends_.push_back(bytes_.size()); }
  // Never blocks: a test sets the readiness.
  bool wait_ready(double) override { return printer_ready(status()); }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // The byte count at each end_job().
  const std::vector<std::size_t>& job_ends() const { return job_ends_; }
  void clear() {
    bytes_.clear();
    job_ends_.clear();
  }

 private:
  bool ready_ = true;
  long remaining_ = -1;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> job_ends_;
};

// Makes the port a setting text names:
//   "device:PATH"   a printer device;        "file:PATH"  a file the bytes are appended to;
//   "command:LINE"  a command (words as split_words splits them, looked up as the command
//                   interpreter finds programs) run once a print job, whose standard input
//                   gets the job's bytes;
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
