// The mouse services of the graphics displays and the text screens: presence, pointer shape
// and visibility, limits, position and the presses recorded by the event handler.
//
// Coordinates. The program's mouse driver counted in text-cell units (8 per column, 8 per
// text row, a vertical range of 0..199 for 25 rows). Our input already arrives in pixels of
// the 640 x 350 screen, so this class keeps every position in those pixels: the initial range
// is the whole screen (0..639, 0..349), the initial position its centre (320, 175), limits
// given by the displays are pixel values, and the text row and column of an event are the
// 80 x 25 cell under the pointer: row = y / 14 + 1, column = x / 8 + 1.
#pragma once

#include <array>
#include <cstdint>

#include "platform/input_event.h"

namespace qvr::platform {

// A 16 x 16 pointer image as the mouse driver draws it: each screen pixel is first ANDed with
// the screen mask and then XORed with the cursor mask (bit 15 of a row is its leftmost pixel).
struct PointerShape {
  std::array<std::uint16_t, 16> screen_mask{};
  std::array<std::uint16_t, 16> cursor_mask{};
  int hot_x = 0;
  int hot_y = 0;
};

inline constexpr int kPointerArrow = 0;
inline constexpr int kPointerCrossHair = 1;
inline constexpr int kPointerSquare = 2;

// Shapes 0 (arrow), 1 (cross-hair with a ring) and 2 (small square); any other number gives
// the arrow.
const PointerShape& pointer_shape(int shape);

// What a presenter needs to draw the pointer on top of the frame.
struct PointerView {
  bool visible = false;
  int x = 0;
  int y = 0;
  int shape = kPointerArrow;
  bool operator==(const PointerView&) const = default;
};

class Mouse {
 public:
  // present: whether a pointing device exists at all; without one every service does nothing.
  explicit Mouse(bool present = true) : device_present_(present) {}

  // Present means initialised on a machine with a pointing device.
  bool present() const { return present_; }

  // Resets the state, sets the whole screen as range, puts the pointer in the centre,
  // installs the event handler and shows the pointer.
  void initialise();
  // Hides the pointer, removes the handler and marks the mouse absent.
  void shut_down();

  void hide_pointer();
  // Shows the pointer with a shape for the area below the button bar (-1 keeps the current
  // choice, numbers above 2 mean the arrow). Above the limit row the arrow is always used.
  void show_pointer(int shape = -1);

  // The button-bar limit row (a pixel y), the lowest y the pointer may reach and its
  // horizontal range. The vertical range starts just below the title row: at 8, or at 14 when
  // the limit row is 32 or more.
  void set_limits(int limit_row_y, int max_y, int min_x, int max_x);
  void set_position(int x, int y);

  int motion_x() const { return x_; }
  int motion_y() const { return y_; }

  // True once for every press the handler recorded; the call clears it.
  bool left_press_happened();
  bool right_press_happened();

  int event_x() const { return event_x_; }
  int event_y() const { return event_y_; }
  int event_text_row() const { return event_y_ / 14 + 1; }
  int event_text_column() const { return event_x_ / 8 + 1; }
  InputKind event_kind() const { return event_kind_; }

  // The event handler: fed every mouse event by the event wait. Records the position (kept
  // inside the limits), switches the pointer to the arrow above the limit row, and records
  // presses with their position.
  void handle_event(const InputEvent& event);

  // The shape in use at the current position, and the shape chosen for the plot area.
  int shape_in_use() const { return shape_in_use_; }
  int chosen_shape() const { return chosen_shape_; }
  PointerView pointer_view() const;

 private:
  void clamp_position();
  void update_shape();

  bool device_present_;
  bool present_ = false;
  bool visible_ = false;
  int x_ = 320;
  int y_ = 175;
  int min_x_ = 0;
  int max_x_ = 639;
  int min_y_ = 0;
  int max_y_ = 349;
  int limit_row_y_ = 0;
  int chosen_shape_ = kPointerArrow;
  int shape_in_use_ = kPointerArrow;
  bool left_pressed_ = false;
  bool right_pressed_ = false;
  InputKind event_kind_ = InputKind::MouseMove;
  int event_x_ = 0;
  int event_y_ = 0;
};

}  // namespace qvr::platform
