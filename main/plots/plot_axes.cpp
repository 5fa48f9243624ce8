/*
 * Provides the arithmetic and texts for a trend plot's axes. Event dates and times become x values
 * counted from a base date, which moment_text turns back into text. The span of x picks a
 * division, and the range of values, widened first if it is too narrow, gives the y window. The
 * functions keep no state.
 */
#include "main/plots/plot_axes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/day_number.h"
#include "common/time_text.h"

namespace qvr::plots {

namespace {

// The division table: division length in hundredths and its label (the table's first
// column, a count per larger unit, is not used).
constexpr std::array<Division, 11> kDivisions = {{
    {262080000, "1 month"},
    {60480000, "1 week"},
    {8640000, "24 hours"},
    {4320000, "12 hours"},
    {2160000, "6 hours"},
    {360000, "1 hour"},
    {60000, "10 minutes"},
    {6000, "1 minute"},
    {1000, "10 seconds"},
    {100, "1 second"},
    {50, "1 second"},
}};
// Equals the length of the table's last row, so division_for finds a row for every span, even
// zero.
constexpr double kSmallestDivision = 50;
constexpr double kNarrowestRange = 0.2;
constexpr double kMargin = 0.05;

// The sign and fraction are ignored and the result is at least 1: -123.4 gives 3 and 0.5 gives 1.
int digits_of(double value) {
  const double whole = std::floor(std::fabs(value));
  int digits = 1;
  for (double v = whole; v >= 10; v /= 10) ++digits;
  return digits;
}

}  // namespace

double x_of(int date, std::int32_t time, int date0) {
  return static_cast<double>(date - date0) * kHundredthsPerDay + static_cast<double>(time);
}

double x_of(const PlotRecord& record, int date0) { return x_of(record.date, record.time, date0); }

std::string moment_text(double x, int date0) {
  // Rounding down, not towards zero, keeps the time of day positive before the base date: x = -100
  // is day -1 at 23:59:59.
  const double days = std::floor(x / kHundredthsPerDay);
  const double time = x - days * kHundredthsPerDay;
  return date_text(date0 + static_cast<std::int32_t>(days)) + "  " +
         time_text_seconds(static_cast<std::int32_t>(std::floor(time)));
}

std::string interval_text(double x_start, double x_end, int date0) {
  return moment_text(x_start, date0) + " - " + moment_text(x_end, date0);
}

const Division& division_for(double span) {
  for (const Division& d : kDivisions) {
    // Rows run from longest to shortest, so the first match is the coarsest. A span of one day
    // holds only four divisions of 6 hours and therefore gets "1 hour", with 24.
    if (span / d.length >= 5 || d.length <= kSmallestDivision) return d;
  }
  return kDivisions.back();
}

std::string division_text(const Division& division) {
  const std::string text = std::string(division.label) + "/division";
  // The longest text from the table has 19 characters, so the unsigned subtraction cannot wrap.
  const std::size_t side = (70 - text.size()) / 2;
  return std::string(side, ' ') + text + std::string(side, ' ');
}

std::string value_picture(double top, double bottom) {
  const int n = std::max(digits_of(top), digits_of(bottom));
  std::string picture = std::string(static_cast<std::size_t>(n + 2), '#') + ".#######";
  // Larger numbers trade decimals for digits: three whole digits give "#####.##", six give
  // "########".
  picture.resize(8);
  return picture;
}

ValueRange widened(ValueRange range) {
  if (range.max - range.min < kNarrowestRange) {
    // 10.0 to 10.1 becomes 9.95 to 10.15. The result is never of zero height, so y_window has a
    // real range to work on.
    const double middle = (range.max + range.min) / 2;
    range = {middle - kNarrowestRange / 2, middle + kNarrowestRange / 2};
  }
  return range;
}

YWindow y_window(ValueRange range, Pane pane) {
  const double r = range.max - range.min;
  YWindow w;
  w.label_bottom = range.min - kMargin * r;
  w.label_top = range.max + kMargin * r;
  w.bottom = w.label_bottom;
  w.top = w.label_top;
  // For values 0 to 100 the labels span -5 to 105. The upper pane's window becomes -120 to 105 and
  // the lower pane's -5 to 215, while the label values stay as they were.
  if (pane == Pane::RmsUpper) w.bottom -= r + 3 * kMargin * r;
  if (pane == Pane::ImpulseLower) w.top += r + 2 * kMargin * r;
  return w;
}

}  // namespace qvr::plots
