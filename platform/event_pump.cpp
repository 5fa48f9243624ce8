#include "platform/event_pump.h"

#include <algorithm>
#include <cmath>

namespace qvr::platform {

namespace {
// Waits that end this close to their deadline count as done; it keeps rounding in the
// clocks from turning into a run of zero-length waits.
constexpr double kDeadlineSlackSeconds = 1e-6;
constexpr double kBackgroundIntervalSeconds = 0.05;
}  // namespace

void EventPump::set_tick(std::function<void()> tick) {
  tick_ = std::move(tick);
  if (tick_) {
    schedule_tick();
  } else {
    next_tick_seconds_ = kForever;
  }
}

void EventPump::schedule_tick() {
  const int hundredths_into_second = clock_.time_of_day_hundredths() % 100;
  next_tick_seconds_ = clock_.seconds() + (100 - hundredths_into_second) / 100.0;
}

std::optional<InputEvent> EventPump::wait_once(double deadline_seconds, const LineWatch* line) {
  const bool busy = background_work_ && background_work_();
  if (before_wait_) before_wait_();
  const double now = clock_.seconds();
  double until = std::min(deadline_seconds, next_tick_seconds_);
  if (busy) until = std::min(until, now + kBackgroundIntervalSeconds);
  const double timeout = std::isfinite(until) ? std::max(0.0, until - now) : kForever;
  std::optional<InputEvent> event =
      line != nullptr ? input_.wait_event_on_line(timeout, *line) : input_.wait_event(timeout);
  if (tick_ && clock_.seconds() + kDeadlineSlackSeconds >= next_tick_seconds_) {
    schedule_tick();
    tick_();
  }
  if (event) {
    switch (event->kind) {
      case InputKind::MouseMove:
      case InputKind::LeftPress:
      case InputKind::RightPress:
      case InputKind::LeftRelease:
        mouse_.handle_event(*event);
        break;
      case InputKind::Quit:
        quit_requested_ = true;
        break;
      case InputKind::Key:
        break;
    }
  }
  return event;
}

std::optional<InputEvent> EventPump::next_event(double timeout_seconds, const LineWatch* line) {
  if (!pending_.empty() && (line == nullptr || line->look_for_input)) {
    const InputEvent event = pending_.front();
    pending_.pop_front();
    return event;
  }
  const double deadline = clock_.seconds() + std::max(0.0, timeout_seconds);
  for (;;) {
    if (auto event = wait_once(deadline, line)) return event;
    if (line != nullptr) return std::nullopt;  // the line may have input: the caller looks
    if (deadline - clock_.seconds() <= kDeadlineSlackSeconds) return std::nullopt;
  }
}

bool EventPump::wait_for_event(double timeout_seconds) {
  if (!pending_.empty()) return true;
  if (auto event = next_event(timeout_seconds)) {
    pending_.push_front(*event);
    return true;
  }
  return false;
}

void EventPump::pass_time(double seconds) {
  const double deadline = clock_.seconds() + std::max(0.0, seconds);
  while (deadline - clock_.seconds() > kDeadlineSlackSeconds) {
    if (auto event = wait_once(deadline)) {
      // Motion during a delay only matters by where it ended.
      if (event->kind == InputKind::MouseMove && !pending_.empty() &&
          pending_.back().kind == InputKind::MouseMove) {
        pending_.back() = *event;
      } else {
        pending_.push_back(*event);
      }
      // An input that has ended (Quit) would answer at once forever; the rest of the
      // delay then passes in one step instead of a loop of instant answers.
      if (event->kind == InputKind::Quit) break;
    }
  }
}

}  // namespace qvr::platform
