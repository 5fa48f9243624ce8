// Input for tests: events pushed by the test come out in order. When the queue is empty a
// wait advances the virtual clock (if one is given) by the whole time-out, so waits in tests
// cost no real time. A wait without a time limit on an empty queue gets Quit, since nothing
// could ever arrive.
#pragma once

#include <deque>
#include <string_view>

#include "platform/input_event.h"
#include "platform/virtual_clock.h"

namespace qvr::platform {

class QueueInput final : public InputSource {
 public:
  explicit QueueInput(VirtualClock* clock = nullptr) : clock_(clock) {}

  void push(const InputEvent& event) { events_.push_back(event); }
  void push_key(int code) { push(InputEvent{InputKind::Key, code, 0, 0}); }
  void push_text(std::string_view text);
  void push_mouse(InputKind kind, int x, int y) { push(InputEvent{kind, 0, x, y}); }
  bool empty() const { return events_.empty(); }

  std::optional<InputEvent> wait_event(double timeout_seconds) override;
  // Queued events come only when the line wait looks for input; a virtual clock jumps over
  // the whole wait, else the wait blocks on the line in real time.
  std::optional<InputEvent> wait_event_on_line(double timeout_seconds,
                                               const LineWatch& line) override;

 private:
  VirtualClock* clock_;
  std::deque<InputEvent> events_;
};

}  // namespace qvr::platform
