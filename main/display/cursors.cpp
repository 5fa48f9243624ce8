/*
 * Turns keys, clicks and pointer motion into cursor positions and zoom steps on the event plot.
 * The cursors are kept as plot values in values_ and become pixels through mapping() when drawn or
 * moved; the pure functions work on those pixels, and set_from_pixels() carries the result back to
 * screen and values. Putting a cursor a second time at the same place removes it, so drawing must
 * stay paired. A rubber band, a picked-up cursor, shown cursors and a zoomed view are separate
 * states, which escape() undoes in that order.
 */
#include "main/display/cursors.h"

#include <algorithm>
#include <cmath>

#include "platform/key_codes.h"

namespace qvr::display {

namespace {

namespace keys = platform::keys;
using platform::PixelPoint;
using platform::PixelRect;

constexpr int kScaleLineBlanks = 74;
constexpr int kReadoutColumn = 4;
constexpr int kSpeedDigitColumn = 76;
// "eXit" on the button bar.
constexpr int kExitColumn1 = 64;
constexpr int kExitColumn2 = 69;

// Infinite and NaN values give 0, and the clamp keeps the rest within an int, so that a value far
// outside the view cannot overflow the cast.
int round_to_int(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::lround(std::clamp(v, -1e9, 1e9)));
}

int position(const CursorPixels& p, int index) {
  switch (index) {
    case kUpper:
      return p.upper;
    case kRight:
      return p.right;
    case kLower:
      return p.lower;
    default:
      return p.left;
  }
}

bool horizontal(int index) { return index == kUpper || index == kLower; }

// Each cursor has its own bit, so one mask can hold several picked-up cursors.
GrabMask bit(int index) { return GrabMask{1} << static_cast<unsigned>(index); }

}  // namespace

// ---------------------------------------------------------------- mapping

int PlotMapping::x_pixel(double ticks) const {
  const double w = view.width();
  // A view without width has no scale; 0 avoids the division.
  if (w == 0) return 0;
  // In a view from 0 to 61440 ticks, 15360 lands at a quarter of last_x(). Values outside the view
  // give pixels outside the plot, as nothing is limited here.
  return round_to_int((ticks - view.x_left) / w * last_x());
}

int PlotMapping::y_pixel(double units) const {
  const double h = view.height();
  if (h == 0) return 0;
  // Pixels count downward and units upward, hence the subtraction from y_top: the top value gives
  // 0 and the bottom value last_y().
  return round_to_int((view.y_top - units) / h * last_y());
}

double PlotMapping::x_value(int relative_x) const {
  // Gives the value at a whole pixel, so a value taken to a pixel and back may come out slightly
  // changed.
  return view.x_left + static_cast<double>(relative_x) / last_x() * view.width();
}

double PlotMapping::y_value(int relative_y) const {
  return view.y_top - static_cast<double>(relative_y) / last_y() * view.height();
}

// ---------------------------------------------------------------- pure rules

std::optional<CursorPixels> move_by_key(const CursorPixels& pixels, int selected, int key, int step,
                                        const PlotMapping& mapping) {
  // Works on a copy and returns nothing when the key does not fit the selected cursor's direction.
  // A step that is too long is cut at the limit, not refused: from 3, a step of 8 to the left ends
  // at 1.
  CursorPixels p = pixels;
  const int s = kCursorSeparation;
  switch (key) {
    case keys::kUp:
      if (selected == kUpper) {
        p.upper = std::max(p.upper - step, 1);
      } else if (selected == kLower) {
        // The partner is the limit on the inner side, so the two cursors of a pair cannot cross
        // and upper stays above lower.
        p.lower = std::max(p.lower - step, p.upper + s);
      } else {
        return std::nullopt;
      }
      break;
    case keys::kDown:
      if (selected == kUpper) {
        p.upper = std::min(p.upper + step, p.lower - s);
      } else if (selected == kLower) {
        // Stops one pixel inside the plot's last row, as the upper cursor stops at 1.
        p.lower = std::min(p.lower + step, mapping.last_y() - 1);
      } else {
        return std::nullopt;
      }
      break;
    case keys::kLeft:
      if (selected == kLeft) {
        p.left = std::max(p.left - step, 1);
      } else if (selected == kRight) {
        p.right = std::max(p.right - step, p.left + s);
      } else {
        return std::nullopt;
      }
      break;
    case keys::kRight:
      if (selected == kLeft) {
        p.left = std::min(p.left + step, p.right - s);
      } else if (selected == kRight) {
        p.right = std::min(p.right + step, mapping.last_x() - 1);
      } else {
        return std::nullopt;
      }
      break;
    default:
      return std::nullopt;
  }
  return p;
}

