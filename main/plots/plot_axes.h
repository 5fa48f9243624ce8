// The axes of a trend plot: x values in hundredths of a second since midnight of the first
// event's date, the time-axis divisions and their label, the window's date and time texts,
// the value labels' picture, and the y range of a window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "main/plots/plot_record.h"

namespace qvr::plots {

inline constexpr double kHundredthsPerDay = 8640000.0;

// x of an event: (date - date0) x 8640000 + time.
double x_of(int date, std::int32_t time, int date0);
double x_of(const PlotRecord& record, int date0);

// "mm/dd/yy  hh:mm:ss" of an x (the time of day cut to whole seconds).
std::string moment_text(double x, int date0);
// The window or cursor interval: start + " - " + end.
std::string interval_text(double x_start, double x_end, int date0);

struct Division {
  double length = 0;  // hundredths of a second
  std::string_view label;
};
// The first row of the division table that gives at least five divisions over the span,
// or the first whose length is at most 50 hundredths.
const Division& division_for(double span);
// The label + "/division" centred in a field of 70 columns.
std::string division_text(const Division& division);

// The picture of the value labels: n + 2 "#", ".#######", cut to 8 characters, where n is the
// number of digits of the larger whole part of top and |bottom|.
std::string value_picture(double top, double bottom);

// The values a window's y range is taken from: the values of the records of the plot's kind
// and channel inside it.
struct ValueRange {
  double min = 0;
  double max = 0;
  bool operator==(const ValueRange&) const = default;
};
// Widens a range narrower than 0.2 to 0.2 around its middle.
ValueRange widened(ValueRange range);
// The logical y window of a pane: 5 % margins, and for the RMS pane the bottom lowered by a
// further range + 15 % (the trend then fills the upper half); for the impulse pane the top
// raised by a further range + 15 % (the lower half).
enum class Pane { Single, RmsUpper, ImpulseLower };
struct YWindow {
  double bottom = 0;
  double top = 0;
  double label_top = 0;  // the values the pane's labels show
  double label_bottom = 0;
};
YWindow y_window(ValueRange range, Pane pane);

}  // namespace qvr::plots
