/*
 * Draws points, lines, boxes, text and images by working out screen pixels and handing them to
 * adapter_. Shapes and images first go through map_point, which applies the window, viewport and
 * origin held in state_; text is placed by cell or pixel and bypasses it. Lines and box outlines
 * meet in draw_segment, which does the clipping and the dash pattern. The pen, pen_drawn and
 * style_phase live in state_ between calls, so a move_to followed by several line_to calls forms
 * one chain. The pen is stored in logical coordinates, so changing the window or viewport shifts
 * where the next line_to starts.
 */
#include "platform/painter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qvr::platform {
namespace {

using i64 = std::int64_t;

// Within this range segments are walked exactly in 64-bit integers; beyond it they are first
// cut to the viewport in floating point, so that no size of argument can overflow or take
// long to draw.
constexpr double kExactLimit = 1 << 20;
// Far-off positions reported by to_pixel are held to this range so that they fit in an int.
constexpr double kFarLimit = 1 << 30;

// Integer division truncates toward zero, so negative inexact quotients need one less: -7 / 2
// gives -3 and the floor is -4.
i64 floor_div(i64 a, i64 b) {  // b > 0
  i64 q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

// The mirror case: 7 / 2 gives 3 and is raised to 4, while -7 / 2 already gives the ceiling, -3.
i64 ceil_div(i64 a, i64 b) {  // b > 0
  i64 q = a / b;
  if ((a % b) != 0 && a > 0) ++q;
  return q;
}

int clamp_to_int(double v) {
  // Not-a-number has no place in std::clamp or llround, so it becomes a far-off position. Halves
  // round away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (std::isnan(v)) return static_cast<int>(kFarLimit);
  return static_cast<int>(std::llround(std::clamp(v, -kFarLimit, kFarLimit)));
}

bool finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// Liang-Barsky: the parameter range [t0, t1] of a + t (b - a) inside the rectangle, or false.
bool clip_parameters(double ax, double ay, double bx, double by, double left, double top,
                     double right, double bottom, double& t0, double& t1) {
  t0 = 0.0;
  t1 = 1.0;
  const double dx = bx - ax;
  const double dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - left, right - ax, ay - top, bottom - ay};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so it is either outside for its whole length or not
    // limited by the edge at all.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the segment enters across this edge, a positive one that it leaves. From
    // x = -10 to 10 with left = 0, p is -20 and q is -10, so t0 becomes 0.5.
    if (p[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- Image

int Image::colour(int x, int y) const {
  // Outside positions read as 0, which the caller cannot tell from a stored colour 0.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return colours_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                  static_cast<std::size_t>(x)];
}

void Image::set_colour(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  colours_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(colour & 0x0F);
}

// Each row is padded to whole bytes in each plane, so a width of 10 takes 2 bytes per plane and
// row. An empty image still counts the fixed 4 bytes.
std::size_t Image::stored_bytes(int width, int height) {
  if (width <= 0 || height <= 0) return 4;
  return 4 + static_cast<std::size_t>(height) * kPlaneCount *
                 ((static_cast<std::size_t>(width) + 7) / 8);
}

// ---------------------------------------------------------------- state and mapping

Status Painter::set_viewport(PixelRect area, ViewportOrigin origin, std::optional<int> fill,
                             std::optional<int> border) {
  if (area.left > area.right) std::swap(area.left, area.right);
  if (area.top > area.bottom) std::swap(area.top, area.bottom);
  PixelRect cut{std::max(area.left, 0), std::max(area.top, 0),
                std::min(area.right, kScreenWidth - 1), std::min(area.bottom, kScreenHeight - 1)};
  // Tested before state_ is touched, so a failed call leaves the old viewport and origin in force.
  // The stored viewport is already cut to the screen, which lets the drawing loops clip against it
  // alone.
  if (cut.left > cut.right || cut.top > cut.bottom) {
    return make_error("viewport lies outside the screen");
  }
  state_.viewport = cut;
  state_.origin = origin;
  if (fill) {
    for (int y = cut.top; y <= cut.bottom; ++y) adapter_.write_row(y, cut.left, cut.right, *fill);
  }
  if (border) {
    const int c = *border;
    // The frame lies one pixel outside the viewport. The two rows include the corners, so the loop
    // below needs only the sides.
    adapter_.write_row(cut.top - 1, cut.left - 1, cut.right + 1, c);
    adapter_.write_row(cut.bottom + 1, cut.left - 1, cut.right + 1, c);
    for (int y = cut.top; y <= cut.bottom; ++y) {
      adapter_.write_pixel(cut.left - 1, y, c);
      adapter_.write_pixel(cut.right + 1, y, c);
    }
  }
  return Status::success();
}

void Painter::reset_viewport() {
  // The window, the pen and the dash phase are left as they were.
  state_.viewport = PixelRect{};
  state_.origin = ViewportOrigin::Screen;
}

Status Painter::set_window(const Window& window) {
  if (!finite(window.x1, window.y1) || !finite(window.x2, window.y2)) {
    return make_error("window corners must be numbers");
  }
  // Equal corners would make map_point divide by zero. Swapped corners are fine, since it sorts
  // them and takes the direction of y from the axis alone.
  if (window.x1 == window.x2 || window.y1 == window.y2) {
    return make_error("window has no width or no height");
  }
  state_.window = window;
  return Status::success();
}

// Pixel position of a logical point, unrounded.
static void map_point(const PainterState& s, Point p, double& px, double& py) {
  const PixelRect& vp = s.viewport;
  // Without a window, logical coordinates are pixels already, counted from the screen's or the
  // viewport's corner.
  if (!s.window) {
    px = p.x;
    py = p.y;
    if (s.origin == ViewportOrigin::Viewport) {
      px += vp.left;
      py += vp.top;
    }
    return;
  }
  const Window& w = *s.window;
  const double x_min = std::min(w.x1, w.x2);
  const double x_max = std::max(w.x1, w.x2);
  const double y_min = std::min(w.y1, w.y2);
  const double y_max = std::max(w.y1, w.y2);
  // Scaling by width - 1 puts both window edges on the centres of the outermost pixels. With x
  // from 0 to 10, left 100 and a width of 101, x = 5 lands on 100 + 0.5 * 100 = 150.
  const double fx = (p.x - x_min) / (x_max - x_min) * (vp.width() - 1);
  const double fy = (p.y - y_min) / (y_max - y_min) * (vp.height() - 1);
  px = vp.left + fx;
  py = w.axis == WindowAxis::YUp ? vp.bottom - fy : vp.top + fy;
}

PixelPoint Painter::to_pixel(Point p) const {
  double px = 0;
  double py = 0;
  map_point(state_, p, px, py);
  return PixelPoint{clamp_to_int(px), clamp_to_int(py)};
}

// The inverse of map_point. Pixels outside the viewport are accepted and extrapolate beyond the
// window.
Point Painter::to_world(PixelPoint pixel) const {
  const PixelRect& vp = state_.viewport;
  if (!state_.window) {
    if (state_.origin == ViewportOrigin::Viewport)
      return Point{pixel.x - vp.left, pixel.y - vp.top};
    return Point{pixel.x, pixel.y};
  }
  const Window& w = *state_.window;
  const double x_min = std::min(w.x1, w.x2);
  const double x_max = std::max(w.x1, w.x2);
  const double y_min = std::min(w.y1, w.y2);
  const double y_max = std::max(w.y1, w.y2);
  // A viewport one pixel wide has no extent to divide by, so its pixels map to the low edge of the
  // window.
  const double fx =
      vp.width() > 1 ? static_cast<double>(pixel.x - vp.left) / (vp.width() - 1) : 0.0;
  const double rows = w.axis == WindowAxis::YUp ? vp.bottom - pixel.y : pixel.y - vp.top;
  const double fy = vp.height() > 1 ? rows / (vp.height() - 1) : 0.0;
  return Point{x_min + fx * (x_max - x_min), y_min + fy * (y_max - y_min)};
}

// ---------------------------------------------------------------- pixels and lines

void Painter::plot(int x, int y, int colour, RasterOp op) {
  if (state_.viewport.contains(x, y)) adapter_.write_pixel(x, y, colour, op);
}

void Painter::pset(Point p, std::optional<int> colour) {
  double px = 0;
  double py = 0;
  map_point(state_, p, px, py);
  if (finite(px, py)) plot(clamp_to_int(px), clamp_to_int(py), resolve(colour), state_.draw_op);
  // The pen moves even when nothing could be plotted. Setting pen_drawn makes the next line_to
  // leave out its first pixel.
  state_.pen = p;
  state_.pen_drawn = true;
}

int Painter::point(Point p) const {
  double px = 0;
  double py = 0;
  map_point(state_, p, px, py);
  // -1 stands for "no pixel here" and covers both undefined positions and those outside the
  // viewport, even if they are on the screen.
  if (!finite(px, py)) return -1;
  const int x = clamp_to_int(px);
  const int y = clamp_to_int(py);
  return state_.viewport.contains(x, y) ? adapter_.pixel(x, y) : -1;
}

void Painter::move_to(Point p) {
  state_.pen = p;
  // The next line_to must draw its own start pixel. The dash phase is not reset here, so the
  // pattern carries on across the gap.
  state_.pen_drawn = false;
}

// Walks the pixels of a segment between two pixel positions (unrounded), consuming one bit of
// the style per pixel whether it is visible or not, and plots the visible ones whose bit is
// set. skip_first and skip_last leave out the end pixels shared with neighbouring segments.
void Painter::draw_segment(double ax, double ay, double bx, double by, int colour,
                           std::uint16_t style, bool skip_first, bool skip_last) {
  if (!finite(ax, ay) || !finite(bx, by)) return;
  const PixelRect& vp = state_.viewport;
  const bool far =
      std::max({std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by)}) > kExactLimit;
  if (far) {
    // Cut to a little more than the viewport, then walk the visible part exactly. The pattern
    // phase of the visible part is estimated from the cut; at these sizes that is invisible.
    const double span = std::max(std::fabs(bx - ax), std::fabs(by - ay));
    // Counts the pixels of the whole segment, seen or not, so that the next segment continues the
    // pattern as if all had been walked. From x = 0 to 2,000,000 that is 2,000,001 pixels; modulo
    // 16 this is 1, so a phase of 3 becomes 4. The fmod comes before the cast because the count
    // may not fit in 64 bits.
    const double total = span + 1 - (skip_first ? 1 : 0) - (skip_last ? 1 : 0);
    const int phase_in = state_.style_phase;
    const int phase_out =
        static_cast<int>((phase_in + static_cast<i64>(std::fmod(std::max(total, 0.0), 16.0))) & 15);
    double t0 = 0;
    double t1 = 1;
    if (clip_parameters(ax, ay, bx, by, vp.left - 2.0, vp.top - 2.0, vp.right + 2.0,
                        vp.bottom + 2.0, t0, t1)) {
      const double skipped = std::fmod(std::floor(t0 * span + 0.5), 16.0);
      state_.style_phase = static_cast<int>((phase_in + static_cast<i64>(skipped)) & 15);
      // A skip flag survives only if the cut left that end in place; otherwise the first or last
      // pixel walked is not the shared one.
      draw_segment(ax + t0 * (bx - ax), ay + t0 * (by - ay), ax + t1 * (bx - ax),
                   ay + t1 * (by - ay), colour, style, skip_first && t0 == 0.0,
                   skip_last && t1 == 1.0);
    }
    // Overwrites the phase stored by the inner call, which counted only the visible part.
    state_.style_phase = phase_out;
    return;
  }

  const i64 x0 = std::llround(ax);
  const i64 y0 = std::llround(ay);
  const i64 x1 = std::llround(bx);
  const i64 y1 = std::llround(by);
  const i64 dx = x1 - x0;
  const i64 dy = y1 - y0;
  // Steps one pixel at a time along the longer axis, so the line has no gaps; exact diagonals
  // count as x-major. From here on the code works in major and minor terms and turns back to x and
  // y only when plotting.
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const i64 n = x_major ? std::llabs(dx) : std::llabs(dy);  // pixels 0..n
  const i64 d = x_major ? std::llabs(dy) : std::llabs(dx);
  const i64 major0 = x_major ? x0 : y0;
  const i64 minor0 = x_major ? y0 : x0;
  const i64 major_step = (x_major ? dx : dy) < 0 ? -1 : 1;
  const i64 minor_step = (x_major ? dy : dx) < 0 ? -1 : 1;
  const i64 major_lo = x_major ? vp.left : vp.top;
  const i64 major_hi = x_major ? vp.right : vp.bottom;
  const i64 minor_lo = x_major ? vp.top : vp.left;
  const i64 minor_hi = x_major ? vp.bottom : vp.right;

  const i64 first = skip_first ? 1 : 0;
  const i64 last = skip_last ? n - 1 : n;
  const int phase_in = state_.style_phase;
  // Advanced before clipping, so hidden pixels use up pattern bits too. A segment from 0 to 10
  // with skip_first counts 10 pixels. One of zero length with skip_first counts none and draws
  // nothing.
  if (last >= first) state_.style_phase = static_cast<int>((phase_in + (last - first + 1)) & 15);
  if (last < first) return;

  // Pixel i lies at major0 + i * major_step, minor0 + minor_step * k(i) with
  // k(i) = floor((2 i d + n) / 2n), the nearest pixel to the ideal line.
  i64 i_lo = first;
  i64 i_hi = last;
  // Solves for the steps whose major coordinate is inside the viewport, so hidden stretches cost
  // no loop time: starting at x = -5 with a left edge of 0, i begins at 5.
  if (major_step > 0) {
    i_lo = std::max(i_lo, major_lo - major0);
    i_hi = std::min(i_hi, major_hi - major0);
  } else {
    i_lo = std::max(i_lo, major0 - major_hi);
    i_hi = std::min(i_hi, major0 - major_lo);
  }
  // The range of minor-axis steps k that stays inside the viewport, measured in the direction of
  // travel.
  const i64 k_min = minor_step > 0 ? minor_lo - minor0 : minor0 - minor_hi;
  const i64 k_max = minor_step > 0 ? minor_hi - minor0 : minor0 - minor_lo;
  // The minor coordinate never changes here, so the line is either fully inside in that direction
  // or not visible. This also keeps d = 0 out of the divisions below.
  if (d == 0 || n == 0) {
    if (k_min > 0 || k_max < 0) return;
  } else {
    // Inverts k(i) to find the first and last step with k in range. For n = 10, d = 5 and k_min =
    // 2 it gives ceil(30 / 10) = 3, and indeed k(2) = 1 while k(3) = 2. The upper bound is one
    // less than the first step that reaches k_max + 1.
    i_lo = std::max(i_lo, ceil_div(2 * n * k_min - n, 2 * d));
    i_hi = std::min(i_hi, ceil_div(2 * n * (k_max + 1) - n, 2 * d) - 1);
  }
  const RasterOp op = state_.draw_op;
  if (i_lo > i_hi) return;
  // Solid horizontal and vertical runs go to the adapter whole: a row a byte per plane for
  // eight pixels, a column one address computation per plane.
  if (style == kSolidLine && d == 0) {
    // The ends follow the direction of travel, so a line drawn leftwards or upwards has from
    // greater than to.
    const i64 from = major0 + i_lo * major_step;
    const i64 to = major0 + i_hi * major_step;
    if (x_major) {
      adapter_.write_row(static_cast<int>(minor0), static_cast<int>(from), static_cast<int>(to),
                         colour, op);
    } else {
      adapter_.write_column(static_cast<int>(minor0), static_cast<int>(from), static_cast<int>(to),
                            colour, op);
    }
    return;
  }
  for (i64 i = i_lo; i <= i_hi; ++i) {
    // Counted from first, not i_lo, so clipping does not shift the dashes. The highest style bit
    // comes first: 0xF0F0 at phase 0 draws pixels 0 to 3 and leaves out 4 to 7.
    const int bit_index = static_cast<int>((phase_in + (i - first)) & 15);
    if (((style >> (15 - bit_index)) & 1) == 0) continue;
    // A single point with a dashed style reaches this line with n = 0, which must not be used as a
    // divisor.
    const i64 k = n == 0 ? 0 : floor_div(2 * i * d + n, 2 * n);
    const i64 major = major0 + i * major_step;
    const i64 minor = minor0 + k * minor_step;
    const int x = static_cast<int>(x_major ? major : minor);
    const int y = static_cast<int>(x_major ? minor : major);
    plot(x, y, colour, op);
  }
}

void Painter::line(Point from, Point to, std::optional<int> colour, std::uint16_t style) {
  // Each separate line starts its pattern afresh, while line_to continues the one in progress.
  state_.style_phase = 0;
  double ax = 0, ay = 0, bx = 0, by = 0;
  map_point(state_, from, ax, ay);
  map_point(state_, to, bx, by);
  draw_segment(ax, ay, bx, by, resolve(colour), style, false, false);
  state_.pen = to;
  state_.pen_drawn = true;
}

void Painter::line_to(Point to, std::optional<int> colour, std::uint16_t style) {
  double ax = 0, ay = 0, bx = 0, by = 0;
  map_point(state_, state_.pen, ax, ay);
  map_point(state_, to, bx, by);
  // When the pen's pixel is already drawn it is left out, since under an Xor draw_op a second
  // write would erase it.
  draw_segment(ax, ay, bx, by, resolve(colour), style, state_.pen_drawn, false);
  state_.pen = to;
  state_.pen_drawn = true;
}

void Painter::polyline(std::span<const Point> points, std::optional<int> colour,
                       std::uint16_t style) {
  if (points.empty()) return;
  state_.style_phase = 0;
  // Clears pen_drawn, so the first segment draws its start pixel and the later ones skip the joint
  // they share.
  move_to(points[0]);
  if (points.size() == 1) {
    pset(points[0], colour);
    return;
  }
  for (std::size_t i = 1; i < points.size(); ++i) line_to(points[i], colour, style);
}

void Painter::box(Point corner1, Point corner2, std::optional<int> colour, std::uint16_t style) {
  const int c = resolve(colour);
  double ax = 0, ay = 0, bx = 0, by = 0;
  map_point(state_, corner1, ax, ay);
  map_point(state_, corner2, bx, by);
  state_.style_phase = 0;
  // The pen is moved before the check for undefined corners, so it ends at corner2 even if nothing
  // is drawn.
  state_.pen = corner2;
  state_.pen_drawn = true;
  if (!finite(ax, ay) || !finite(bx, by)) return;
  // Whole pixels, so that the corners are shared exactly; far sides are held where they
  // cannot be seen.
  const double limit = kExactLimit / 2;
  // Half the exact limit keeps all four sides on the integer path in draw_segment, with exact dash
  // phases.
  ax = std::round(std::clamp(ax, -limit, limit));
  ay = std::round(std::clamp(ay, -limit, limit));
  bx = std::round(std::clamp(bx, -limit, limit));
  by = std::round(std::clamp(by, -limit, limit));
  // A box without width or height is drawn as one line, as its four sides would cover the same
  // pixels twice.
  if (ax == bx || ay == by) {
    draw_segment(ax, ay, bx, by, c, style, false, false);
    return;
  }
  // Goes once round the outline with the pattern running on, each corner belonging to one side
  // only. A box from (0,0) to (3,2) draws 4 + 2 + 3 + 1 = 10 pixels, so Xor drawing leaves no
  // holes at the corners.
  draw_segment(ax, ay, bx, ay, c, style, false, false);
  draw_segment(bx, ay, bx, by, c, style, true, false);
  draw_segment(bx, by, ax, by, c, style, true, false);
  draw_segment(ax, by, ax, ay, c, style, true, true);
}

void Painter::filled_box(Point corner1, Point corner2, std::optional<int> colour) {
  const int c = resolve(colour);
  double ax = 0, ay = 0, bx = 0, by = 0;
  map_point(state_, corner1, ax, ay);
  map_point(state_, corner2, bx, by);
  state_.pen = corner2;
  state_.pen_drawn = true;
  if (!finite(ax, ay) || !finite(bx, by)) return;
  const PixelRect& vp = state_.viewport;
  // Corners are sorted as pixels rather than as logical points, because a YUp window turns the
  // vertical order round.
  int left = clamp_to_int(std::min(ax, bx));
  int right = clamp_to_int(std::max(ax, bx));
  int top = clamp_to_int(std::min(ay, by));
  int bottom = clamp_to_int(std::max(ay, by));
  left = std::max(left, vp.left);
  right = std::min(right, vp.right);
  top = std::max(top, vp.top);
  bottom = std::min(bottom, vp.bottom);
  for (int y = top; y <= bottom; ++y) adapter_.write_row(y, left, right, c, state_.draw_op);
}

void Painter::clear_viewport(std::optional<int> colour) {
  // Clearing passes no raster op, so an Xor draw_op set for drawing does not affect it.
  const int c = colour ? (*colour & 0x0F) : state_.background;
  const PixelRect& vp = state_.viewport;
  for (int y = vp.top; y <= vp.bottom; ++y) adapter_.write_row(y, vp.left, vp.right, c);
}

// Covers the whole graphics screen, whatever the viewport is.
void Painter::clear_screen(int colour) { adapter_.clear_graphics(colour & 0x0F); }

// ---------------------------------------------------------------- text

void Painter::draw_glyphs(int x, int y, std::string_view characters, int foreground,
                          std::optional<int> background) {
  // Text is limited by the screen, not the viewport, and does not use draw_op.
  if (y <= -kGlyphHeight || y >= kScreenHeight) return;
  const VgaFont& font = adapter_.font();
  const int fg = foreground & 0x0F;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const int cell_x = x + static_cast<int>(i) * kCellWidth;
    // Later cells lie further right, so the loop can stop here; cells off the left edge are only
    // passed over, as later ones may be visible.
    if (cell_x >= kScreenWidth) break;
    if (cell_x + kCellWidth <= 0) continue;
    // The cast keeps characters above 127 from becoming negative indexes where char is signed.
    const Glyph& glyph = font.glyph(static_cast<std::uint8_t>(characters[i]));
    for (int r = 0; r < kGlyphHeight; ++r) {
      const int py = y + r;
      if (py < 0 || py >= kScreenHeight) continue;
      const unsigned bits = glyph[static_cast<std::size_t>(r)];
      // The background goes first and covers the full cell width; written later it would wipe out
      // the glyph. Without one, the pixels between the strokes keep what was there.
      if (background) adapter_.write_row(py, cell_x, cell_x + kCellWidth - 1, *background);
      for (int c = 0; c < kGlyphWidth; ++c) {
        if (bits & (0x80u >> c)) adapter_.write_pixel(cell_x + c, py, fg);
      }
    }
  }
}

void Painter::text(int row, int column, std::string_view characters, int foreground,
                   std::optional<int> background) {
  if (row < 1 || row > kTextRows || column > kTextColumns) return;
  // Columns left of the screen are cut off, as on the text screen.
  if (column < 1) {
    // A column of -2 drops the first 3 characters and starts the rest at column 1. The subtraction
    // is done in long long so that even the lowest int cannot overflow.
    const auto cut = static_cast<std::size_t>(1 - static_cast<long long>(column));
    if (cut >= characters.size()) return;
    characters.remove_prefix(cut);
    column = 1;
  }
  draw_glyphs((column - 1) * kCellWidth, (row - 1) * kCellHeight, characters, foreground,
              background);
}

void Painter::text_at_pixel(PixelPoint top_left, std::string_view characters, int foreground,
                            std::optional<int> background) {
  draw_glyphs(top_left.x, top_left.y, characters, foreground, background);
}

void Painter::text_cells(const TextBuffer& cells, int row1, int column1, int row2, int column2) {
  if (row1 > row2) std::swap(row1, row2);
  if (column1 > column2) std::swap(column1, column2);
  row1 = std::max(row1, 1);
  row2 = std::min(row2, kTextRows);
  column1 = std::max(column1, 1);
  column2 = std::min(column2, kTextColumns);
  for (int r = row1; r <= row2; ++r) {
    for (int c = column1; c <= column2; ++c) {
      const TextCell cell = cells.cell(r, c);
      const char ch = static_cast<char>(cell.character);
      // The low four attribute bits are the foreground and the high four the background: 0x1E
      // gives 14 on 1. The view points at the local ch, so it is valid only during this call.
      draw_glyphs((c - 1) * kCellWidth, (r - 1) * kCellHeight, std::string_view(&ch, 1),
                  cell.attribute & 0x0F, (cell.attribute >> 4) & 0x0F);
    }
  }
}

// ---------------------------------------------------------------- images

Result<Image> Painter::capture(Point corner1, Point corner2) const {
  double ax = 0, ay = 0, bx = 0, by = 0;
  map_point(state_, corner1, ax, ay);
  map_point(state_, corner2, bx, by);
  if (!finite(ax, ay) || !finite(bx, by)) return make_error("capture area is not a number");
  const int left = clamp_to_int(std::min(ax, bx));
  const int right = clamp_to_int(std::max(ax, bx));
  const int top = clamp_to_int(std::min(ay, by));
  const int bottom = clamp_to_int(std::max(ay, by));
  // The area must be wholly on the screen but may reach outside the viewport. This differs from
  // put, which cuts the image to the viewport.
  if (left < 0 || top < 0 || right >= kScreenWidth || bottom >= kScreenHeight) {
    return make_error("capture area lies partly off the screen");
  }
  // Both corners belong to the area, hence the + 1: columns 10 to 19 give a width of 10.
  Image image(right - left + 1, bottom - top + 1);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) image.set_colour(x - left, y - top, adapter_.pixel(x, y));
  }
  return image;
}

