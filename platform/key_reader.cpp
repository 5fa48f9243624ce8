#include "platform/key_reader.h"

#include <algorithm>

#include "platform/key_codes.h"

namespace qvr::platform {

void KeyReader::set_driver_poll(std::function<bool()> poll) {
  driver_poll_ = std::move(poll);
  // The pump calls it too while the program blocks, so background printing goes on
  // during long waits.
  pump_.set_background_work(driver_poll_);
}

void KeyReader::poll_driver() {
  if (driver_poll_) driver_poll_();
}

int KeyReader::read_key_once(bool help_clicks) {
  poll_driver();
  // Takes what has arrived; mouse events have already reached the mouse's handler.
  while (auto event = pump_.next_event(0)) {
    if (event->kind == InputKind::Key) return event->key;
    if (event->kind == InputKind::Quit) return keys::kEsc;
  }
  if (pump_.quit_requested()) return keys::kEsc;
  if (mouse_.right_press_happened()) return keys::kEsc;
  if (mouse_.left_press_happened()) {
    const bool on_help = mouse_.event_text_row() == 1 && mouse_.event_text_column() >= 70 &&
                         mouse_.event_text_column() <= 80;
    if (help_clicks && on_help && help_click_) {
      help_click_();
      return keys::kNone;
    }
    return keys::kLeftClick;
  }
  return keys::kNone;
}

int KeyReader::read_key() { return read_key_once(false); }

int KeyReader::wait_for_key(double seconds) {
  const double deadline = pump_.clock().seconds() + std::max(0.0, seconds);
  for (;;) {
    const int code = read_key_once(true);
    if (code != keys::kNone) return code;
    const double left = deadline - pump_.clock().seconds();
    if (left <= 1e-6) return keys::kNone;
    pump_.wait_for_event(left);
  }
}

void KeyReader::delay(double seconds) { pump_.pass_time(seconds); }

}  // namespace qvr::platform
