/*
 * Sends data to an XMODEM receiver block by block and shows the progress in a window. The work
 * runs in two loops: the first waits for the byte that fixes the check mode, the second lets each
 * answer decide what goes out next. Both wait without a time limit, so a silent line is left only
 * by the user's abort. The result is filled in along the way, and its success flag turns true only
 * at the very end.
 */
#include "main/comms/xmodem_sender.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "common/basic_text.h"
#include "main/ui/window.h"

namespace qvr::comms {

namespace {

constexpr ui::Rect kWaitingRect{14, 49, 17, 71};
constexpr ui::Rect kTransferRect{11, 44, 20, 75};
constexpr double kAnswerPauseSeconds = 0.25;
constexpr double kCompletePauseSeconds = 2.0;
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// k counts from 1. With 300 bytes of data, k = 3 starts at 256, copies 44 bytes and leaves 84
// zeros; k = 4 starts past the end and comes back all zeros.
BlockData block_data(std::span<const std::uint8_t> data, int k) {
  BlockData block{};  // zeros: the padding of a short last block
  const std::size_t start = static_cast<std::size_t>(k - 1) * kBlockDataBytes;
  if (start < data.size()) {
    const std::size_t count = std::min(kBlockDataBytes, data.size() - start);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(start), count, block.begin());
  }
  return block;
}

// Waits without a limit until a byte is waiting; true when the user aborted meanwhile.
bool wait_for_answer_or_abort(XmodemLink& link) {
  for (;;) {
    // Waiting bytes are reported before the abort keys are looked at. Input has to end the wait
    // too, or Ctrl-X would go unnoticed while the line is silent.
    if (link.line.wait(1, kNoLimit, platform::WatchInput::Yes) == platform::LineWaitEnd::Bytes) {
      return false;
    }
    if (link.ctrl_x_abort()) return true;
  }
}

}  // namespace

SendResult xmodem_send(XmodemLink& link, ui::Context& ui, std::span<const std::uint8_t> data,
                       int blocks) {
  SendResult result;
  auto waiting = std::make_unique<ui::Window>(ui, kWaitingRect);
  waiting->wrapped_text(1, 1,
                        " Waiting for receiver to start transfer.  Press Ctrl X twice to abort...");

  // The receiver's start: "C" or NAK. A CAN needs a second CAN right behind it to cancel.
  bool can_pending = false;
  for (;;) {
    if (wait_for_answer_or_abort(link)) {
      waiting->close();
      result.end = SendEnd::AbortedByUser;
      return result;
    }
    const std::uint8_t byte = link.read_byte();
    if (byte == kCrcStart) {
      result.mode = CheckMode::Crc;
      break;
    }
    if (byte == kNak) {
      result.mode = CheckMode::Checksum;
      break;
    }
    if (byte == kCan) {
      if (can_pending) {
        link.send(kAck);
        waiting->close();
        result.end = SendEnd::CancelledByRemote;
        return result;
      }
      link.send(kNak);
      can_pending = true;
    }
  }

  const long estimate = static_cast<long>(std::max(0, blocks) * seconds_per_block(link));
  waiting->close();
  ui::Window window(ui, kTransferRect);
  window.centred_text(1, "Transmitting Data");
  window.centred_text(2, result.mode == CheckMode::Crc ? "Via CRC XMODEM" : "Via CHECKSUM XMODEM");
  window.text(4, 2, "Sending Block 1 of" + number_text(static_cast<long>(blocks)));
  window.text(5, 2, "Total Retries: 0");
  window.centred_text(7, "Approximate Time Remaining");
  window.centred_text(8, duration_text(estimate));
  window.centred_text(10, "Press Ctrl X twice to abort...");

  int k = 1;
  bool eot_sent = false;
  can_pending = false;
  link.line.pass_time(kAnswerPauseSeconds);
  link.send(encode_block(k, block_data(data, k), result.mode));
  for (;;) {
    if (wait_for_answer_or_abort(link)) {
      // The receiver is already taking blocks here, so it has to be told; an abort in the first
      // loop sends nothing.
      link.purge();
      window.close();
      result.end = SendEnd::AbortedByUser;
      return result;
    }
    // Lets a whole answer arrive before the first byte of it is judged.
    link.line.pass_time(kAnswerPauseSeconds);
    const std::uint8_t byte = link.read_byte();
    // With three blocks, the first two ACKs send blocks 2 and 3, the third sends EOT and the
    // fourth leaves the loop.
    if (byte == kAck) {
      can_pending = false;
      if (k < blocks) {
        ++k;
        // Column 15 is the blank behind "Sending Block", which starts at column 2 and is 13
        // characters long.
        window.text(
            4, 15,
            number_text(static_cast<long>(k)) + " of" + number_text(static_cast<long>(blocks)));
        link.send(encode_block(k, block_data(data, k), result.mode));
      } else if (eot_sent) {
        break;
      } else {
        link.send(kEot);
        eot_sent = true;
      }
    } else if (byte == kNak) {
      if (eot_sent) {
        link.send(kEot);
      } else {
        can_pending = false;
        ++result.total_retries;
        // The block is built anew from data with the same k, so no sent block has to be kept.
        link.send(encode_block(k, block_data(data, k), result.mode));
        window.text(5, 16, number_text(static_cast<long>(result.total_retries)));
      }
    } else if (byte == kCan) {
      if (can_pending) {
        link.send(kAck);
        window.close();
        result.end = SendEnd::CancelledByRemote;
        return result;
      }
      link.send(kNak);
      can_pending = true;
    } else {
      // Noise breaks a pair: after CAN, x, CAN the transfer goes on.
      can_pending = false;
    }
  }

  link.line.pass_time(kCompletePauseSeconds);
  window.close();
  result.success = true;
  result.end = SendEnd::Complete;
  return result;
}

}  // namespace qvr::comms
