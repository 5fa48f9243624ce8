/*
 * Draws the magnitude-duration chart as SVG text. Everything placed by duration or magnitude, from
 * grid and curves to labels and points, goes through chart_position, so a change of scale there
 * moves them together. chart_svg appends the parts in painting order: axes, curves, curve labels
 * and, last, the points, which therefore lie on top. Text from outside is escaped before it enters
 * the markup.
 */
#include "main/export/report_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "main/export/disturbance_table.h"
#include "main/export/event_time.h"

namespace qvr::exports {

namespace {

std::string coordinate(double value) { return fixed_number(value, 1); }

std::string polyline(const std::vector<CurvePoint>& points, const char* css_class) {
  std::string out = "<polyline class=\"" + std::string(css_class) + "\" points=\"";
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Curve points beyond the axes are held to the plot's edge, so an outline cannot leave the
    // frame.
    const ChartPosition p = chart_position(points[i].duration_s, points[i].percent);
    if (i) out += ' ';
    out += coordinate(p.x) + "," + coordinate(p.y);
  }
  return out + "\"/>\n";
}

std::string text_at(double x, double y, const std::string& text, const char* anchor) {
  return "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" text-anchor=\"" + anchor +
         "\">" + html_escaped(text) + "</text>\n";
}

std::string line(double x1, double y1, double x2, double y2, const char* css_class) {
  return "<line class=\"" + std::string(css_class) + "\" x1=\"" + coordinate(x1) + "\" y1=\"" +
         coordinate(y1) + "\" x2=\"" + coordinate(x2) + "\" y2=\"" + coordinate(y2) + "\"/>\n";
}

// Grid, tick marks and axis texts. Vertical lines stand at each decade from 100 us to 100 s,
// horizontal ones at every 50 % from 0 to 300.
std::string axes() {
  std::string out;
  const char* decade_labels[] = {"100 us", "1 ms", "10 ms", "0.1 s", "1 s", "10 s", "100 s"};
  for (int k = 0; k <= 6; ++k) {
    const double d = kChartFirstSeconds * std::pow(10.0, k);
    const double x = chart_position(d, 0).x;
    out += line(x, kPlotTop, x, kPlotBottom, "grid");
    out += text_at(x, kPlotBottom + 16, decade_labels[k], "middle");
    // Ticks at 2 to 9 times the decade, unevenly spaced as the scale is logarithmic. The last
    // decade gets none: 200 s and beyond would all be held to the right edge.
    for (int m = 2; k < 6 && m <= 9; ++m) {
      const double xm = chart_position(d * m, 0).x;
      out += line(xm, kPlotBottom, xm, kPlotBottom + 4, "tick");
    }
  }
  for (int p = 0; p <= kChartTopPercent; p += 50) {
    // Only y is used, so the duration passed is arbitrary; likewise the percent of 0 where only x
    // is wanted above.
    const double y = chart_position(1, p).y;
    out += line(kPlotLeft, y, kPlotRight, y, p == 100 ? "grid nominal" : "grid");
    out += text_at(kPlotLeft - 6, y + 4, std::to_string(p) + " %", "end");
  }
  out += "<rect class=\"frame\" x=\"" + coordinate(kPlotLeft) + "\" y=\"" + coordinate(kPlotTop) +
         "\" width=\"" + coordinate(kPlotRight - kPlotLeft) + "\" height=\"" +
         coordinate(kPlotBottom - kPlotTop) + "\"/>\n";
  out += text_at((kPlotLeft + kPlotRight) / 2, kPlotBottom + 36, "duration (log scale)", "middle");
  // Turned a quarter about its own anchor (14, 204), the middle of the plot's height, so it reads
  // upwards beside the axis.
  out += "<text x=\"14\" y=\"" + coordinate((kPlotTop + kPlotBottom) / 2) +
         "\" text-anchor=\"middle\" transform=\"rotate(-90 14 " +
         coordinate((kPlotTop + kPlotBottom) / 2) + ")\">magnitude, % of nominal</text>\n";
  return out;
}

// The magnitude is dereferenced unchecked, so callers must test on_chart first, as chart_svg does.
std::string point(const Disturbance& d) {
  // The judged duration places the point and fills data-duration, while the tooltip gives
  // duration_seconds().
  const double seconds = d.judged_seconds();
  const double percent = *d.magnitude_percent;
  const ChartPosition p = chart_position(seconds, percent);
  const std::string title =
      "Event " + std::to_string(d.event_number) + ", channel " + std::string(1, d.channel) + ", " +
      iso_moment(d.start_day, d.start_time) + ": " + fixed_number(percent, 1) + " % for " +
      fixed_number(d.duration_seconds(), 2) + " s (" + std::string(disturbance_kind_name(d.kind)) +
      ")";
  // The data attributes come from the values before they are held to the axes, so a 400 % swell is
  // drawn at the 300 % edge but still carries 400.
  return "<circle class=\"point\" data-event=\"" + std::to_string(d.event_number) +
         "\" data-channel=\"" + std::string(1, d.channel) + "\" data-duration=\"" +
         short_number(seconds, 2) + "\" data-magnitude=\"" + fixed_number(percent, 1) + "\" cx=\"" +
         coordinate(p.x) + "\" cy=\"" + coordinate(p.y) + "\" r=\"4.5\" fill=\"" +
         channel_colour(d.channel) + "\"><title>" + html_escaped(title) + "</title></circle>\n";
}

}  // namespace

