// Test helpers: a scripted input source on a virtual clock and screen positions in pixels.
#pragma once

#include <deque>
#include <initializer_list>
#include <string_view>

#include "platform/input_event.h"
#include "platform/key_codes.h"
#include "platform/virtual_clock.h"

namespace qvr::ui::testing {

// Events come out in the order pushed; idle(s) lets s seconds pass with nothing arriving.
// When the script has run out, every wait answers Quit, so no loop can hang a test.
class ScriptedInput final : public platform::InputSource {
 public:
  explicit ScriptedInput(platform::VirtualClock* clock = nullptr) : clock_(clock) {}

  void key(int code) { push({platform::InputKind::Key, code, 0, 0}); }
  void keys(std::initializer_list<int> codes) {
    for (int c : codes) key(c);
  }
  void text(std::string_view typed) {
    for (char c : typed) key(static_cast<unsigned char>(c));
  }
  // A left press (and release) in the middle of a text cell.
  void click(int row, int column) {
    push(at(platform::InputKind::LeftPress, row, column));
    push(at(platform::InputKind::LeftRelease, row, column));
  }
  void right_click(int row, int column) { push(at(platform::InputKind::RightPress, row, column)); }
  void move(int row, int column) { push(at(platform::InputKind::MouseMove, row, column)); }
  void quit() { push({platform::InputKind::Quit}); }
  void idle(double seconds) { script_.push_back({true, seconds, {}}); }

  int waits() const { return waits_; }
  bool done() const { return script_.empty(); }

  std::optional<platform::InputEvent> wait_event(double timeout_seconds) override {
    ++waits_;
    if (script_.empty()) return platform::InputEvent{platform::InputKind::Quit};
    Entry& front = script_.front();
    if (!front.idle) {
      platform::InputEvent e = front.event;
      script_.pop_front();
      return e;
    }
    double pass = timeout_seconds < front.seconds ? timeout_seconds : front.seconds;
    front.seconds -= pass;
    if (clock_) clock_->advance(pass);
    if (front.seconds <= 1e-9) script_.pop_front();
    return std::nullopt;
  }

 private:
  struct Entry {
    bool idle;
    double seconds;
    platform::InputEvent event;
  };
  static platform::InputEvent at(platform::InputKind kind, int row, int column) {
    return {kind, 0, (column - 1) * 8 + 4, (row - 1) * 14 + 7};
  }
  void push(platform::InputEvent e) { script_.push_back({false, 0, e}); }

  platform::VirtualClock* clock_;
  std::deque<Entry> script_;
  int waits_ = 0;
};

}  // namespace qvr::ui::testing