// The mapped point is the image's top-left pixel and rows run down the screen, even in a YUp
// window. The pen is not moved.
void Painter::put(Point top_left, const Image& image, PutAction action) {
  double ax = 0, ay = 0;
  map_point(state_, top_left, ax, ay);
  if (!finite(ax, ay) || image.empty()) return;
  const int left = clamp_to_int(ax);
  const int top = clamp_to_int(ay);
  const PixelRect& vp = state_.viewport;
  // Only the part of the image that meets the viewport is walked.
  const int x_from = std::max(0, vp.left - left);
  const int x_to = std::min(image.width() - 1, vp.right - left);
  // With the viewport's top at 50 and the image placed at 45, drawing starts at image row 5. An
  // image wholly outside gives an empty range and draws nothing.
  const int y_from = std::max(0, vp.top - top);
  const int y_to = std::min(image.height() - 1, vp.bottom - top);
  for (int iy = y_from; iy <= y_to; ++iy) {
    for (int ix = x_from; ix <= x_to; ++ix) {
      const int c = image.colour(ix, iy);
      const int x = left + ix;
      const int y = top + iy;
      // The action alone decides how pixels combine; draw_op is ignored. Putting the same image
      // twice with Xor restores what was underneath.
      switch (action) {
        case PutAction::Xor:
          adapter_.write_pixel(x, y, c, RasterOp::Xor);
          break;
        case PutAction::Set:
          adapter_.write_pixel(x, y, c, RasterOp::Set);
          break;
        case PutAction::Invert:
          // Flips the four colour bits and then stores the result, so 3 becomes 12 whatever was on
          // the screen.
          adapter_.write_pixel(x, y, ~c & 0x0F, RasterOp::Set);
          break;
        case PutAction::And:
          adapter_.write_pixel(x, y, c, RasterOp::And);
          break;
        case PutAction::Or:
          adapter_.write_pixel(x, y, c, RasterOp::Or);
          break;
      }
    }
  }
}

}  // namespace qvr::platform
