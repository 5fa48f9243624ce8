// Test fixtures for the XMODEM transfers: the program side on the virtual clock (in-memory
// port, queued keys, a text screen) and a simulated remote sender and receiver that answer
// what the program writes, with faults to inject.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "main/comms/link_line.h"
#include "main/comms/xmodem_block.h"
#include "main/comms/xmodem_link.h"
#include "main/ui/context.h"
#include "platform/queue_input.h"
#include "platform/serial_port.h"
#include "platform/serial_wait.h"
#include "platform/text_buffer.h"
#include "platform/virtual_clock.h"

namespace qvr::comms::testing {

// Keys from a queue; a wait without a limit (an alert waiting for its key) first records the
// screen rows 9 to 12, then ends the input, so every alert closes at once. An idle wait moves
// the virtual clock by at least one microsecond, its step, so that a wait left a fraction of
// a microsecond short of its end still ends.
class RecordingInput final : public platform::InputSource {
 public:
  RecordingInput(platform::QueueInput& queue, platform::VirtualClock& clock,
                 const platform::TextBuffer& screen)
      : queue_(queue), clock_(clock), screen_(screen) {}
  std::optional<platform::InputEvent> wait_event(double timeout_seconds) override {
    if (!std::isfinite(timeout_seconds) && queue_.empty()) {
      std::string rows;
      for (int row = 9; row <= 12; ++row) rows += screen_.row_text(row) + "\n";
      alerts.push_back(rows);
    }
    if (queue_.empty() && std::isfinite(timeout_seconds)) {
      clock_.advance(std::max(timeout_seconds, 1e-6));
      return std::nullopt;
    }
    return queue_.wait_event(timeout_seconds);
  }
  std::vector<std::string> alerts;

