#include "platform/serial_wait.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qvr::platform {

namespace {
// Waits that end this close to their deadline count as done (clock rounding).
constexpr double kSlackSeconds = 1e-6;
// Fewer missing bytes than this much line time are waited for on the descriptor: the next
// arrival then ends the wait at once, where a sleep could overshoot it.
constexpr double kLineSleepFloorSeconds = 0.005;
constexpr double kForeverSeconds = std::numeric_limits<double>::infinity();
constexpr std::size_t kNoCount = std::numeric_limits<std::size_t>::max();
}  // namespace

double line_seconds(std::size_t count, int baud) {
  return static_cast<double>(count) * 10.0 / std::max(baud, 1);
}

InputWait input_wait_of(InputSource& source) {
  return [&source](double seconds, const std::optional<LineWatch>& line) {
    return line ? source.wait_event_on_line(seconds, *line) : source.wait_event(seconds);
  };
}

LineWaiter::LineWaiter(SerialPort& port, const Clock& clock, InputWait input)
    : port_(port), clock_(clock), input_(std::move(input)) {}

bool LineWaiter::wait_input(double seconds, WatchInput watch,
                            const std::optional<LineWatch>& line) {
  if (input_ended_) {
    // An ended input answers every wait at once; the time then passes on the port.
    if (port_.bytes_waiting() > 0) {
      port_.pass_time(seconds);
    } else {
      port_.wait_readable(seconds);
    }
    return false;
  }
  std::optional<InputEvent> event = input_(std::max(0.0, seconds), line);
  if (!event) return false;
  if (event->kind == InputKind::Quit) input_ended_ = true;
  kept_.push_back(*event);
  return watch == WatchInput::Yes;
}

LineWaitEnd LineWaiter::wait(std::size_t count, double timeout_seconds, WatchInput watch) {
  const bool forever = !std::isfinite(timeout_seconds);
  const double deadline = clock_.seconds() + std::max(0.0, timeout_seconds);
  if (watch == WatchInput::Yes && !kept_.empty()) return LineWaitEnd::Input;
  std::size_t seen = kNoCount;  // bytes waiting at the last look
  bool slept = false;           // the last block was a sleep for bytes on their way
  for (;;) {
    const std::size_t waiting = port_.bytes_waiting();
    if (waiting >= count) return LineWaitEnd::Bytes;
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
      if (wait_input(until, watch, std::nullopt)) return LineWaitEnd::Input;
      continue;
    }
    LineWatch line;
    line.look_for_input = watch == WatchInput::Yes;
    double block = left;
    const std::size_t missing = count == kNoCount ? kNoCount : count - waiting;
    const double rest =
        missing == kNoCount ? kLineSleepCapSeconds : line_seconds(missing, port_.baud());
    if (waiting > 0 && waiting != seen && !slept && rest >= kLineSleepFloorSeconds) {
      // A reply is coming in: sleep while the line brings the rest of it.
      block = std::min({left, rest, kLineSleepCapSeconds});
      slept = true;
    } else {
      // Nothing new since the last look, the sleep is over, or only a few bytes are
      // missing: block until the next byte comes (the port has taken those there).
      line.descriptor = port_.descriptor();
      slept = false;
    }
    seen = waiting;
    if (wait_input(block, watch, line)) return LineWaitEnd::Input;
  }
}

void LineWaiter::pass_time(double seconds) {
  const double deadline = clock_.seconds() + std::max(0.0, seconds);
  if (!port_.knows_arrivals() && port_.is_open()) {
    // On a device the pause is a wait for bytes that never complete: the time passes on
    // the line, so that under a virtual clock a real peer still gets its real time.
    while (deadline - clock_.seconds() > kSlackSeconds) {
      (void)wait(kNoCount, deadline - clock_.seconds(), WatchInput::No);
    }
    return;
  }
  while (deadline - clock_.seconds() > kSlackSeconds) {
    wait_input(deadline - clock_.seconds(), WatchInput::No, std::nullopt);
  }
}

std::optional<InputEvent> LineWaiter::take_input() {
  if (kept_.empty()) {
    if (input_ended_) return InputEvent{InputKind::Quit};
    std::optional<InputEvent> event = input_(0, std::nullopt);
    if (event && event->kind == InputKind::Quit) input_ended_ = true;
    return event;
  }
  const InputEvent event = kept_.front();
  kept_.pop_front();
  return event;
}

}  // namespace qvr::platform
