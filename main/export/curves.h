// The voltage tolerance curves disturbances are judged by: the ITIC curve (2000 revision,
// formerly CBEMA) and the SEMI F47-0706 ride-through curve. Magnitudes are in per cent of the
// nominal, durations in seconds.
//
// Both curves are step rules in log duration: between two vertices a boundary is either flat
// or a straight line on a log duration axis. A point on a boundary counts as inside; where a
// boundary steps (a vertical segment at one duration), the point at that duration is judged
// by the more lenient of the two levels, since it lies on the vertical segment.
//
// A magnitude is judged as it is shown, to a tenth of a per cent: 253 V of 230 V is
// 110.00000000000001 % in binary and 166.4 V of 208 V, stored in single precision, 79.999997 %;
// both are shown and judged as on the boundary (110.0 %, 80.0 %), so that no verdict
// contradicts the figure beside it.
#pragma once

#include <string_view>
#include <vector>

namespace qvr::exports {

enum class CurveVerdict {
  inside,
  outside,
  not_covered,  // the curve says nothing about this duration or this kind of disturbance
};

std::string_view curve_verdict_name(CurveVerdict verdict);

// The magnitude to the tenth of a per cent the tables show, which every rule judges.
double shown_percent(double magnitude_percent);

// ITIC: upper boundary 500 % at 0.01 cycle of 60 Hz (1/6000 s), a straight line in log
// duration to 200 % at 1 ms and on to 140 % at 3 ms, then 120 % up to 0.5 s and 110 % beyond
// (500 % also before 0.01 cycle); lower boundary 0 % up to 20 ms, 70 % up to 0.5 s, 80 % up
// to 10 s, 90 % beyond.
inline constexpr double kIticFirstVertexSeconds = 1.0 / 6000.0;
double itic_upper_percent(double duration_s);
double itic_lower_percent(double duration_s);
// Inside when lower <= magnitude <= upper.
CurveVerdict itic_verdict(double duration_s, double magnitude_percent);
// Below the lower boundary (the events SARFI-ITIC counts).
bool below_itic(double duration_s, double magnitude_percent);

// SEMI F47-0706: equipment must ride through sags to 50 % for 50-200 ms, to 70 % for
// 200-500 ms and to 80 % for 0.5-1 s. A sag of 50 ms to 1 s is inside when its magnitude is at
// least the level for its duration; a sag shorter or longer, and any swell, is not covered.
double f47_required_percent(double duration_s);  // 0 outside 50 ms to 1 s
CurveVerdict f47_verdict(double duration_s, double magnitude_percent, bool sag);

// The boundaries as polylines for a chart: (duration in seconds, per cent) from the first
// duration to the last, vertical steps as two points at one duration.
struct CurvePoint {
  double duration_s = 0;
  double percent = 0;
};
std::vector<CurvePoint> itic_upper_outline(double first_s, double last_s);
std::vector<CurvePoint> itic_lower_outline(double first_s, double last_s);
std::vector<CurvePoint> f47_outline();

}  // namespace qvr::exports
