// Input as the program sees it: keys (by the codes of key_codes.h) and mouse events.
//
// Mouse positions are in pixels of the 640 x 350 screen; text cells follow from them
// (column = x / 8 + 1, row = y / 14 + 1 on the 80 x 25 grid laid over the screen).
#pragma once

#include <optional>

namespace qvr::platform {

enum class InputKind { Key, MouseMove, LeftPress, RightPress, LeftRelease, Quit };

struct InputEvent {
  InputKind kind = InputKind::Key;
  int key = 0;  // for Key: the key code
  int x = 0;    // for mouse events: pixel position
  int y = 0;
  int text_row() const { return y / 14 + 1; }
  int text_column() const { return x / 8 + 1; }
};

// Where input comes from: an SDL window, a script, or a test's queue.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Returns the next event, waiting at most timeout_seconds (0: only look). Waiting blocks
  // (no busy loop); a virtual-clock source advances its clock by the time waited instead.
  virtual std::optional<InputEvent> wait_event(double timeout_seconds) = 0;
};

}  // namespace qvr::platform
