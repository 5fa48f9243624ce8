/*
 * Works out the y range and grid scales of a waveform view and writes the scale texts, using only
 * its arguments and constant tables. A view passes through scale_view, which widens it first and
 * then looks up both scales from the widened spans. The line and overlay texts share the same unit
 * conversion and blank trimming, so a scale reads alike in both forms.
 */
#include "main/display/display_scales.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/basic_text.h"
#include "main/display/cursor_readout.h"
#include "main/display/sample_decoder.h"

namespace qvr::display {

YRange waveform_y_range(double largest, double smallest, double waveform_scale) {
  // The largest value needs no absolute value: if it is negative, the smallest lies at least as
  // far from zero. Peaks of 20 and -20 at scale 0.5 give a margin of max(1, (100 - 20) / 2) = 40,
  // so the range is -60 to 60.
  const double v = std::max(largest, std::fabs(smallest));
  const double margin = std::max(0.05 * v, (200.0 * waveform_scale - v) / 2.0);
  return {smallest - margin, largest + margin};
}

double vertical_scale_for(double span) {
  for (double scale : kVerticalScales) {
    // Strictly above, so a span of 10 takes 2 per division, not 1, and fills less than ten
    // divisions.
    if (scale > span / 10.0) return scale;
  }
  return kVerticalScales.back();
}

double horizontal_scale_for(double span_us) {
  // Dropping the fraction lets a span slightly over ten divisions keep its scale: 1009
  // microseconds still gives 100.
  const double tenth = std::floor(span_us / 10.0);
  for (double scale : kHorizontalScales) {
    if (scale >= tenth) return scale;
  }
  return kHorizontalScales.back();
}

ScaledView scale_view(View view) {
  ScaledView out;
  double span = std::fabs(view.y_top - view.y_bottom);
  if (span < kMinimumVerticalSpan) {
    // Half the missing height goes below and the rest above: 1.00 to 1.04 becomes 0.97 to 1.07.
    view.y_bottom -= (kMinimumVerticalSpan - span) / 2.0;
    view.y_top = view.y_bottom + kMinimumVerticalSpan;
    span = kMinimumVerticalSpan;
  }
  out.vertical = vertical_scale_for(span);
  double span_us = (view.x_right - view.x_left) * kMicrosecondsPerTick;
  if (span_us < kMinimumHorizontalSpanUs) {
    view.x_left = std::max(0.0, view.x_left - (kMinimumHorizontalSpanUs - span_us) / 1.08507);
    view.x_right = view.x_left + kMinimumHorizontalTicks;
    // The span is computed again so that the scale fits the widened view.
    span_us = kMinimumHorizontalTicks * kMicrosecondsPerTick;
  }
  out.horizontal = horizontal_scale_for(span_us);
  out.view = view;
  return out;
}

double ticks_per_division(double horizontal_us) { return horizontal_us / kMicrosecondsPerTick; }

int first_digit(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", std::fabs(value));
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c >= '1' && *c <= '9') return *c - '0';
  }
  // Reached for 0, which has no digit from 1 to 9.
  return 1;
}

double current_to_voltage_ratio(double vertical_scale, double voltage_top, double current_largest) {
  static constexpr double kSteps1[] = {0.1, 0.2, 0.5};
  static constexpr double kSteps2[] = {0.1, 0.25, 0.5};
  static constexpr double kSteps5[] = {0.1, 0.2, 0.4};
  const int digit = first_digit(vertical_scale);
  // A digit other than 2 or 5 uses the steps for 1.
  const double* steps = digit == 2 ? kSteps2 : digit == 5 ? kSteps5 : kSteps1;
  double decade = 0.1;
  // The first factor tried is 0.1 x 0.1 = 0.01. For scale 50, voltage top 300 and current 12, the
  // products 3 and 6 fall short and 0.04 reaches 12.
  for (int d = 0; d < 7; ++d, decade *= 10.0) {
    for (int i = 0; i < 3; ++i) {
      const double factor = decade * steps[i];
      // A hair of tolerance, so that a product that reaches the current exactly on paper is
      // not lost to binary rounding (300 x 0.04 against 12).
      if (voltage_top * factor >= current_largest * (1.0 - 1e-9)) return factor;
    }
  }
  return 1.0;
}

ShownHorizontalScale shown_horizontal_scale(double horizontal_us) {
  // 2500 itself stays in microseconds; the larger table values are whole milliseconds, so rounding
  // down loses nothing.
  if (horizontal_us > kMillisecondsAboveUs) return {std::floor(horizontal_us / 1000.0), true};
  return {horizontal_us, false};
}

std::string trimmed_units(std::string_view units) {
  const auto first = units.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = units.find_last_not_of(' ');
  return std::string(units.substr(first, last - first + 1));
}

std::string single_scale_line(double horizontal_us, double vertical, std::string_view units) {
  const ShownHorizontalScale shown = shown_horizontal_scale(horizontal_us);
  std::string line = "Horizontal" + number_text(shown.number) + " " +
                     (shown.milliseconds ? "milliseconds/division" : "microseconds/division");
  const std::string right =
      "Vertical" + number_text(vertical) + " " + trimmed_units(units) + "/division";
  constexpr std::size_t kWidth = 74;  // columns 4 to 77
  // Texts of 34 and 26 characters get 14 blanks between them. From 74 characters on, a single
  // blank separates them and the line runs past its width.
  if (line.size() + right.size() < kWidth) {
    line.append(kWidth - line.size() - right.size(), ' ');
  } else {
    line += ' ';
  }
  line += right;
  return line;
}

std::string overlaid_horizontal_text(double horizontal_us) {
  const ShownHorizontalScale shown = shown_horizontal_scale(horizontal_us);
  // 0xE6 is the micro sign of the screen's character set.
  return "Hor." + number_text(shown.number) + " " + (shown.milliseconds ? "ms/div." : "\xE6s/div.");
}

std::string overlaid_vertical_text(double vertical, std::string_view units, bool unknown_scale) {
  const std::string scale = unknown_scale ? std::string("??? ") : number_text(vertical) + " ";
  return "Vert." + scale + trimmed_units(units) + "/div.";
}

}  // namespace qvr::display