 private:
  platform::QueueInput& queue_;
  platform::VirtualClock& clock_;
  const platform::TextBuffer& screen_;
};

struct ProgramSide {
  platform::VirtualClock clock;
  platform::MemorySerialPort port{clock, &clock};
  platform::QueueInput keys;
  platform::TextBuffer screen;
  RecordingInput input{keys, clock, screen};
  ui::Context ui{screen, input, &clock};
  platform::LineWaiter waiter{port, clock, toolkit_input_wait(ui)};
  CtrlXState ctrl_x;
  bool comm_error = false;
  XmodemLink link{waiter, ctrl_x, 9600, "433", &comm_error};
  int beeps = 0;
  ProgramSide() {
    ui.on_beep = [this] { ++beeps; };
  }
  bool alert_shown(const std::string& text) const {
    for (const std::string& rows : input.alerts) {
      if (rows.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// What the simulated remote does with one sending of a block.
enum class Fault { None, Drop, Corrupt, BadComplement, ZeroStartCrc, Truncate };

// The remote as XMODEM sender: starts on "C" or NAK, sends the next block on ACK, the same
// one again on NAK, EOT after the last and again on NAK until it is acknowledged.
class RemoteSender {
 public:
  using Output = std::function<void(std::span<const std::uint8_t> bytes)>;

  explicit RemoteSender(std::vector<BlockData> blocks) : blocks_(std::move(blocks)) {}

  Output out;
  bool answers_crc = true;  // false: a sender that only knows checksum mode (ignores "C")
  // The fault for the `sending`-th time (1 = first) that block k goes out.
  std::function<Fault(int k, int sending)> fault = [](int, int) { return Fault::None; };
  std::function<void(int k)> before_block;  // called before block k goes out the first time
  int repeat_after_ack = 0;         // this block is sent once more after its ACK (a lost ACK)
  int lone_eots = 0;                // the first EOT confirmations (NAKs) left unanswered
  bool cancel_after_first = false;  // answer block 1's ACK with CAN CAN

  void on_bytes(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) on_byte(b);
  }
  bool done() const { return done_; }
  CheckMode mode() const { return mode_; }
  int sendings(int k) const {
    auto it = sent_count_.find(k);
    return it == sent_count_.end() ? 0 : it->second;
  }

 private:
  void on_byte(std::uint8_t b) {
    if (done_) return;
    if (!started_) {
      if ((b == kCrcStart && answers_crc) || b == kNak) {
        mode_ = b == kCrcStart ? CheckMode::Crc : CheckMode::Checksum;
        started_ = true;
        send_block(1);
      }
      return;
    }
    if (b == kAck) {
      if (eot_sent_) {
        done_ = true;
      } else if (cancel_after_first && current_ == 1) {
        const std::uint8_t cancel[] = {kCan, kCan};
        out(cancel);
        done_ = true;
      } else if (repeat_after_ack == current_ && !repeated_) {
        repeated_ = true;
        send_block(current_);
      } else if (current_ < static_cast<int>(blocks_.size())) {
        send_block(current_ + 1);
      } else {
        send_eot();
      }
    } else if (b == kNak) {
      if (eot_sent_) {
        if (lone_eots > 0) {
          --lone_eots;
          return;
        }
        send_eot();
      } else {
        send_block(current_);
      }
    }
  }
  void send_eot() {
    eot_sent_ = true;
    const std::uint8_t eot[] = {kEot};
    out(eot);
  }
  void send_block(int k) {
    if (sendings(k) == 0 && before_block) before_block(k);
    current_ = k;
    const int sending = ++sent_count_[k];
    std::vector<std::uint8_t> bytes =
        encode_block(k, blocks_[static_cast<std::size_t>(k - 1)], mode_);
    switch (fault(k, sending)) {
      case Fault::None:
        break;
      case Fault::Drop:
        return;
      case Fault::Corrupt:
        bytes[60] ^= 0x40;
        break;
      case Fault::BadComplement:
        bytes[2] ^= 0x01;
        break;
      case Fault::ZeroStartCrc: {
        if (mode_ == CheckMode::Crc) {
          const std::uint16_t crc =
              xmodem_crc(std::span<const std::uint8_t>(bytes).subspan(3, kBlockDataBytes), 0);
          bytes[131] = static_cast<std::uint8_t>(crc >> 8);
          bytes[132] = static_cast<std::uint8_t>(crc & 0xFF);
        }
        break;
      }
      case Fault::Truncate:
        bytes.resize(60);
        break;
    }
    out(bytes);
  }

  std::vector<BlockData> blocks_;
  std::map<int, int> sent_count_;
  CheckMode mode_ = CheckMode::Crc;
  bool started_ = false;
  bool eot_sent_ = false;
  bool done_ = false;
  bool repeated_ = false;
  int current_ = 0;
};

// The data of a transfer of `count` blocks: block 1 carries N at offset 4, X at 24, P at 28
// and Q at 30; every other byte tells its block and position apart.
inline std::vector<BlockData> transfer_blocks(int count, std::uint16_t x = 7,
                                              std::uint16_t p = 0x0A1B, std::uint16_t q = 0x0002) {
  std::vector<BlockData> blocks(static_cast<std::size_t>(count));
  for (int k = 1; k <= count; ++k) {
    BlockData& b = blocks[static_cast<std::size_t>(k - 1)];
    for (std::size_t i = 0; i < kBlockDataBytes; ++i) {
      b[i] = static_cast<std::uint8_t>((k * 7 + static_cast<int>(i)) & 0xFF);
    }
  }
  BlockData& first = blocks[0];
  const auto n = static_cast<std::uint32_t>(count);
  first[4] = static_cast<std::uint8_t>(n >> 24);
  first[5] = static_cast<std::uint8_t>(n >> 16);
  first[6] = static_cast<std::uint8_t>(n >> 8);
  first[7] = static_cast<std::uint8_t>(n);
  first[24] = static_cast<std::uint8_t>(x >> 8);
  first[25] = static_cast<std::uint8_t>(x);
  first[28] = static_cast<std::uint8_t>(p >> 8);
  first[29] = static_cast<std::uint8_t>(p);
  first[30] = static_cast<std::uint8_t>(q >> 8);
  first[31] = static_cast<std::uint8_t>(q);
  return blocks;
}

inline std::vector<std::uint8_t> joined(const std::vector<BlockData>& blocks,
                                        std::size_t from = 0) {
  std::vector<std::uint8_t> all;
  for (std::size_t i = from; i < blocks.size(); ++i) {
    all.insert(all.end(), blocks[i].begin(), blocks[i].end());
  }
  return all;
}

// A sender on the program's in-memory port: its bytes arrive after the line time of a block.
inline void attach(ProgramSide& side, RemoteSender& remote, double delay_seconds = 0.15) {
  remote.out = [&side, delay_seconds](std::span<const std::uint8_t> bytes) {
    side.port.deliver(bytes, delay_seconds);
  };
  side.port.set_peer([&remote](platform::MemorySerialPort&, std::span<const std::uint8_t> bytes) {
    remote.on_bytes(bytes);
  });
}

}  // namespace qvr::comms::testing
