// What the parts of a trend plot view share: the context and the kept state, the graphics
// screen, the rubber band, and the plot's records as the view reads them. The screen
// (trend_plot.cpp), the drawing (trend_drawing.h), the cursors and zoom (trend_cursors.h) and
// the keys (trend_keys.h) each work on this one view.
#pragma once

#include <algorithm>
#include <string>

#include "main/output/graphics_screen.h"
#include "main/output/rubber_band.h"
#include "main/plots/plot_axes.h"
#include "main/plots/plot_record.h"
#include "main/plots/trend_plot.h"

namespace qvr::plots {

inline constexpr std::uint16_t kTrendGridStyle = 0x3333;
inline constexpr std::uint16_t kTrendDottedStyle = 0xAAAA;
inline constexpr int kTrendAxisRow = 24;
inline constexpr int kTrendAxisColumn = 10;
inline constexpr int kRubberBandColour = 15;

// The inner plot box (68, 44)-(614, 318) and its width in pixels from edge to edge (546).
inline const platform::PixelRect& trend_box() { return output::kPlotInnerBox; }
inline int trend_box_width() { return trend_box().right - trend_box().left; }

struct TrendView {
  TrendView(TrendPlotContext& c, TrendPlotState& s)
      : context(c),
        state(s),
        screen(c.console, c.colours),
        band(screen.painter(), trend_box(), kRubberBandColour) {}

  TrendPlotContext& context;
  TrendPlotState& state;
  output::GraphicsScreen screen;
  output::RubberBand band;
  int redraws = 0;
  double division_length = 0;
  bool last_segment_dotted = false;
  bool drawn_cursors = false;  // the cursor lines are on the screen

  const output::GraphicsColours& colours() const { return screen.colours(); }
  platform::Painter& painter() { return screen.painter(); }
  int kind() const { return plot_kind_of(state.choice); }
  bool rms() const { return state.choice == PlotChoice::RmsImpulse; }
  const display::ZoomBox& window() const { return state.zoom.current(); }

  PlotRecord record(int i) { return PlotRecord::decode(context.cache.get(i)); }
  double x_of_record(const PlotRecord& r) const { return x_of(r, state.date0); }
  // A record of the plot's kind and channel (frequency: any channel).
  bool matches(const PlotRecord& r) const {
    return r.kind == kind() && (kind() == kFrequencyKind || r.channel == state.channel);
  }

  // The channel mask the plot's channels come from, its width and the first channel's code.
  int mask() const { return rms() ? context.summary.channel_mask : context.summary.sensor_mask; }
  int bits() const { return rms() ? 4 : 8; }
  int first_letter() const { return rms() ? 'A' : '1'; }

  // The next set bit after the active channel's, wrapping; the same channel when it is alone.
  int next_channel() const {
    if (state.choice == PlotChoice::Frequency || state.channel == 0) return state.channel;
    const int current = state.channel - first_letter();
    for (int step = 1; step <= bits(); ++step) {
      const int b = (current + step) % bits();
      if (mask() & (1 << b)) return first_letter() + b;
    }
    return state.channel;
  }

  int plot_colour() const {
    if (rms()) return colours().channel_colour(static_cast<char>(state.channel));
    if (state.choice == PlotChoice::Sensor)
      return colours().channel[(std::max(state.channel - '1', 0)) % 4];
    return colours().channel[2];
  }

  // The division label of the window on the axis row.
  void print_axis_row() {
    screen.print(kTrendAxisRow, kTrendAxisColumn, division_text(division_for(window().width())),
                 colours().text);
  }
};

}  // namespace qvr::plots
