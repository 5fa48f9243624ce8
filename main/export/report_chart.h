// The magnitude-duration chart of the report: an inline SVG with the ITIC boundaries and the
// SEMI F47 curve on a log duration axis from 100 us to 100 s and a magnitude axis from 0 to
// 300 % of the nominal, and one point per voltage disturbance that has a magnitude, coloured
// by channel, with a tooltip (its SVG title) naming the event, time, magnitude and duration.
#pragma once

#include <string>
#include <vector>

#include "main/export/disturbance.h"

namespace qvr::exports {

inline constexpr double kChartFirstSeconds = 1e-4;
inline constexpr double kChartLastSeconds = 1e2;
inline constexpr double kChartTopPercent = 300;
inline constexpr int kChartWidth = 760;
inline constexpr int kChartHeight = 440;
// The plot area inside the SVG, in its user units.
inline constexpr double kPlotLeft = 64, kPlotRight = 740, kPlotTop = 16, kPlotBottom = 392;

struct ChartPosition {
  double x = 0, y = 0;
};
// Where a duration and magnitude lie on the chart; values beyond the axes are held to them.
ChartPosition chart_position(double duration_s, double percent);

// The colour of a channel's points ("#rrggbb").
std::string channel_colour(char channel);

// True for the disturbances the chart shows a point for.
bool on_chart(const Disturbance& d);

std::string chart_svg(const std::vector<Disturbance>& disturbances);

// Text with &, <, >, " and ' written as character references.
std::string html_escaped(std::string_view text);

}  // namespace qvr::exports
