// The scales of the waveform graph: the y range of a waveform record, the widening of a view
// to the smallest spans the grid shows, the units per division taken from the two scale
// tables, the current-to-voltage ratio of overlaid curves, and the texts of the scale line.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qvr::display {

// Units per vertical division, smallest first.
inline constexpr std::array<double, 19> kVerticalScales = {
    0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
// Microseconds per horizontal division, smallest first.
inline constexpr std::array<double, 13> kHorizontalScales = {
    25, 50, 100, 250, 500, 1000, 2500, 5000, 10000, 25000, 50000, 100000, 250000};

// The smallest spans a view is shown with.
inline constexpr double kMinimumVerticalSpan = 0.1;      // display units
inline constexpr double kMinimumHorizontalSpanUs = 125;  // microseconds
inline constexpr double kMinimumHorizontalTicks = 230.4;

// Above this many microseconds per division the scale is shown in milliseconds.
inline constexpr double kMillisecondsAboveUs = 2500;

struct YRange {
  double bottom = 0;
  double top = 1;
  bool operator==(const YRange&) const = default;
};

// A view of the graph: x in ticks, y in display units.
struct View {
  double x_left = 0;
  double x_right = 0;
  double y_bottom = 0;
  double y_top = 1;
  bool operator==(const View&) const = default;
};

// The y range a waveform record is shown with: its largest and smallest sample (value 1 and
// value 2) with a margin of 5 % of the larger magnitude, or more, so that the range covers at
// least 200 counts of the waveform scale.
YRange waveform_y_range(double largest, double smallest, double waveform_scale);

// Units per division for a vertical span: the first table value above a tenth of the span
// (the largest value when none is).
double vertical_scale_for(double span);
// Microseconds per division for a horizontal span in microseconds: the first table value not
// below the whole part of a tenth of the span (the largest value when none is).
double horizontal_scale_for(double span_us);

struct ScaledView {
  View view;              // widened to the minimum spans
  double vertical = 0;    // units per division
  double horizontal = 0;  // microseconds per division
};

// Widens a view that is lower than 0.1 units or narrower than 125 microseconds (keeping its
// bottom, and its left edge at 0 or more), and picks the scales for it.
ScaledView scale_view(View view);

// Ticks between two vertical grid lines for a horizontal scale.
double ticks_per_division(double horizontal_us);

// Current-to-voltage ratio of overlaid curves: the smallest factor of the 1-2-5 steps (first
// digit of the voltage scale 1: 0.1, 0.2, 0.5; 2: 0.1, 0.25, 0.5; 5: 0.1, 0.2, 0.4, over seven
// decades from 0.1) for which the voltage top times the factor reaches the largest current
// magnitude; 1 when none does.
double current_to_voltage_ratio(double vertical_scale, double voltage_top, double current_largest);

// The first digit 1-9 of a scale written in decimal (0.05 gives 5).
int first_digit(double value);

// The horizontal scale as shown: a whole number of milliseconds above 2500 microseconds,
// else microseconds.
struct ShownHorizontalScale {
  double number = 0;
  bool milliseconds = false;
};
ShownHorizontalScale shown_horizontal_scale(double horizontal_us);

// The scale line of a single channel, placed from column 4 to column 77 of row 23 (74
// characters): "Horizontal 5 milliseconds/division" at the left, "Vertical 10 Volts/division"
// ending at column 77.
std::string single_scale_line(double horizontal_us, double vertical, std::string_view units);

// The pieces of the scale line of overlaid curves: "Hor. 5 ms/div." at column 4, and the
// vertical part ("Vert. 50 Volts/div.") that ends at column 74 for voltage and 49 for current.
std::string overlaid_horizontal_text(double horizontal_us);
// unknown_scale: the scale cannot be given (a zoomed current channel drawn at a ratio), "??? ".
std::string overlaid_vertical_text(double vertical, std::string_view units, bool unknown_scale);
inline constexpr int kOverlaidVoltageEndColumn = 74;
inline constexpr int kOverlaidCurrentEndColumn = 49;

// Channel units without their padding blanks.
std::string trimmed_units(std::string_view units);

}  // namespace qvr::display
