/*
 * Turns keys and clicks into positions of two vertical cursors and hands the interval between them
 * to the zoom stack. Positions are stored as x values, but a move goes through whole pixel
 * columns, so one key press covers more time in a wide window than in a narrow one. Drawing is a
 * toggle tracked by view_.drawn_cursors, so a move takes the lines away while the state still
 * holds their values and only then changes them. Opening a zoom level ends the cursor display and
 * redraws the plot through the callback.
 */
#include "main/plots/trend_cursors.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/key_codes.h"

namespace qvr::plots {

namespace {

namespace keys = platform::keys;
using display::ZoomBox;

constexpr int kCursorNameColumn = 64;
// The padded name takes six characters and "Speed: " seven, so the digit stands at column 64 + 13
// = 77, where a speed change can overwrite it alone.
constexpr int kSpeedDigitColumn = kCursorNameColumn + 13;
constexpr double kShortestZoom = 500;  // hundredths
constexpr int kCursorSeparation = 5;   // pixels

}  // namespace

int TrendCursors::pixel_of(double x) const {
  // The window's width is the divisor and must not be zero. With a box 400 pixels wide and a
  // window 8000 wide, a value 2010 from the left edge gives 100.5 and is rounded to column 101 of
  // the box.
  const double span = view_.window().width();
  return trend_box().left +
         static_cast<int>(std::lround((x - view_.window().x_left) * trend_box_width() / span));
}
// Inverse of pixel_of for whole columns: the result rounds back to the column it came from, so
// repeated moves do not drift.
double TrendCursors::x_at_relative(int relative) const {
  return view_.window().x_left +
         static_cast<double>(relative) * view_.window().width() / trend_box_width();
}

void TrendCursors::put_cursors() {
  view_.screen.put_vertical_cursor(pixel_of(view_.state.left_x));
  view_.screen.put_vertical_cursor(pixel_of(view_.state.right_x));
  // The flag flips because a second drawing at the same values removes the lines. Callers must not
  // change a cursor value between the two and expect the old line to go.
  view_.drawn_cursors = !view_.drawn_cursors;
}

void TrendCursors::print_cursor_row() {
  view_.screen.blank(kTrendAxisRow, 1, 80);
  view_.screen.print(kTrendAxisRow, kTrendAxisColumn,
                     interval_text(view_.state.left_x, view_.state.right_x, view_.state.date0),
                     view_.colours().highlight);
  view_.screen.print(kTrendAxisRow, kCursorNameColumn,
                     std::string(view_.state.left_active ? "LEFT  " : "RIGHT ") + "Speed: ",
                     view_.colours().highlight);
  view_.screen.print(kTrendAxisRow, kSpeedDigitColumn,
                     std::string(1, static_cast<char>('0' + view_.state.speed)),
                     view_.colours().highlight);
}

void TrendCursors::clamp_into_window(double& x) const {
  x = std::clamp(x, view_.window().x_left, view_.window().x_right);
}

void TrendCursors::show_cursors() {
  const ZoomBox& w = view_.window();
  // The remembered box may reach past this window, since zoom_in widens short intervals, hence the
  // clamping. It is used once and then forgotten.
  if (const auto deeper = view_.state.zoom.remembered_deeper()) {
    view_.state.left_x = deeper->x_left;
    view_.state.right_x = deeper->x_right;
    clamp_into_window(view_.state.left_x);
    clamp_into_window(view_.state.right_x);
    view_.state.zoom.forget_from(view_.state.zoom.level() + 1);
  } else {
    // In a window from 0 to 8000 the cursors start at 2000 and 6000.
    view_.state.left_x = w.x_left + w.width() / 4;
    view_.state.right_x = w.x_right - w.width() / 4;
  }
  view_.state.speed = 3;
  view_.state.left_active = true;
  view_.state.cursors_shown = true;
  put_cursors();
  print_cursor_row();
}

void TrendCursors::hide_cursors() {
  // Without this check, lines that are not on the screen would be drawn instead of removed.
  if (view_.drawn_cursors) put_cursors();
  view_.state.cursors_shown = false;
  view_.screen.blank(kTrendAxisRow, kCursorNameColumn, 15);
  view_.screen.blank(kTrendAxisRow, 1, 80);
  view_.print_axis_row();
}

void TrendCursors::zoom_in() {
  if (view_.state.zoom.level() >= display::ZoomStack::kDeepestLevel) return;
  double a = std::min(view_.state.left_x, view_.state.right_x);
  double b = std::max(view_.state.left_x, view_.state.right_x);
  // Cursors at 1000 and 1200 are only 200 apart, so the interval grows around its centre 1100 to
  // 850..1350.
  if (b - a < kShortestZoom) {
    const double centre = (a + b) / 2;
    a = centre - kShortestZoom / 2;
    b = centre + kShortestZoom / 2;
  }
  // Taken before the new level is added; its y range is carried over, so only the x range changes.
  const ZoomBox below = view_.window();
  view_.state.zoom.zoom_in(ZoomBox{a, below.y_bottom, b, below.y_top});
  if (view_.drawn_cursors) put_cursors();
  view_.state.cursors_shown = false;
  view_.screen.blank(kTrendAxisRow, kCursorNameColumn, 15);
  draw_plot_();
}

// Moves the active cursor to a relative pixel column within the separation limits.
void TrendCursors::move_active_to(int relative) {
  const int left = relative_of(view_.state.left_x);
  const int right = relative_of(view_.state.right_x);
  // The old lines must go before left_x or right_x changes, because they are found again from
  // those values.
  if (view_.drawn_cursors) put_cursors();
  if (view_.state.left_active) {
    // With the right cursor at column 100 the left one stops at 95. The inner max keeps the upper
    // limit from falling below 0, which std::clamp does not allow.
    const int moved = std::clamp(relative, 0, std::max(right - kCursorSeparation, 0));
    view_.state.left_x = x_at_relative(moved);
  } else {
    const int moved = std::clamp(relative, std::min(left + kCursorSeparation, trend_box_width()),
                                 trend_box_width());
    view_.state.right_x = x_at_relative(moved);
  }
  put_cursors();
  print_cursor_row();
}

bool TrendCursors::cursor_key(int key) {
  if (!view_.state.cursors_shown) return false;
  // Speed 1 moves by 1 pixel, the starting speed 3 by 7 and speed 9 by 25.
  const int step = 3 * view_.state.speed - 2;
  if (key == keys::kLeft || key == keys::kRight) {
    const int sign = key == keys::kLeft ? -1 : 1;
    const int from =
        relative_of(view_.state.left_active ? view_.state.left_x : view_.state.right_x);
    move_active_to(from + sign * step);
    return true;
  }
  if (key == keys::kSpace) {
    view_.state.left_active = !view_.state.left_active;
    view_.screen.print(kTrendAxisRow, kCursorNameColumn,
                       view_.state.left_active ? "LEFT  " : "RIGHT ", view_.colours().highlight);
    return true;
  }
  if (key >= '1' && key <= '9') {
    view_.state.speed = key - '0';
    view_.screen.print(kTrendAxisRow, kSpeedDigitColumn, std::string(1, static_cast<char>(key)),
                       view_.colours().highlight);
    return true;
  }
  return false;
}

// A left click in the plot: moves the active cursor, or starts and ends a rubber view_.band.
void TrendCursors::click_in_plot(platform::PixelPoint at) {
  if (view_.band.active()) {
    view_.band.stretch_to(at);
    const auto rect = view_.band.finish();
    // A band without width leaves the cursors and the zoom level as they were.
    if (!rect || rect->right - rect->left < 1) return;
    view_.state.left_x = x_at_relative(rect->left - trend_box().left);
    view_.state.right_x = x_at_relative(rect->right - trend_box().left);
    view_.state.left_active = true;
    view_.state.speed = 3;
    view_.state.cursors_shown = true;
    // The new values have no lines on the screen yet, so zoom_in must not try to remove any and
    // put_cursors must draw them.
    view_.drawn_cursors = false;
    if (view_.state.zoom.level() < display::ZoomStack::kDeepestLevel) {
      zoom_in();
    } else {
      put_cursors();
      print_cursor_row();
    }
    return;
  }
  if (view_.state.cursors_shown) {
    move_active_to(at.x - trend_box().left);
    return;
  }
  view_.band.start(at);
}

}  // namespace qvr::plots