GrabMask cursors_near(const CursorPixels& pixels, PixelPoint relative_click) {
  GrabMask mask = 0;
  for (int i = 0; i < kCursorCount; ++i) {
    // Just the distance across the line counts, so a cursor can be picked up anywhere along its
    // length. A click near a crossing takes both cursors.
    const int along = horizontal(i) ? relative_click.y : relative_click.x;
    if (std::abs(along - position(pixels, i)) <= kPickUpDistance) mask |= bit(i);
  }
  return mask;
}

namespace {

// Places the picked-up one(s) of a pair (low = upper or left, high = lower or right) at `at`,
// keeping both inside 1..last and `kCursorSeparation` apart; an unpicked partner stays put.
void drop_pair(int& low, int& high, bool low_grabbed, bool high_grabbed, int at, int last) {
  const int s = kCursorSeparation;
  if (low_grabbed) low = at;
  if (high_grabbed) high = at;
  // A picked-up cursor yields to its partner. When both are picked up, high stays at the click and
  // low goes one separation before it.
  if (low_grabbed) low = std::min(low, high - s);
  if (high_grabbed) high = std::max(high, low + s);
  // Pushing low back inside may bring it too close, so high moves on as well. With a separation of
  // 10 and both dropped at 5, low comes to -5 and is set to 1, and high goes from 5 to 11.
  if (low < 1) {
    low = 1;
    high = std::max(high, low + s);
  }
  if (high > last) {
    high = last;
    low = std::min(low, high - s);
  }
}

}  // namespace

CursorPixels drop_at(const CursorPixels& pixels, GrabMask grabbed, PixelPoint relative_click,
                     const PlotMapping& mapping) {
  CursorPixels p = pixels;
  // The click is taken inside the box first, so a cursor dropped over the edge (or beyond it,
  // where the pointer may go) stays visible and on the view.
  const int max_x = mapping.last_x() - 1;
  const int max_y = mapping.last_y() - 1;
  const int x = std::clamp(relative_click.x, 1, max_x);
  const int y = std::clamp(relative_click.y, 1, max_y);
  // The pairs are independent: the row of the click moves upper and lower, its column left and
  // right.
  drop_pair(p.upper, p.lower, (grabbed & bit(kUpper)) != 0, (grabbed & bit(kLower)) != 0, y, max_y);
  drop_pair(p.left, p.right, (grabbed & bit(kLeft)) != 0, (grabbed & bit(kRight)) != 0, x, max_x);
  return p;
}

// ---------------------------------------------------------------- controller

CursorsAndZoom::CursorsAndZoom(output::GraphicsScreen& screen, EventViewHooks hooks)
    : screen_(screen),
      hooks_(std::move(hooks)),
      band_(screen.painter(),
            PixelRect{output::kEventPlotArea.left + 1, output::kEventPlotArea.top + 1,
                      output::kEventPlotArea.right - 1, output::kEventPlotArea.bottom - 1},
            screen.colours().cursor) {}

CursorPixels CursorsAndZoom::pixels() const {
  const PlotMapping m = mapping();
  return CursorPixels{m.y_pixel(values_.upper), m.x_pixel(values_.right), m.y_pixel(values_.lower),
                      m.x_pixel(values_.left)};
}

// Just stores them; the next readout uses them.
void CursorsAndZoom::set_units(std::string_view units, double current_ratio) {
  units_ = std::string(units);
  current_ratio_ = current_ratio;
}

// Forgets the state without removing cursors from the screen, so it belongs with a fresh plot. The
// zoom levels are cleared too, and the whole view's box must be set again before cursors are
// shown.
void CursorsAndZoom::reset() {
  zoom_.clear();
  shown_ = false;
  grabbed_ = 0;
  band_.abandon();
}

void CursorsAndZoom::set_pointer(int shape) { screen_.console().mouse().show_pointer(shape); }

void CursorsAndZoom::put_cursor(int index, const CursorPixels& p) {
  const PixelRect& area = output::kEventPlotArea;
  if (horizontal(index)) {
    screen_.put_horizontal_cursor(area.top + position(p, index));
  } else {
    screen_.put_vertical_cursor(area.left + position(p, index));
  }
}

