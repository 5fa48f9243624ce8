// Test helpers for the setups screens: input that answers only the dialogs' waits (timed
// waits of the serial code just let the virtual time pass) and keeps a copy of the screen at
// each of them, and a remote that sends its setups block by XMODEM on "H", takes one back on
// "E" and records the setup it is told to activate.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "main/comms/xmodem_block.h"
#include "main/ui/canvas.h"
#include "platform/display_adapter.h"
#include "platform/input_event.h"
#include "platform/png_writer.h"
#include "platform/serial_port.h"
#include "platform/text_buffer.h"
#include "platform/virtual_clock.h"
#include "testkit/screen_shot.h"

namespace qvr::comms::testing {

class DialogInput final : public platform::InputSource {
 public:
  DialogInput(platform::VirtualClock& clock, const platform::TextBuffer& screen)
      : clock_(clock), screen_(screen) {}

  void key(int code) { push({platform::InputKind::Key, code, 0, 0}); }
  void keys(std::initializer_list<int> codes) {
    for (int c : codes) key(c);
  }
  void text(std::string_view typed) {
    for (char c : typed) key(static_cast<unsigned char>(c));
  }
  void click(int row, int column) {
    push({platform::InputKind::LeftPress, 0, (column - 1) * 8 + 4, (row - 1) * 14 + 7});
    push({platform::InputKind::LeftRelease, 0, (column - 1) * 8 + 4, (row - 1) * 14 + 7});
  }
  // Runs when the dialogs are next waiting, before the next scripted event.
  void then(std::function<void()> check) { script_.push_back({{}, std::move(check)}); }

  std::optional<platform::InputEvent> wait_event(double timeout_seconds) override {
    if (std::isfinite(timeout_seconds) && timeout_seconds >= 0) {
      clock_.advance(timeout_seconds);
      return std::nullopt;
    }
    screens.push_back(screen_text());
    while (!script_.empty() && script_.front().check) {
      auto check = std::move(script_.front().check);
      script_.pop_front();
      check();
    }
    if (script_.empty()) return platform::InputEvent{platform::InputKind::Quit};
    platform::InputEvent event = script_.front().event;
    script_.pop_front();
    return event;
  }

  std::string screen_text() const {
    std::string text;
    for (int r = 1; r <= 25; ++r) text += screen_.row_text(r) + "\n";
    return text;
  }
  bool ever_showed(std::string_view text) const {
    for (const std::string& s : screens) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> screens;  // at every dialog wait

 private:
  struct Entry {
    platform::InputEvent event;
    std::function<void()> check;
  };
  void push(platform::InputEvent event) { script_.push_back({event, {}}); }

  platform::VirtualClock& clock_;
  const platform::TextBuffer& screen_;
  std::deque<Entry> script_;
};

// Keeps the text screen as a PNG for a person to look at when the test fails.
inline void save_screen_png(const platform::TextBuffer& screen, const std::string& name) {
  platform::DisplayAdapter adapter;
  adapter.text() = screen;
  testkit::save_shot(adapter, name);
}

// The remote's side of the setups commands.
class SetupsRemote {
 public:
  explicit SetupsRemote(std::vector<std::uint8_t> block) : block_(std::move(block)) {}

  bool answer_h = true;                // false: stays silent after "H"
  int blocks_to_send = 10;             // of the block's 128-byte pieces
  bool cancel_receiving = false;       // answers the first block sent to it with CAN CAN
  std::vector<std::uint8_t> received;  // the data of the blocks it took after "E"
  std::vector<int> activated;          // setup bytes after D6h
  std::string commands;                // the command letters and bytes seen outside XMODEM

  void attach(platform::MemorySerialPort& port) {
    port_ = &port;
    port.set_peer([this](platform::MemorySerialPort&, std::span<const std::uint8_t> bytes) {
      for (std::uint8_t b : bytes) on_byte(b);
    });
  }

 private:
  enum class Mode { Commands, Sending, Receiving, ActivateByte };

  void out(std::span<const std::uint8_t> bytes) { port_->deliver(bytes, 0.01); }
  void out(std::uint8_t byte) { out(std::span<const std::uint8_t>(&byte, 1)); }

  void send_block(int k) {
    BlockData data{};
    for (std::size_t i = 0; i < kBlockDataBytes; ++i) {
      const std::size_t at = static_cast<std::size_t>(k - 1) * kBlockDataBytes + i;
      data[i] = at < block_.size() ? block_[at] : 0;
    }
    const std::vector<std::uint8_t> bytes = encode_block(k, data, CheckMode::Crc);
    out(bytes);
  }

  void on_byte(std::uint8_t b) {
    switch (mode_) {
      case Mode::Commands:
        if (b == 'H') {
          commands += 'H';
          if (answer_h) mode_ = Mode::Sending, current_ = 0, eot_sent_ = false;
        } else if (b == 'E') {
          commands += 'E';
          mode_ = Mode::Receiving;
          incoming_.clear();
          out(kCrcStart);
        } else if (b == 0xD6) {
          commands += "<D6>";
          mode_ = Mode::ActivateByte;
        }
        return;
      case Mode::ActivateByte:
        activated.push_back(b);
        mode_ = Mode::Commands;
        return;
      case Mode::Sending:
        if (current_ == 0 && b == kCrcStart) {
          current_ = 1;
          send_block(1);
        } else if (b == kAck && eot_sent_) {
          mode_ = Mode::Commands;
        } else if (b == kAck && current_ > 0 && current_ < blocks_to_send) {
          send_block(++current_);
        } else if ((b == kAck && current_ == blocks_to_send) || (b == kNak && eot_sent_)) {
          eot_sent_ = true;
          out(kEot);
        }
        return;
      case Mode::Receiving:
        incoming_.push_back(b);
        if (incoming_.front() == kEot) {
          out(kAck);
          mode_ = Mode::Commands;
          incoming_.clear();
        } else if (incoming_.size() == 1 + block_bytes_after_soh(CheckMode::Crc)) {
          if (cancel_receiving) {
            const std::uint8_t cancel[] = {kCan, kCan};
            out(cancel);
            mode_ = Mode::Commands;
          } else {
            std::optional<ReceivedBlock> block =
                decode_block(std::span<const std::uint8_t>(incoming_).subspan(1), CheckMode::Crc);
            if (block) received.insert(received.end(), block->data.begin(), block->data.end());
            out(block ? kAck : kNak);
          }
          incoming_.clear();
        }
        return;
    }
  }

  std::vector<std::uint8_t> block_;
  platform::MemorySerialPort* port_ = nullptr;
  Mode mode_ = Mode::Commands;
  int current_ = 0;
  bool eot_sent_ = false;
  std::vector<std::uint8_t> incoming_;
};

}  // namespace qvr::comms::testing
