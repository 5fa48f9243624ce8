/*
 * Provides the default line wait: an event at hand is returned at once, otherwise the call blocks
 * on the descriptor and returns none, whichever way that wait ended.
 */
#include "platform/input_event.h"

namespace qvr::platform {

std::optional<InputEvent> InputSource::wait_event_on_line(double timeout_seconds,
                                                          const LineWatch& line) {
  if (line.look_for_input) {
    if (std::optional<InputEvent> event = wait_event(0)) return event;
  }
  bool readable = false;
  (void)wait_for_descriptor(line.descriptor, timeout_seconds, readable);
  return std::nullopt;
}

}  // namespace qvr::platform