void CursorsAndZoom::draw_all() {
  // The pixels are worked out afresh, so removing cursors needs the same values_ and view as when
  // they were drawn.
  const CursorPixels p = pixels();
  for (int i = 0; i < kCursorCount; ++i) put_cursor(i, p);
}

void CursorsAndZoom::set_from_pixels(const CursorPixels& after, const CursorPixels& before) {
  const PlotMapping m = mapping();
  for (int i = 0; i < kCursorCount; ++i) {
    // An unmoved cursor keeps its exact value, which would otherwise be rounded to its pixel.
    if (position(after, i) == position(before, i)) continue;
    // The first call removes the cursor from its old place, the second draws it at the new one.
    put_cursor(i, before);
    put_cursor(i, after);
    switch (i) {
      case kUpper:
        values_.upper = m.y_value(after.upper);
        break;
      case kLower:
        values_.lower = m.y_value(after.lower);
        break;
      case kLeft:
        values_.left = m.x_value(after.left);
        break;
      default:
        values_.right = m.x_value(after.right);
        break;
    }
  }
}

void CursorsAndZoom::print_selected_name() {
  screen_.print(kReadoutRow, kCursorNameColumn, kCursorNames[static_cast<std::size_t>(selected_)],
                screen_.colours().highlight);
}

void CursorsAndZoom::print_speed() {
  // Column 76 is right behind "Speed:", so the blank and the digit fall where the full readout
  // puts them.
  screen_.print(kReadoutRow, kSpeedDigitColumn, " " + std::to_string(speed_),
                screen_.colours().text);
}

void CursorsAndZoom::print_readout() {
  display::print_readout(
      screen_, readout_texts({values_.left, values_.right, values_.upper, values_.lower}, units_,
                             speed_, current_ratio_));
}

void CursorsAndZoom::show_cursors() {
  // A remembered deeper box puts the cursors on its edges, so zooming in again leads back to the
  // same view.
  if (const auto deeper = zoom_.remembered_deeper()) {
    values_ = CursorValues{deeper->y_top, deeper->y_bottom, deeper->x_left, deeper->x_right};
    zoom_.forget_from(zoom_.level() + 2);
  } else {
    const ZoomBox& v = zoom_.current();
    const double w = v.width();
    const double h = v.height();
    // Otherwise each cursor starts a quarter of the view in from its edge: a view from -200 to 200
    // puts them at -100 and 100.
    values_ =
        CursorValues{v.y_top - h / 4, v.y_bottom + h / 4, v.x_left + w / 4, v.x_right - w / 4};
  }
  draw_all();
  print_readout();
  print_selected_name();
  shown_ = true;
  set_pointer(platform::kPointerSquare);
}

void CursorsAndZoom::zoom_in() {
  // The box takes left, bottom, right, top, another order than CursorValues has.
  zoom_.zoom_in(ZoomBox{values_.left, values_.lower, values_.right, values_.upper});
  // The cursors are not removed one by one, as the redraw replaces the plot. The flag is cleared
  // first so that the hook finds the new state.
  shown_ = false;
  if (hooks_.redraw_view) hooks_.redraw_view();
  set_pointer(platform::kPointerArrow);
}

void CursorsAndZoom::zoom_out_one() {
  zoom_.zoom_out();
  const ZoomBox& v = zoom_.current();
  // Holds the outer view's edges until show_cursors() sets new positions.
  values_ = CursorValues{v.y_top, v.y_bottom, v.x_left, v.x_right};
  shown_ = false;
  if (hooks_.redraw_view) hooks_.redraw_view();
  set_pointer(platform::kPointerArrow);
}

void CursorsAndZoom::hide_cursors() {
  // A second drawing removes the cursors. It comes before anything changes the values or the view.
  draw_all();
  shown_ = false;
  // The readout took the scale line's place, so the row is emptied before the hook prints that
  // line again.
  screen_.blank(kReadoutRow, kReadoutColumn, kScaleLineBlanks);
  if (hooks_.reprint_scale_line) hooks_.reprint_scale_line();
}

void CursorsAndZoom::show_or_zoom_in() {
  if (picked_up() || band_.active()) return;
  // Speed and selection start afresh with each accepted call. Below the deepest level the first
  // call shows the cursors and the next zooms to the box between them.
  speed_ = kDefaultSpeed;
  selected_ = kUpper;
  if (zoom_.level() < ZoomStack::kDeepestLevel && !shown_) {
    show_cursors();
  } else {
    zoom_in();
  }
}

