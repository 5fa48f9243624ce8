// Drawing a waveform view: the grid of a view, the curve of one channel and the small marker
// that names an overlaid channel at its largest value.
//
// All three draw through a painter whose viewport is the plot area. The grid and the curve use
// the painter's logical window (x in ticks, y in display units); the marker is placed in screen
// pixels next to the point it names.
#pragma once

#include <cstdint>
#include <span>

#include "main/display/display_scales.h"
#include "main/display/sample_decoder.h"
#include "platform/painter.h"

namespace qvr::display {

inline constexpr std::uint16_t kGridStyle = 0x4040;      // grid lines: a dot every 8 pixels
inline constexpr std::uint16_t kZeroLineStyle = 0x5555;  // the line at 0: every other pixel
inline constexpr double kZeroLineTolerance = 0.0001;

// Horizontal lines at the multiples of the vertical scale and vertical lines every horizontal
// division from the view's left edge (not drawn at the edge itself), in the painter's window.
void draw_grid(platform::Painter& painter, const View& view, double vertical_scale,
               double horizontal_us, int colour);

// The samples worth drawing for the painter's window: from one tick before the 256-tick point
// at or left of the plot's left edge to two points beyond the one 6 pixels past its right edge.
struct PlotLimits {
  double x_low = 0;
  double x_high = 0;
};
PlotLimits plot_limits(const platform::Painter& painter);

// The largest raw sample drawn and its tick (the first of equal values).
struct LargestSample {
  std::int32_t value = -10000;
  std::int32_t tick = 0;
};

// Draws samples first..last (indices, cut to what exists) as straight segments at (tick,
// value x waveform scale), from the first sample not left of the limits to the first one
// beyond them. Returns the largest of the drawn samples.
LargestSample plot_channel(platform::Painter& painter, const DecodedSamples& samples, int first,
                           int last, double waveform_scale, int colour);

// The marker of an overlaid channel: its letter (A to D) and "I" for a current channel or "V"
// otherwise, each a 4 x 5 pixel line drawing, the letter 5 pixels right of and 4 pixels above
// the logical point `at`, the second 5 pixels further right.
void draw_channel_marker(platform::Painter& painter, platform::Point at, char channel_letter,
                         bool current_channel, int colour);

}  // namespace qvr::display
