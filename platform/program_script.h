// Test input: keys, idle time and checks, taken in order whenever the program waits for
// input. A check runs at the program's next wait, so it sees the screen as the program left
// it. When the script has run out the program gets Quit.
//
// With a virtual clock, idle time moves it. The clock counts whole microseconds, so an idle
// step moves it by at least one: a shorter step would leave the clock where it was and the
// wait that asked for it would never end.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/input_event.h"
#include "platform/virtual_clock.h"

namespace qvr::platform::testing {

class ProgramScript : public InputSource {
 public:
  ProgramScript() = default;
  explicit ProgramScript(VirtualClock& clock) : clock_(&clock) {}
  void set_clock(VirtualClock* clock) { clock_ = clock; }

  ProgramScript& key(int code) { return push_event({InputKind::Key, code, 0, 0}); }
  ProgramScript& keys(std::initializer_list<int> codes) {
    for (int code : codes) key(code);
    return *this;
  }
  ProgramScript& text(std::string_view typed) {
    for (char c : typed) key(static_cast<unsigned char>(c));
    return *this;
  }
  ProgramScript& idle(double seconds) {
    entries_.push_back({Entry::Idle, seconds, {}, {}});
    return *this;
  }
  ProgramScript& then(std::function<void()> check) {
    entries_.push_back({Entry::Check, 0, {}, std::move(check)});
    return *this;
  }
  bool done() const { return entries_.empty(); }

  std::optional<InputEvent> wait_event(double timeout_seconds) override {
    while (!entries_.empty() && entries_.front().kind == Entry::Check) {
      auto check = std::move(entries_.front().check);
      entries_.pop_front();
      check();
    }
    if (entries_.empty()) return InputEvent{InputKind::Quit};
    Entry& front = entries_.front();
    if (front.kind == Entry::Event) {
      const InputEvent event = front.event;
      entries_.pop_front();
      return event;
    }
    double pass = timeout_seconds < front.seconds ? timeout_seconds : front.seconds;
    if (clock_ != nullptr && pass < kStep) pass = kStep;
    front.seconds -= pass;
    if (clock_ != nullptr) clock_->advance(pass);
    if (front.seconds <= 1e-9) entries_.pop_front();
    return std::nullopt;
  }

 private:
  static constexpr double kStep = 1e-6;
  struct Entry {
    enum Kind { Event, Idle, Check } kind;
    double seconds;
    InputEvent event;
    std::function<void()> check;
  };
  ProgramScript& push_event(InputEvent event) {
    entries_.push_back({Entry::Event, 0, event, {}});
    return *this;
  }

  VirtualClock* clock_ = nullptr;
  std::deque<Entry> entries_;
};

}  // namespace qvr::platform::testing
