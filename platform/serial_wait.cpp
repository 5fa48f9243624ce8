#include "platform/serial_wait.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qvr::platform {

namespace {
constexpr double kDeviceSliceSeconds = 0.05;
// Waits that end this close to their deadline count as done (clock rounding).
constexpr double kSlackSeconds = 1e-6;
constexpr double kForeverSeconds = std::numeric_limits<double>::infinity();
}  // namespace

LineWaiter::LineWaiter(SerialPort& port, const Clock& clock, InputWait input)
    : port_(port), clock_(clock), input_(std::move(input)) {}

bool LineWaiter::wait_input(double seconds, WatchInput watch) {
  if (input_ended_) {
    // An ended input answers every wait at once; the time then passes on the port.
    if (port_.bytes_waiting() > 0) {
      port_.pass_time(seconds);
    } else {
      port_.wait_readable(seconds);
    }
    return false;
  }
  std::optional<InputEvent> event = input_(std::max(0.0, seconds));
  if (!event) return false;
  if (event->kind == InputKind::Quit) input_ended_ = true;
  kept_.push_back(*event);
  return watch == WatchInput::Yes;
}

LineWaitEnd LineWaiter::wait(std::size_t count, double timeout_seconds, WatchInput watch) {
  const bool forever = !std::isfinite(timeout_seconds);
  const double deadline = clock_.seconds() + std::max(0.0, timeout_seconds);
  if (watch == WatchInput::Yes && !kept_.empty()) return LineWaitEnd::Input;
  for (;;) {
    if (port_.bytes_waiting() >= count) return LineWaitEnd::Bytes;
    const double now = clock_.seconds();
    const double left = forever ? kForeverSeconds : deadline - now;
    if (left <= kSlackSeconds) return LineWaitEnd::TimedOut;
    if (port_.knows_arrivals() || !port_.is_open()) {
      double until = left;
      const std::optional<double> next = port_.next_arrival_seconds();
      if (next) {
        until = std::min(until, std::max(0.0, *next - now));
      } else if (input_ended_ && (forever || !port_.is_open())) {
        return LineWaitEnd::TimedOut;  // nothing can arrive and nothing can end the wait
      }
      if (wait_input(until, watch)) return LineWaitEnd::Input;
    } else {
      port_.wait_readable(std::min(left, kDeviceSliceSeconds));
      // A look at the input also lets the tick run.
      if (wait_input(0, watch)) return LineWaitEnd::Input;
    }
  }
}

void LineWaiter::pass_time(double seconds) {
  const double deadline = clock_.seconds() + std::max(0.0, seconds);
  while (deadline - clock_.seconds() > kSlackSeconds) {
    wait_input(deadline - clock_.seconds(), WatchInput::No);
  }
}

std::optional<InputEvent> LineWaiter::take_input() {
  if (kept_.empty()) {
    if (input_ended_) return InputEvent{InputKind::Quit};
    std::optional<InputEvent> event = input_(0);
    if (event && event->kind == InputKind::Quit) input_ended_ = true;
    return event;
  }
  const InputEvent event = kept_.front();
  kept_.pop_front();
  return event;
}

}  // namespace qvr::platform
