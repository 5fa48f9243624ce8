/*
 * Runs one transfer from the start offers to the closing prompt or alert. xmodem_receive asks one
 * BlockReceiver for block after block; receive makes the tries and run_try reads the line, so a
 * block handed back as data has already been acknowledged. Block 1 supplies the count and header
 * values, opens the window and, for a transfer into a file, the writer; later blocks go to the
 * writer or into the result. The check mode and retry total live in the BlockReceiver, so the same
 * object has to serve the whole transfer. A receive that ends without data leaves the loop, and
 * the code below it picks the outcome.
 */
#include "main/comms/xmodem_receiver.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

#include "common/basic_text.h"
#include "common/byte_order.h"
#include "common/day_number.h"
#include "common/time_text.h"
#include "main/comms/xmodem_block.h"
#include "main/database/transfer_preparation.h"
#include "main/ui/alert.h"
#include "main/ui/window.h"

namespace qvr::comms {

namespace {

// Top row, left column, bottom row, right column, counted from 1: 10 rows of 32 characters. The
// text positions in TransferWindow are fitted to this width.
constexpr ui::Rect kTransferRect{11, 44, 20, 75};
constexpr ui::Rect kFailureAlertRect{9, 21, 11, 58};
constexpr ui::Rect kFileAlertRect{10, 22, 12, 62};

// The difference to kBlockTries, 13 - 10 = 3, is the number of CRC offers; changing either
// constant changes how long CRC is offered before the fall back to checksum.
constexpr int kFirstBlockTries = 13;
constexpr int kBlockTries = 10;
constexpr double kCrcOfferSeconds = 3.0;
constexpr double kTrySeconds = 10.0;
constexpr double kSecondBlockSeconds = 965.0;
constexpr double kConfirmSeconds = 10.0;
constexpr double kFlushSeconds = 3.0;

// Pads with zeros to four digits, so 0x00AF gives "00AF" and the version fields in the file header
// keep their width.
std::string hex_word(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

// The block-level receiver: tries, time-outs, answers and the mode chosen at the start.
class BlockReceiver {
 public:
  explicit BlockReceiver(XmodemLink& link) : link_(link) {}

  BlockEnd receive(int n, BlockData& out);
  CheckMode mode() const { return mode_; }
  int total_retries() const { return total_retries_; }

 private:
  // None covers silence as well as a damaged block; Repeat is the previous block come again, which
  // run_try has already acknowledged.
  enum class TryEnd { None, Data, Repeat, Eot, Rcan };
  TryEnd run_try(int n, double seconds, BlockData& out);
  // After an EOT or CAN: NAK, then a second one within 10 s is confirmed with ACK.
  bool confirmed(std::uint8_t control);

  XmodemLink& link_;
  CheckMode mode_ = CheckMode::Checksum;
  bool soh_seen_ = false;  // block 1 has produced an SOH: the start offers are over
  // Runs over all blocks of the transfer and counts acknowledged repeats as well as failed tries.
  int total_retries_ = 0;
};

BlockEnd BlockReceiver::receive(int n, BlockData& out) {
  int tries = n == 1 ? kFirstBlockTries : kBlockTries;
  bool repeat_acknowledged = false;
  for (;;) {
    double seconds = kTrySeconds;
    if (n == 1 && !soh_seen_) {
      // The start offers: "C" for tries 13 to 11 (CRC), then NAK (checksum).
      const bool offer_crc = tries > kBlockTries;
      mode_ = offer_crc ? CheckMode::Crc : CheckMode::Checksum;
      link_.send(offer_crc ? kCrcStart : kNak);
      seconds = offer_crc ? kCrcOfferSeconds : kTrySeconds;
    } else {
      // Looked at once per try, before the wait: keys typed while a block is coming in take effect
      // when the next block or try begins. The purge tells the remote to stop before the caller
      // puts up its alert.
      if (link_.ctrl_x_abort()) {
        link_.purge();
        return BlockEnd::Kcan;
      }
      // The first try waits for the block the last ACK asked for; an acknowledged repeat
      // has asked again already.
      if (tries < kBlockTries && !repeat_acknowledged) link_.send(kNak);
      seconds = n == 2 ? kSecondBlockSeconds : kTrySeconds;
    }
    repeat_acknowledged = false;
    switch (run_try(n, seconds, out)) {
      case TryEnd::Data:
        return BlockEnd::Data;
      case TryEnd::Eot:
        return BlockEnd::Eot;
      case TryEnd::Rcan:
        return BlockEnd::Rcan;
      case TryEnd::Repeat:
        repeat_acknowledged = true;
        break;
      case TryEnd::None:
        break;
    }
    // Reached after None and after Repeat, so a remote that keeps sending the previous block also
    // runs out of tries instead of holding the loop for ever.
    --tries;
    ++total_retries_;
    if (tries <= 0) {
      link_.purge();
      return BlockEnd::Lcan;
    }
  }
}

// The confirming wait has its own 10 s and does not heed the deadline of the try. A different
// second byte is consumed and lost; run_try then drops what follows and looks on for a block while
// its time lasts.
bool BlockReceiver::confirmed(std::uint8_t control) {
  link_.send(kNak);
  if (link_.line.wait(1, kConfirmSeconds) != platform::LineWaitEnd::Bytes) return false;
  if (link_.read_byte() != control) return false;
  link_.send(kAck);
  return true;
}

BlockReceiver::TryEnd BlockReceiver::run_try(int n, double seconds, BlockData& out) {
  // One deadline covers the whole try, including the rest of a block after its SOH, so stray bytes
  // cannot prolong it by restarting the wait.
  const double end = link_.now() + seconds;
  for (;;) {
    if (link_.line.wait(1, end - link_.now()) != platform::LineWaitEnd::Bytes) {
      return TryEnd::None;
    }
    const std::uint8_t byte = link_.read_byte();
    if (byte == kEot) {
      if (confirmed(kEot)) return TryEnd::Eot;
    } else if (byte == kCan) {
      if (confirmed(kCan)) return TryEnd::Rcan;
    } else if (byte == kSoh) {
      soh_seen_ = true;
      // The length depends on the check field of the mode, so mode_ must still match the start
      // byte the remote answered.
      const std::size_t need = block_bytes_after_soh(mode_);
      if (link_.line.wait(need, end - link_.now()) == platform::LineWaitEnd::Bytes) {
        const std::vector<std::uint8_t> bytes = link_.line.port().read(need);
        const std::optional<ReceivedBlock> block = decode_block(bytes, mode_);
        // The number on the line is one byte: for n = 257 the expected number is 1 and the
        // previous one 0. The previous number means the remote missed our ACK; it needs another
        // ACK to move on, but its data must not be stored twice.
        const int expected = n & 0xFF;
        const int previous = (n - 1) & 0xFF;
        if (block && (block->number == expected || block->number == previous)) {
          link_.send(kAck);
          if (block->number == expected) {
            out = block->data;
            return TryEnd::Data;
          }
          return TryEnd::Repeat;
        }
      }
      // A damaged or incomplete block gets no answer: the sender's time-out or the next
      // try's NAK asks for it again.
      link_.flush_for(kFlushSeconds);
      return TryEnd::None;
    }
    // Comes after an unconfirmed EOT or CAN and after a stray byte. Dropping 3 s of input keeps
    // the inside of a broken block from being read as control bytes.
    link_.flush_for(kFlushSeconds);
  }
}

// The transfer window and what it shows.
class TransferWindow {
 public:
  TransferWindow(ui::Context& ui, const std::string& unit_type, CheckMode mode, int blocks)
      : window_(ui, kTransferRect) {
    window_.centred_text(1, "Receiving Remote " + unit_type + "'s Data");
    window_.centred_text(2, mode == CheckMode::Crc ? "Via CRC XMODEM" : "Via CHECKSUM XMODEM");
    window_.text(4, 2, "Received Block 1 of" + number_text(static_cast<long>(blocks)));
    window_.text(5, 2, "Total Retries: 0");
    window_.centred_text(7, "Please wait.");
    window_.centred_text(8, "Processing data.");
    window_.centred_text(10, "Press Ctrl X twice to abort...");
  }
  void block(int n, int blocks) {
    window_.text(
        4, 16, number_text(static_cast<long>(n)) + " of" + number_text(static_cast<long>(blocks)));
  }
  void retries(int total) { window_.text(5, 16, number_text(static_cast<long>(total))); }
  void remaining(long seconds) {
    window_.centred_text(7, "Approximate Time Remaining:");
    // The padding makes 18 characters, enough to cover the 16 of "Processing data." written on
    // this row before.
    window_.centred_text(8, "     " + duration_text(seconds) + "     ");
  }
  void completed() {
    window_.centred_text(7, "  Data Transfer Completed.  ");
    window_.centred_text(8, "Press any key to continue...");
  }
  void close() { window_.close(); }

 private:
  ui::Window window_;
};

// Waits up to `seconds` for a key or a press (0: only one already typed).
void wait_for_key_or_click(XmodemLink& link, double seconds) {
  const double end = link.now() + seconds;
  for (;;) {
    while (std::optional<platform::InputEvent> event = link.line.take_input()) {
      switch (event->kind) {
        case platform::InputKind::Key:
        case platform::InputKind::LeftPress:
        case platform::InputKind::RightPress:
        case platform::InputKind::Quit:
          return;
        case platform::InputKind::MouseMove:
        case platform::InputKind::LeftRelease:
          break;
      }
    }
    const double left = end - link.now();
    if (left <= 0) return;
    // A byte count that cannot be reached keeps late bytes from the remote from ending the wait;
    // input or the time limit does.
    link.line.wait(std::numeric_limits<std::size_t>::max(), left, platform::WatchInput::Yes);
  }
}

}  // namespace

ReceiveResult xmodem_receive(XmodemLink& link, ui::Context& ui, const ReceiveOptions& options) {
  ReceiveResult result;
  BlockReceiver receiver(link);
  std::unique_ptr<TransferWindow> window;
  std::unique_ptr<database::TransferFileWriter> file;
  // A stale byte would be taken for an answer to the first offer and cost a flush of 3 s, as long
  // as the whole offer lasts.
  link.discard_waiting();

  // A file failure after the file exists: stop the remote, drop the partial file and say
  // why, instead of going on into a transfer file with a hole in it.
  const auto file_failed = [&](const std::string& message) {
    // The purge comes first because the alert waits for the user, and the remote would go on
    // sending meanwhile.
    link.purge();
    if (file) file->discard();
    if (options.on_file_discarded) options.on_file_discarded();
    ui::alert(ui, message, {.where = kFileAlertRect});
    if (window) window->close();
    result.success = false;
    return result;
  };

  int n = 1;
  int blocks = 0;
  double seconds_each = 0;
  long previous_remaining = 0;
  double previous_block_at = 0;
  int shown_retries = 0;
  for (;;) {
    BlockData data{};
    const BlockEnd end = receiver.receive(n, data);
    if (end != BlockEnd::Data) {
      result.end = end;
      break;
    }
    if (n == 1) {
      const ByteView first(data);
      blocks = static_cast<int>(first.be32(4) & 0xFFFF);
      const int event_count = first.be16(24);
      seconds_each = seconds_per_block(link);
      previous_remaining = static_cast<long>(blocks * seconds_each);
      if (options.close_current_window) options.close_current_window();
      window = std::make_unique<TransferWindow>(ui, link.unit_type, receiver.mode(), blocks);
      if (options.into_file) {
        const platform::Clock& clock = link.line.clock();
        const platform::CalendarDate today = clock.date();
        analyzer::TransferHeader header;
        header.first_version = hex_word(first.be16(28));
        header.second_version = hex_word(first.be16(30));
        header.date_text = date_text(day_number(today.month, today.day, today.year));
        header.time_text = time_text_seconds(clock.time_of_day_hundredths());
        // Blocks 1 to 3 are not stored; a count below 4 has no data blocks at all.
        const std::uintmax_t data_bytes =
            blocks > 4 ? static_cast<std::uintmax_t>(blocks - 4) * kBlockDataBytes : 0;
        auto prepared = database::prepare_transfer_file(*options.paths, header, event_count,
                                                        data_bytes, options.free_space);
        if (!prepared.ok()) {
          // Nothing is sent to the remote: the caller reports the failure of the transfer.
          window->close();
          ui::alert(ui, prepared.error(), {.where = kFileAlertRect});
          result.block_count = blocks;
          // result.end still has its initial value Eot here, so the caller has to go by success
          // and not by end.
          return result;
        }
        file = std::move(*prepared);
      } else {
        result.data.assign(data.begin(), data.end());
      }
      previous_block_at = link.now();
      n = 2;
      continue;
    }

    const double now = link.now();
    // The gap before block 2 includes the remote's preparation and would spoil the forecast, so
    // twice the estimated block time is used there.
    const double per_block = n == 2 ? 2 * seconds_each : now - previous_block_at;
    previous_block_at = now;
    long remaining = blocks > n ? static_cast<long>((blocks - n) * per_block) : 0;
    // Keeps the shown time from rising. With 40 blocks at an estimated 0.5 s the limit starts at
    // 20; block 2 gives 38 * 1.0 = 38 and shows 20. If block 3 follows after 0.4 s, 37 * 0.4 =
    // 14.8 shows 14, and a slow block 4 cannot lift it again.
    if (remaining > previous_remaining) remaining = previous_remaining;
    previous_remaining = remaining;
    window->remaining(remaining);
    if (options.into_file) {
      if (n >= 4) {
        if (Status written = file->append(data); !written) return file_failed(written.error());
      }
    } else {
      result.data.insert(result.data.end(), data.begin(), data.end());
    }
    window->block(n, blocks);
    // Retries spent on block 1 come before the window exists and first appear here, with block 2.
    if (receiver.total_retries() != shown_retries) {
      shown_retries = receiver.total_retries();
      window->retries(shown_retries);
    }
    ++n;
  }

  result.block_count = blocks;
  if (result.end == BlockEnd::Eot && n == 1) {
    // An end before the first block leaves nothing to take: no transfer file, no setups.
    link.discard_waiting();
    ui::alert(ui, kNoDataReceived, {.where = kFailureAlertRect});
    if (options.on_file_discarded && options.into_file) options.on_file_discarded();
    return result;
  }
  if (result.end == BlockEnd::Eot) {
    if (file) {
      if (Status closed = file->close(); !closed) return file_failed(closed.error());
    }
    if (options.wait_after_success_seconds > 0 && window) {
      window->completed();
      ui.beep();
    }
    if (options.on_success) options.on_success(link.now());
    wait_for_key_or_click(link, options.wait_after_success_seconds);
    if (window) window->close();
    result.success = true;
    return result;
  }

  if (options.into_file) {
    if (file) file->discard();
    if (options.on_file_discarded) options.on_file_discarded();
  }
  const char* message = result.end == BlockEnd::Lcan   ? kTooManyRetries
                        : result.end == BlockEnd::Rcan ? kCancelledByRemote
                                                       : kTransferCancelled;
  ui::alert(ui, message, {.where = kFailureAlertRect});
  if (window) window->close();
  // The blocks collected so far are dropped, so a failed transfer into memory does not hand back a
  // partial result.
  result.data.clear();
  return result;
}

}  // namespace qvr::comms
