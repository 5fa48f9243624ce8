#include "main/export/curves.h"

#include <cmath>

namespace qvr::exports {

namespace {

constexpr double kOneMs = 0.001;
constexpr double kThreeMs = 0.003;
constexpr double kTwentyMs = 0.02;
constexpr double kHalfSecond = 0.5;
constexpr double kTenSeconds = 10;

// A level computed on a sloped boundary can miss its exact value by a rounding step, so the
// comparisons with a level allow this share of it.
constexpr double kLevelSlack = 1e-9;

bool at_most(double magnitude, double level) {
  return shown_percent(magnitude) <= level * (1 + kLevelSlack);
}
bool at_least(double magnitude, double level) {
  return shown_percent(magnitude) >= level * (1 - kLevelSlack);
}

// The level at d on the straight line (in log duration) from (d0, p0) to (d1, p1).
double log_line(double d, double d0, double p0, double d1, double p1) {
  return p0 + (p1 - p0) * std::log(d / d0) / std::log(d1 / d0);
}

}  // namespace

double shown_percent(double magnitude_percent) { return std::round(magnitude_percent * 10) / 10; }

std::string_view curve_verdict_name(CurveVerdict verdict) {
  switch (verdict) {
    case CurveVerdict::inside:
      return "inside";
    case CurveVerdict::outside:
      return "outside";
    case CurveVerdict::not_covered:
      break;
  }
  return "n/a";
}

double itic_upper_percent(double d) {
  if (d <= kIticFirstVertexSeconds) return 500;
  if (d <= kOneMs) return log_line(d, kIticFirstVertexSeconds, 500, kOneMs, 200);
  if (d <= kThreeMs) return log_line(d, kOneMs, 200, kThreeMs, 140);
  if (d <= kHalfSecond) return 120;
  return 110;
}

double itic_lower_percent(double d) {
  if (d <= kTwentyMs) return 0;
  if (d <= kHalfSecond) return 70;
  if (d <= kTenSeconds) return 80;
  return 90;
}

CurveVerdict itic_verdict(double d, double m) {
  return at_least(m, itic_lower_percent(d)) && at_most(m, itic_upper_percent(d))
             ? CurveVerdict::inside
             : CurveVerdict::outside;
}

bool below_itic(double d, double m) { return !at_least(m, itic_lower_percent(d)); }

double f47_required_percent(double d) {
  if (d < 0.05 || d > 1.0) return 0;
  if (d <= 0.2) return 50;
  if (d <= 0.5) return 70;
  return 80;
}

CurveVerdict f47_verdict(double d, double m, bool sag) {
  if (!sag || d < 0.05 || d > 1.0) return CurveVerdict::not_covered;
  return at_least(m, f47_required_percent(d)) ? CurveVerdict::inside : CurveVerdict::outside;
}

std::vector<CurvePoint> itic_upper_outline(double first_s, double last_s) {
  std::vector<CurvePoint> points{{first_s, 500}, {kIticFirstVertexSeconds, 500}};
  // The sloped parts as short straight pieces, so that a chart on any axis draws them right.
  for (int i = 1; i <= 16; ++i) {
    const double d =
        kIticFirstVertexSeconds * std::pow(kThreeMs / kIticFirstVertexSeconds, i / 16.0);
    points.push_back({d, itic_upper_percent(d)});
  }
  points.push_back({kThreeMs, 120});
  points.push_back({kHalfSecond, 120});
  points.push_back({kHalfSecond, 110});
  points.push_back({last_s, 110});
  return points;
}

std::vector<CurvePoint> itic_lower_outline(double first_s, double last_s) {
  return {{first_s, 0},      {kTwentyMs, 0},    {kTwentyMs, 70},   {kHalfSecond, 70},
          {kHalfSecond, 80}, {kTenSeconds, 80}, {kTenSeconds, 90}, {last_s, 90}};
}

std::vector<CurvePoint> f47_outline() {
  return {{0.05, 0}, {0.05, 50}, {0.2, 50}, {0.2, 70}, {0.5, 70}, {0.5, 80}, {1.0, 80}, {1.0, 100}};
}

}  // namespace qvr::exports
