/*
 * Keeps one pointer state (position, limits, chosen shape, visibility) and turns incoming events
 * into it. handle_event clamps the position, picks the shape for it and latches presses, which
 * left_press_happened and right_press_happened then hand out and clear. initialise has to come
 * first, since the services that change position, limits or visibility do nothing while present_
 * is false. Whatever changes y_, the limit row or the chosen shape must end with update_shape,
 * because the shape in use depends on all three.
 */
#include "platform/mouse.h"

#include <algorithm>
#include <string_view>

namespace qvr::platform {

namespace {

// Pictures of the shapes: '#' black (masked, no cursor bit), 'o' white (masked, cursor bit),
// 'x' inverted (screen kept, cursor bit: the cross-hair stays visible on every colour),
// '.' transparent (screen kept).
using Picture = std::array<std::string_view, 16>;

constexpr Picture kArrowPicture = {
    "................", ".#..............", ".##.............", ".#o#............",
    ".#oo#...........", ".#ooo#..........", ".#oooo#.........", ".#ooooo#........",
    ".#oooooo#.......", ".#ooooooo#......", ".#oooo#####.....", ".#oo#o#.........",
    ".#o#.#o#........", ".##..#o#........", ".......#o#......", "........#.......",
};

constexpr Picture kCrossHairPicture = {
    ".......#........", ".......x........", ".......x........", ".......x........",
    ".....#xxx#......", "....x..x..x.....", "....x..x..x.....", "#xxxxxxxxxxxxxx#",
    "....x..x..x.....", "....x..x..x.....", ".....#xxx#......", ".......x........",
    ".......x........", ".......x........", ".......#........", "................",
};

constexpr Picture kSquarePicture = {
    "................", "................", "................", "...#########....",
    "...#ooooooo#....", "...#o#####o#....", "...#o#...#o#....", "...#o#...#o#....",
    "...#o#...#o#....", "...#o#####o#....", "...#ooooooo#....", "...#########....",
    "................", "................", "................", "................",
};

// Starts each row as fully transparent (screen 0xFFFF, cursor 0) and changes only the marked bits,
// column 0 being bit 15. A row starting ".#o#" and otherwise transparent gives screen 0x8FFF and
// cursor 0x2000.
PointerShape make_shape(const Picture& picture, int hot_x, int hot_y) {
  PointerShape shape;
  shape.hot_x = hot_x;
  shape.hot_y = hot_y;
  for (std::size_t row = 0; row < 16; ++row) {
    std::uint16_t screen = 0xFFFF;
    std::uint16_t cursor = 0;
    for (std::size_t col = 0; col < 16; ++col) {
      const auto bit = static_cast<std::uint16_t>(0x8000u >> col);
      const char c = picture[row][col];
      if (c == '#' || c == 'o') screen = static_cast<std::uint16_t>(screen & ~bit);
      if (c == 'o' || c == 'x') cursor = static_cast<std::uint16_t>(cursor | bit);
    }
    shape.screen_mask[row] = screen;
    shape.cursor_mask[row] = cursor;
  }
  return shape;
}

// Turns -1 into the arrow as well, so show_pointer has to test for its "keep" value before calling
// this.
int normalised_shape(int shape) { return shape < 0 || shape > 2 ? kPointerArrow : shape; }

}  // namespace

const PointerShape& pointer_shape(int shape) {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid.
  static const std::array<PointerShape, 3> shapes = {make_shape(kArrowPicture, 1, 1),
                                                     make_shape(kCrossHairPicture, 7, 7),
                                                     make_shape(kSquarePicture, 7, 7)};
  return shapes[static_cast<std::size_t>(normalised_shape(shape))];
}

void Mouse::initialise() {
  if (!device_present_) return;
  present_ = true;
  min_x_ = 0;
  max_x_ = 639;
  min_y_ = 0;
  max_y_ = 349;
  // With a limit row of 0 no y lies above it, so the chosen shape applies on the whole screen
  // until set_limits is called.
  limit_row_y_ = 0;
  x_ = 320;
  y_ = 175;
  chosen_shape_ = kPointerArrow;
  left_pressed_ = false;
  right_pressed_ = false;
  update_shape();
  visible_ = true;
}

void Mouse::shut_down() {
  visible_ = false;
  present_ = false;
  left_pressed_ = false;
  right_pressed_ = false;
}

// Visibility is a plain flag, not a nesting count: one show_pointer undoes any number of hides.
void Mouse::hide_pointer() {
  if (present_) visible_ = false;
}

void Mouse::show_pointer(int shape) {
  if (!present_) return;
  if (shape != -1) chosen_shape_ = normalised_shape(shape);
  update_shape();
  visible_ = true;
}

void Mouse::set_limits(int limit_row_y, int max_y, int min_x, int max_x) {
  if (!present_) return;
  limit_row_y_ = limit_row_y;
  min_y_ = limit_row_y >= 32 ? 14 : 8;
  // Raising max_y to at least min_y_ keeps the range valid for std::clamp: a limit row of 20 with
  // max_y 5 gives the single row 8.
  max_y_ = std::clamp(max_y, min_y_, 349);
  // The two x limits may come in either order.
  min_x_ = std::clamp(std::min(min_x, max_x), 0, 639);
  max_x_ = std::clamp(std::max(min_x, max_x), 0, 639);
  clamp_position();
  update_shape();
}

void Mouse::set_position(int x, int y) {
  if (!present_) return;
  x_ = x;
  y_ = y;
  clamp_position();
  update_shape();
}

// The flag holds at most one press, so two left presses before a read give one true. It is cleared
// even when the mouse is absent.
bool Mouse::left_press_happened() {
  const bool happened = present_ && left_pressed_;
  left_pressed_ = false;
  return happened;
}

bool Mouse::right_press_happened() {
  const bool happened = present_ && right_pressed_;
  right_pressed_ = false;
  return happened;
}

void Mouse::handle_event(const InputEvent& event) {
  if (!present_) return;
  const bool press = event.kind == InputKind::LeftPress || event.kind == InputKind::RightPress;
  if (!press && event.kind != InputKind::MouseMove && event.kind != InputKind::LeftRelease) {
    return;
  }
  x_ = event.x;
  y_ = event.y;
  clamp_position();
  update_shape();
  if (press) {
    event_kind_ = event.kind;
    // Taken after clamping, so a press outside the limits is recorded at their edge. Both buttons
    // share this position: after a left and then a right press it is the right one's, even while
    // the left flag is still waiting.
    event_x_ = x_;
    event_y_ = y_;
    (event.kind == InputKind::LeftPress ? left_pressed_ : right_pressed_) = true;
  }
}

PointerView Mouse::pointer_view() const {
  return PointerView{present_ && visible_, x_, y_, shape_in_use_};
}

void Mouse::clamp_position() {
  x_ = std::clamp(x_, min_x_, max_x_);
  y_ = std::clamp(y_, min_y_, max_y_);
}

// The limit row itself belongs to the plot area: with a limit of 28, y 27 shows the arrow and y 28
// the chosen shape.
void Mouse::update_shape() { shape_in_use_ = y_ < limit_row_y_ ? kPointerArrow : chosen_shape_; }

}  // namespace qvr::platform