// Logarithmic in x, linear in y, with y growing downwards as in SVG. For 1 s and 50 %: four of the
// six decades give x = 64 + 676 * 4 / 6, about 514.7, and y = 392 - 376 * 50 / 300, about 329.3.
ChartPosition chart_position(double duration_s, double percent) {
  // Holding the duration to at least 100 us also keeps a duration of 0 away from the logarithm.
  const double d = std::clamp(duration_s, kChartFirstSeconds, kChartLastSeconds);
  const double m = std::clamp(percent, 0.0, kChartTopPercent);
  const double decades = std::log10(kChartLastSeconds / kChartFirstSeconds);
  return {kPlotLeft + (kPlotRight - kPlotLeft) * std::log10(d / kChartFirstSeconds) / decades,
          kPlotBottom - (kPlotBottom - kPlotTop) * m / kChartTopPercent};
}

std::string channel_colour(char channel) {
  switch (channel) {
    case 'A':
      return "#d62728";
    case 'B':
      return "#1f6fd1";
    case 'C':
      return "#2b9a3c";
    default:
      return "#8c4fc0";
  }
}

// A disturbance without a nominal has no magnitude and so no place on the chart; currents are left
// out because the curves are voltage limits.
bool on_chart(const Disturbance& d) { return d.voltage && d.magnitude_percent.has_value(); }

std::string chart_svg(const std::vector<Disturbance>& disturbances) {
  std::string svg = "<svg id=\"itic-chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                    std::to_string(kChartWidth) + " " + std::to_string(kChartHeight) +
                    "\" width=\"" + std::to_string(kChartWidth) + "\" height=\"" +
                    std::to_string(kChartHeight) +
                    "\" role=\"img\" aria-label=\"ITIC and SEMI F47 chart of the disturbances\">\n";
  svg += axes();
  svg += polyline(itic_upper_outline(kChartFirstSeconds, kChartLastSeconds), "itic");
  svg += polyline(itic_lower_outline(kChartFirstSeconds, kChartLastSeconds), "itic");
  svg += polyline(f47_outline(), "f47");
  // Curve labels are placed by chart values, here 20 s and 118 %, so they follow the curves if the
  // scale changes.
  const ChartPosition itic_label = chart_position(20, 118);
  svg += "<text class=\"curve-label itic-label\" x=\"" + coordinate(itic_label.x) + "\" y=\"" +
         coordinate(itic_label.y) + "\">ITIC</text>\n";
  const ChartPosition f47_label = chart_position(0.052, 40);
  svg += "<text class=\"curve-label f47-label\" x=\"" + coordinate(f47_label.x) + "\" y=\"" +
         coordinate(f47_label.y) + "\">SEMI F47</text>\n";
  // The group is written even when no disturbance qualifies, so the element with this id is
  // present in every chart.
  svg += "<g id=\"points\">\n";
  for (const Disturbance& d : disturbances) {
    if (on_chart(d)) svg += point(d);
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

// Escapes text for element content and for attribute values in either kind of quotes. Works byte
// by byte, so the input must be 8-bit characters: a UTF-8 sequence would come out as one reference
// per byte.
std::string html_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default: {
        // char may be signed; without the cast a byte such as 0xE9 would be negative and become a
        // blank instead of "&#233;".
        const auto byte = static_cast<unsigned char>(c);
        // Record texts come from the analyzer as 8-bit characters: control characters become
        // blanks, the upper half character references, so the page stays valid UTF-8.
        if (byte < 0x20 || byte == 0x7F) {
          out += ' ';
        } else if (byte >= 0x80) {
          out += "&#" + std::to_string(byte) + ";";
        } else {
          out += c;
        }
      }
    }
  }
  return out;
}

}  // namespace qvr::exports
