// Drawing a trend plot's window: the values its y range comes from, the time grid, and the
// trend of the plot's records with, for the RMS plot, the limits and the impulse pane.
#pragma once

#include <optional>
#include <string>

#include "main/plots/plot_axes.h"
#include "main/plots/trend_view.h"

namespace qvr::plots {

// What the records of the current window give: the trend's and the impulses' value ranges,
// the window's first and last record index, and the units of the first record shown.
struct WindowValues {
  ValueRange trend;
  ValueRange impulses;
  int first_index = 0;
  int last_index = -1;
  std::string units;  // of the first record shown
  char units_letter = 'V';
};
WindowValues window_values(TrendView& view);

// The painter's viewport is the plot box and its logical window the current level's x range
// over the y range given.
void set_trend_window(TrendView& view, double bottom, double top);
// Dotted vertical lines every division from the window's start (not at the start itself).
void draw_time_grid(TrendView& view, double bottom, double top);
// The walk over the records: steps of the trend, power periods, limits and impulses. Values
// below floor_value are drawn at it. Sets view.last_segment_dotted.
void draw_trend(TrendView& view, const YWindow& trend, const std::optional<YWindow>& impulses,
                double floor_value);
// The line between the RMS pane and the impulse pane.
void draw_pane_separator(TrendView& view);

}  // namespace qvr::plots
