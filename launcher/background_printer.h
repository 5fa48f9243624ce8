// Background printing: the print queue, the output buffer and the current print job.
//
// Printing is cooperative. Every poll does one bounded step: empty what it can of the output
// buffer (and nothing else while bytes wait), or start the job at the head of the queue, or
// read the next block of its picture file, or decode one run and hand it to the band
// printer, or finish the job. A printer that never becomes ready leaves bytes waiting in the
// buffer; the caller is never blocked.
//
// A picture is one print job: once the printer has taken its last byte (after the end-of-
// picture sequence) the port is told, so that a spooler behind it prints it at once.
//
// A queued file is a PCX picture: its data start at byte 128, after the header. When its
// last bytes have been read the file is closed and deleted (the print-the-screen service
// queues temporary files). Files still queued when the program ends stay as they are.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "launcher/band_printer.h"
#include "platform/printer_port.h"

namespace qvr::launcher {

inline constexpr std::size_t kPrintQueueCapacity = 9;
inline constexpr std::uint32_t kPictureDataStart = 128;
inline constexpr std::size_t kInputBlockBytes = 80;

enum class PrintState {
  Idle = 0,  // nothing queued, nothing waiting
  QueueNotEmpty = 1,
  OutputWaiting = 2,  // bytes the printer has not accepted yet (reported before QueueNotEmpty)
};

class BackgroundPrinter final : public PrinterOutput {
 public:
  // Both must outlive the printer.
  BackgroundPrinter(platform::PrinterPort& port, BandPrinter& band_printer);

  // False when the queue already holds 9 files (or the name is empty).
  bool queue_file(std::string name);
  // Empties the queue. A job under way stops; its file is closed and kept.
  void clear_queue();
  std::size_t queue_length() const { return queue_.size(); }
  const std::deque<std::string>& queue() const { return queue_; }
  PrintState state() const;

  // One step of background printing; nothing at all when queue and buffer are both empty.
  void poll();

  // True from the first byte of a picture until its last byte has been taken by the printer.
  bool picture_under_way() const { return !new_job_ || picture_end_pending_; }
  // Lets the picture under way finish but starts no further one (the program is ending;
  // queued files stay queued and on disk). release_queue() lets printing go on again.
  void hold_queue() { held_ = true; }
  void release_queue() { held_ = false; }
  // Gives up the picture under way: its remaining data are dropped, its file deleted, and
  // the band printer ends the picture (the end-of-picture bytes follow the bytes waiting).
  void abandon_picture();
  // Blocks up to `seconds` until the printer can take a byte; true when it can.
  bool wait_for_printer(double seconds) { return port_.wait_ready(seconds); }

  // PrinterOutput: straight to the printer when nothing waits and it is ready, else into
  // the output buffer. A byte the printer refuses is kept, never lost.
  void send(std::uint8_t byte) override;

  std::size_t waiting_output_bytes() const { return output_.size() - output_index_; }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  void drain_output();
  bool start_job();
  void read_block();
  void take_run();
  void finish_job();
  void reset_job();
  void end_job_when_sent();

  platform::PrinterPort& port_;
  BandPrinter& band_printer_;
  std::deque<std::string> queue_;

  std::vector<std::uint8_t> output_;
  std::size_t output_index_ = 0;

  std::unique_ptr<std::FILE, Closer> job_file_;
  std::uint64_t job_file_size_ = 0;
  std::uint32_t read_position_ = kPictureDataStart;
  std::array<std::uint8_t, kInputBlockBytes> input_{};
  std::size_t input_count_ = 0;
  std::size_t input_index_ = 0;
  bool new_job_ = true;
  bool end_of_file_ = false;
  // A run's count byte that ended a block; its data byte is the first of the next block.
  int pending_count_ = 0;
  // The picture has ended; the port hears of it once the printer has taken its last byte.
  bool picture_end_pending_ = false;
  bool held_ = false;
};

}  // namespace qvr::launcher
