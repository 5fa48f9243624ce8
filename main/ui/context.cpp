#include "main/ui/context.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/key_codes.h"

namespace qvr::ui {

namespace {
constexpr double kResolutionSeconds = 1e-6;
}  // namespace

Context::Context(platform::TextBuffer& screen, platform::InputSource& input,
                 const platform::Clock* clock, ColourSet colours)
    : screen_(screen), input_(input), clock_(clock), theme_(theme_for(colours)) {}

double Context::now_seconds() const { return clock_ ? clock_->seconds() : waited_seconds_; }

std::optional<platform::InputEvent> Context::wait_event(double timeout_seconds) {
  return wait_event(timeout_seconds, std::nullopt);
}

std::optional<platform::InputEvent> Context::wait_event(
    double timeout_seconds, const std::optional<platform::LineWatch>& line) {
  using platform::InputEvent;
  using platform::InputKind;
  if (quit_requested_) return InputEvent{InputKind::Quit};

  double start = now_seconds();
  if (!next_tick_seconds_) {
    // With a clock, tick on the wall clock's second boundary so the status-line clock turns
    // over together with the real time.
    double to_boundary = 1.0;
    if (clock_) to_boundary = (100 - clock_->time_of_day_hundredths() % 100) / 100.0;
    next_tick_seconds_ = start + to_boundary;
  }
  bool forever = timeout_seconds < 0 || !std::isfinite(timeout_seconds);
  if (forever && !on_tick) {
    // Nothing to wake up for: block until input comes (a queue or script that has run dry
    // answers such a wait with Quit).
    for (;;) {
      std::optional<InputEvent> event = source_wait(std::numeric_limits<double>::infinity(), line);
      if (!event && line) return std::nullopt;  // the line has input
      if (!event) continue;
      if (event->kind == InputKind::Quit) quit_requested_ = true;
      return event;
    }
  }
  double deadline = start + (forever ? 0.0 : timeout_seconds);

  for (;;) {
    double now = now_seconds();
    // Moments closer than the clock's resolution count as reached: a clock that counts
    // whole microseconds cannot move by a rounding error, and a wait for one would repeat
    // forever.
    if (now + kResolutionSeconds >= *next_tick_seconds_) {
      if (on_tick) on_tick();
      *next_tick_seconds_ += 1.0;
      // After a long pause (a debugger, a suspended process) tick once, not once per
      // missed second.
      if (*next_tick_seconds_ <= now) *next_tick_seconds_ = now + 1.0;
    }
    double wait = *next_tick_seconds_ - now;
    if (!forever) wait = std::min(wait, deadline - now);
    wait = std::max(wait, 0.0);

    std::optional<InputEvent> event = source_wait(wait, line);
    if (event) {
      if (event->kind == InputKind::Quit) quit_requested_ = true;
      return event;
    }
    if (!clock_) waited_seconds_ += wait;
    // A wait joined with a line hands back control after every block (the line may have
    // input); its caller comes back for the rest, and the tick runs on that call.
    if (line || (!forever && now_seconds() + kResolutionSeconds >= deadline)) {
      // A last look at the tick, so a wait that ends on a second boundary still ticks.
      if (now_seconds() + kResolutionSeconds >= *next_tick_seconds_ && on_tick) {
        on_tick();
        *next_tick_seconds_ += 1.0;
      }
      return std::nullopt;
    }
  }
}

bool Context::handle_help_key(int key) {
  if (key != platform::keys::kF1) return false;
  show_help();
  return true;
}

void Context::show_help() {
  if (in_help_ || !on_help) return;
  in_help_ = true;
  on_help();
  in_help_ = false;
}

}  // namespace qvr::ui