// Undoes one stage per call; false tells the caller that nothing was left to undo here.
bool CursorsAndZoom::escape() {
  if (band_.active()) {
    band_.cancel();
    return true;
  }
  if (picked_up()) {
    // Nothing has to be moved back, because a picked-up cursor stays drawn at its old place until
    // it is dropped.
    grabbed_ = 0;
    set_pointer(platform::kPointerArrow);
    return true;
  }
  if (shown_) {
    hide_cursors();
    set_pointer(platform::kPointerArrow);
    return true;
  }
  if (zoom_.level() > 0) {
    zoom_out_one();
    return true;
  }
  return false;
}

bool CursorsAndZoom::exit_zoom() {
  if (zoom_.level() == 0) return false;
  band_.cancel();
  grabbed_ = 0;
  shown_ = false;  // the redraw below clears the plot and the readout row
  // Going to level 1 first lets the single step out end at the whole view, with one redraw from
  // whatever depth.
  zoom_.go_to(1);
  zoom_out_one();
  return true;
}

bool CursorsAndZoom::handle_key(int key) {
  if (!shown_) return false;
  // Digits come before the check for a picked-up cursor, so the speed can be changed while one is
  // held; the other keys are then passed back.
  if (key >= '1' && key <= '9') {
    speed_ = key - '0';
    print_speed();
    return true;
  }
  if (picked_up()) return false;
  if (key == keys::kSpace) {
    selected_ = (selected_ + 1) % kCursorCount;
    print_selected_name();
    return true;
  }
  if (key != keys::kUp && key != keys::kDown && key != keys::kLeft && key != keys::kRight)
    return false;
  const CursorPixels before = pixels();
  // A key that does not fit the selected cursor moves nothing, but still counts as handled.
  if (const auto after = move_by_key(before, selected_, key, step_pixels(), mapping())) {
    set_from_pixels(*after, before);
    print_readout();
  }
  return true;
}

bool CursorsAndZoom::handle_click(PixelPoint click, bool waveform_shown) {
  const PixelRect& area = output::kEventPlotArea;
  const bool in_plot = area.contains(click.x, click.y);
  // The pure functions and the mapping count from the plot's corner, while the band works in
  // screen pixels.
  const PixelPoint relative{click.x - area.left, click.y - area.top};

  if (band_.active()) {
    if (in_plot) {
      band_.stretch_to(click);
      const auto rect = band_.finish();
      // Without a usable rectangle the click is used up and the view stays.
      if (!rect) return true;
      const PlotMapping m = mapping();
      // The band's edges become cursor values, so that zoom_in() serves both ways of choosing a
      // box.
      values_ = CursorValues{m.y_value(rect->top - area.top), m.y_value(rect->bottom - area.top),
                             m.x_value(rect->left - area.left), m.x_value(rect->right - area.left)};
      shown_ = true;
      zoom_in();
      return true;
    }
    // Text rows and columns count from 1. Outside the plot just "eXit" ends the band; other clicks
    // are swallowed and it goes on.
    const int row = click.y / platform::kCellHeight + 1;
    const int column = click.x / platform::kCellWidth + 1;
    if (row == output::kButtonBarRow && column >= kExitColumn1 && column <= kExitColumn2)
      band_.cancel();
    return true;
  }

  if (picked_up()) {
    // Clicks above the plot are left to the caller, with the cursor still held. Beyond the other
    // edges drop_at() brings the position back inside.
    if (click.y < area.top) return false;
    const CursorPixels before = pixels();
    set_from_pixels(drop_at(before, grabbed_, relative, mapping()), before);
    grabbed_ = 0;
    print_readout();
    set_pointer(platform::kPointerSquare);
    return true;
  }

  if (!in_plot) return false;
  if (shown_) {
    // With cursors shown, a click that meets none of them is still used up, so no band starts
    // among them.
    grabbed_ = cursors_near(pixels(), relative);
    if (grabbed_ != 0) set_pointer(platform::kPointerCrossHair);
    return true;
  }
  if (waveform_shown) {
    band_.start(click);
    return true;
  }
  return false;
}

// Keeps the band's free corner at the pointer between the two clicks; without an active band it
// does nothing.
void CursorsAndZoom::follow_pointer() {
  if (!band_.active()) return;
  const platform::Mouse& mouse = screen_.console().mouse();
  band_.stretch_to(PixelPoint{mouse.motion_x(), mouse.motion_y()});
}

}  // namespace qvr::display
