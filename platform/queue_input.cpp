/*
 * Hands out queued test events in order, and on an empty queue lets virtual time pass or, for a
 * line wait without a clock, blocks on the real descriptor.
 */
#include "platform/queue_input.h"

#include <cmath>

namespace qvr::platform {

void QueueInput::push_text(std::string_view text) {
  // The cast keeps codes positive: byte 0xE9 becomes 233.
  for (const char c : text) push_key(static_cast<unsigned char>(c));
}

std::optional<InputEvent> QueueInput::wait_event(double timeout_seconds) {
  if (!events_.empty()) {
    const InputEvent event = events_.front();
    events_.pop_front();
    return event;
  }
  if (!std::isfinite(timeout_seconds)) return InputEvent{InputKind::Quit, 0, 0, 0};
  if (clock_ != nullptr) clock_->advance(timeout_seconds);
  return std::nullopt;
}

std::optional<InputEvent> QueueInput::wait_event_on_line(double timeout_seconds,
                                                         const LineWatch& line) {
  // The queue is not empty here, so this takes an event without moving the clock.
  if (line.look_for_input && !events_.empty()) return wait_event(0);
  if (clock_ != nullptr) {
    if (std::isfinite(timeout_seconds)) clock_->advance(timeout_seconds);
    return std::nullopt;
  }
  bool readable = false;
  (void)wait_for_descriptor(line.descriptor, timeout_seconds, readable);
  return std::nullopt;
}

}  // namespace qvr::platform
