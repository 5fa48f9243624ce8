#include "main/display/waveform_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qvr::display {

using platform::Painter;
using platform::PixelPoint;
using platform::Point;

void draw_grid(Painter& painter, const View& view, double vertical_scale, double horizontal_us,
               int colour) {
  // More lines than the plot has pixel rows or columns would only fill it; a damaged record
  // can ask for billions.
  constexpr int kMaxLines = 600;
  const double bottom = std::min(view.y_bottom, view.y_top);
  const double top = std::max(view.y_bottom, view.y_top);
  if (vertical_scale > 0 && std::isfinite(bottom) && std::isfinite(top) &&
      std::isfinite(vertical_scale)) {
    const double first = std::floor(bottom / vertical_scale);
    // Counted by index, so that no rounding builds up along the way.
    for (int k = 0; k < kMaxLines; ++k) {
      const double y = (first + k) * vertical_scale;
      if (y > top + vertical_scale * 1e-9) break;
      const bool zero = std::fabs(y) <= kZeroLineTolerance;
      painter.line({view.x_left, y}, {view.x_right, y}, colour, zero ? kZeroLineStyle : kGridStyle);
    }
  }
  const double step = ticks_per_division(horizontal_us);
  if (step > 0 && std::isfinite(view.x_left) && std::isfinite(view.x_right)) {
    const double low = view.y_bottom - vertical_scale;
    const double high = view.y_top + vertical_scale;
    for (int k = 1; k <= kMaxLines; ++k) {
      const double x = view.x_left + k * step;
      if (x > view.x_right) break;
      painter.line({x, low}, {x, high}, colour, kGridStyle);
    }
  }
}

PlotLimits plot_limits(const Painter& painter) {
  const platform::PixelRect& area = painter.viewport();
  const double left = painter.to_world(PixelPoint{area.left, area.top}).x;
  const double right = painter.to_world(PixelPoint{area.left + 595, area.top}).x;
  return {std::floor(left / kTicksPerPoint) * kTicksPerPoint - 1,
          std::floor(right / kTicksPerPoint) * kTicksPerPoint + 2 * kTicksPerPoint};
}

LargestSample plot_channel(Painter& painter, const DecodedSamples& samples, int first, int last,
                           double waveform_scale, int colour) {
  LargestSample largest;
  const int count = static_cast<int>(std::min(samples.values.size(), samples.ticks.size()));
  first = std::max(first, 0);
  last = std::min(last, count - 1);
  const PlotLimits limits = plot_limits(painter);
  int i = first;
  while (i <= last && samples.ticks[static_cast<std::size_t>(i)] < limits.x_low) ++i;
  if (i > last) return largest;

  // Consecutive samples on one pixel column draw a vertical path, and all such a path covers
  // is the span between its lowest and highest pixel. So of each run on a column only the
  // first, the lowest, the highest and the last sample go to the painter: the picture is the
  // same pixel for pixel, the work a fraction of it on long records.
  std::vector<Point> points;
  points.reserve(4096);
  struct Kept {
    Point point;
    PixelPoint pixel;
    int order = 0;
  };
  Kept run_first, run_low, run_high, run_last;
  bool in_run = false;
  auto push = [&](const Kept& k) {
    if (!points.empty() && painter.to_pixel(points.back()) == k.pixel) return;
    points.push_back(k.point);
  };
  auto flush = [&] {
    if (!in_run) return;
    push(run_first);
    const bool low_first = run_low.order <= run_high.order;
    push(low_first ? run_low : run_high);
    push(low_first ? run_high : run_low);
    push(run_last);
    in_run = false;
  };
  for (int j = i; j <= last; ++j) {
    const auto index = static_cast<std::size_t>(j);
    const std::int32_t value = samples.values[index];
    const std::int32_t tick = samples.ticks[index];
    if (value > largest.value) {
      largest.value = value;
      largest.tick = tick;
    }
    const Point p{tick, value * waveform_scale};
    const Kept k{p, painter.to_pixel(p), j};
    if (in_run && k.pixel.x != run_first.pixel.x) flush();
    if (!in_run) {
      run_first = run_low = run_high = k;
      in_run = true;
    } else {
      // Screen rows grow downwards: the lowest pixel row number is the highest point.
      if (k.pixel.y > run_low.pixel.y) run_low = k;
      if (k.pixel.y < run_high.pixel.y) run_high = k;
    }
    run_last = k;
    if (tick > limits.x_high) break;
  }
  flush();
  if (points.size() == 1) {
    painter.pset(points.front(), colour);
  } else {
    painter.polyline(points, colour);
  }
  return largest;
}

namespace {

struct Stroke {
  std::int8_t x1, y1, x2, y2;
};

// 4 x 5 pixel line drawings, (0, 0) the top-left pixel.
constexpr std::array<Stroke, 6> kLetterA = {
    {{0, 4, 0, 1}, {0, 1, 1, 0}, {1, 0, 2, 0}, {2, 0, 3, 1}, {3, 1, 3, 4}, {0, 2, 3, 2}}};
constexpr std::array<Stroke, 7> kLetterB = {{{0, 0, 0, 4},
                                             {0, 0, 2, 0},
                                             {2, 0, 3, 1},
                                             {0, 2, 2, 2},
                                             {2, 2, 3, 3},
                                             {3, 3, 2, 4},
                                             {2, 4, 0, 4}}};
constexpr std::array<Stroke, 5> kLetterC = {
    {{3, 0, 1, 0}, {1, 0, 0, 1}, {0, 1, 0, 3}, {0, 3, 1, 4}, {1, 4, 3, 4}}};
constexpr std::array<Stroke, 6> kLetterD = {
    {{0, 0, 0, 4}, {0, 0, 2, 0}, {2, 0, 3, 1}, {3, 1, 3, 3}, {3, 3, 2, 4}, {2, 4, 0, 4}}};
constexpr std::array<Stroke, 3> kLetterI = {{{0, 0, 2, 0}, {1, 0, 1, 4}, {0, 4, 2, 4}}};
constexpr std::array<Stroke, 3> kLetterV = {{{0, 0, 1, 4}, {3, 0, 2, 4}, {1, 4, 2, 4}}};

std::span<const Stroke> strokes_of(char letter) {
  switch (letter) {
    case 'A':
      return kLetterA;
    case 'B':
      return kLetterB;
    case 'C':
      return kLetterC;
    case 'D':
      return kLetterD;
    case 'I':
      return kLetterI;
    case 'V':
      return kLetterV;
    default:
      return {};
  }
}

void draw_strokes(Painter& painter, PixelPoint top_left, char letter, int colour) {
  for (const Stroke& s : strokes_of(letter)) {
    painter.line({top_left.x + s.x1, top_left.y + s.y1}, {top_left.x + s.x2, top_left.y + s.y2},
                 colour);
  }
}

}  // namespace

void draw_channel_marker(Painter& painter, Point at, char channel_letter, bool current_channel,
                         int colour) {
  const PixelPoint pixel = painter.to_pixel(at);
  platform::PainterStateSaver saver(painter);
  // Screen pixels, still clipped to the plot area.
  painter.reset_window();
  (void)painter.set_viewport(painter.viewport(), platform::ViewportOrigin::Screen);
  // The drawings stand on the row 4 pixels above the point.
  const PixelPoint letter{pixel.x + 5, pixel.y - 4 - 4};
  draw_strokes(painter, letter, channel_letter, colour);
  draw_strokes(painter, {letter.x + 5, letter.y}, current_channel ? 'I' : 'V', colour);
}

}  // namespace qvr::display
