// The one place where the program waits. Every wait -- for a key, for the once-a-second
// tick, for a delay -- comes down to "block on the input source until an event arrives or a
// deadline passes". Before it blocks, the pump calls the before-wait hook (the console uses
// it to present the frame), and while it waits it fires the tick hook each time the time of
// day enters a new second. Mouse events go to the mouse's event handler as they arrive.
#pragma once

#include <deque>
#include <functional>
#include <limits>
#include <optional>

#include "platform/clock.h"
#include "platform/input_event.h"
#include "platform/mouse.h"

namespace qvr::platform {

inline constexpr double kForever = std::numeric_limits<double>::infinity();

class EventPump {
 public:
  EventPump(Clock& clock, InputSource& input, Mouse& mouse)
      : clock_(clock), input_(input), mouse_(mouse) {}

  void set_before_wait(std::function<void()> hook) { before_wait_ = std::move(hook); }
  // The tick runs first at the next change of second, then once a second; an empty
  // function stops it.
  void set_tick(std::function<void()> tick);
  // Background work that needs a regular look while the program waits (the resident
  // driver's printing). Called before every block; while it returns true, blocks last at
  // most 50 ms so it is called again soon; when it returns false the wait blocks fully.
  void set_background_work(std::function<bool()> work) { background_work_ = std::move(work); }

  // The next event, waiting at most timeout_seconds (0: only look; kForever: no limit).
  // With a line (a wait on a serial device joined with the input), the wait also ends with
  // no event when the line has input, and after every block, so the caller looks at the
  // line; when the line wait does not look for input, events already queued stay queued.
  std::optional<InputEvent> next_event(double timeout_seconds, const LineWatch* line = nullptr);
  // Waits until an event is available (it stays queued for next_event) or the time-out ends.
  bool wait_for_event(double timeout_seconds);
  // Lets time pass without taking events: those that arrive are kept for later readers.
  void pass_time(double seconds);
  // Puts an event back to be read first.
  void push_front(const InputEvent& event) { pending_.push_front(event); }

  // True once the input source said Quit (window closed, script ended).
  bool quit_requested() const { return quit_requested_; }
  Clock& clock() { return clock_; }

 private:
  // One blocking wait, until the deadline or the next tick, whichever is first.
  std::optional<InputEvent> wait_once(double deadline_seconds, const LineWatch* line = nullptr);
  void schedule_tick();

  Clock& clock_;
  InputSource& input_;
  Mouse& mouse_;
  std::function<void()> before_wait_;
  std::function<void()> tick_;
  double next_tick_seconds_ = kForever;
  std::function<bool()> background_work_;
  std::deque<InputEvent> pending_;
  bool quit_requested_ = false;
};

}  // namespace qvr::platform
