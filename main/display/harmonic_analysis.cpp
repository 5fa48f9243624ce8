/*
 * Picks the points of one cycle out of decoded samples and measures how strong each harmonic in
 * them is. The frequency decides the point count, cycle_points collects that many values, and
 * HarmonicAnalysis keeps them with a CycleTable built for the same count. Each compute_next call
 * sends the points through transform_harmonic, then updates the distortion sums and the ranking.
 * Harmonic 1 has to come first, because later percentages divide by its amplitude.
 */
#include "main/display/harmonic_analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qvr::display {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

int points_per_cycle(int frequency_tenths) {
  const int tenths = std::clamp(frequency_tenths, kLowestFrequencyTenths, kHighestFrequencyTenths);
  // Whole-number division drops the rest: 599 gives 120.2, so 120 points. The clamp keeps the
  // divisor off zero and the result at 160 or less.
  return 72000 / tenths;
}

double cycle_ticks(int frequency_tenths) {
  const int tenths = std::clamp(frequency_tenths, kLowestFrequencyTenths, kHighestFrequencyTenths);
  return kTicksPerTenSeconds / tenths;
}

int frequency_tenths_for_cycle(double ticks) {
  // Written as a negated test so that NaN is caught too, along with zero and negative lengths.
  if (!(ticks > 0)) return kHighestFrequencyTenths;
  const double tenths = std::round(kTicksPerTenSeconds / ticks);
  // Clamped while still a double, since a very short cycle gives a figure too large for an int.
  return static_cast<int>(std::clamp(tenths, static_cast<double>(kLowestFrequencyTenths),
                                     static_cast<double>(kHighestFrequencyTenths)));
}

std::vector<double> cycle_points(const DecodedSamples& samples, double waveform_scale,
                                 double left_tick, int count) {
  std::vector<double> points;
  if (count <= 0) return points;
  points.reserve(static_cast<std::size_t>(count));
  const std::size_t n = std::min(samples.values.size(), samples.ticks.size());
  std::size_t i = 0;
  while (i < n && samples.ticks[i] < left_tick) ++i;
  for (; i < n && static_cast<int>(points.size()) < count; ++i) {
    // Points lie 256 ticks apart, so a sample between grid ticks is skipped without counting
    // towards `count`.
    if (samples.ticks[i] % kTicksPerPoint != 0) continue;
    points.push_back(finite_or_zero(samples.values[i] * waveform_scale));
  }
  if (static_cast<int>(points.size()) == count) return points;

  // The record ended first. u is the last sample index.
  const int u = static_cast<int>(n) - 1;
  const double last =
      u >= 0 ? finite_or_zero(samples.values[static_cast<std::size_t>(u)] * waveform_scale) : 0.0;
  double step = 0;
  // With u = 99 and count = 120 the difference is spread over 21 steps. A record longer than the
  // cycle keeps step at 0.
  if (u >= 1 && u < count) {
    const double second = finite_or_zero(samples.values[1] * waveform_scale);
    step = (second - last) / (count - u);
  }
  for (int k = 1; static_cast<int>(points.size()) < count; ++k) points.push_back(last + step * k);
  return points;
}

bool CycleTable::built_for(int n) const {
  // The angles fill entries 1 to n, at most 160, so entries 0 and 165 are free to hold markers.
  return sine_[0] == n && cosine_[0] == kCosineMarker && sine_[kEntries - 1] == kSineEndMarker;
}

void CycleTable::prepare(int n) {
  if (built_for(n)) return;
  for (int i = 1; i <= n; ++i) {
    const double angle = 2.0 * std::numbers::pi * (i - 1) / n;
    sine_[static_cast<std::size_t>(i)] = std::sin(angle);
    cosine_[static_cast<std::size_t>(i)] = std::cos(angle);
  }
  sine_[0] = n;
  cosine_[0] = kCosineMarker;
  sine_[kEntries - 1] = kSineEndMarker;
}

void CycleTable::clear_markers() {
  sine_[0] = 0;
  cosine_[0] = 0;
  sine_[kEntries - 1] = 0;
}

double harmonic_phase(double re, double im) {
  // Example: (-1, 1) gives -45, then +180 makes 135; (-1, -1) gives 45, then -180 makes -135,
  // which ends as 225.
  double phase = re == 0 ? -90.0 : std::atan(im / re) * kDegreesPerRadian;
  if (re <= 0 && im > 0) {
    phase += 180;
  } else if (re < 0) {
    phase -= 180;
  }
  // The fmod matters for small negatives: -0.3 rounds to 0, becomes 360 and must read 0.
  if (phase < 0) phase = std::fmod(std::round(phase) + 360, 360);
  return phase;
}

HarmonicValue transform_harmonic(std::span<const double> points, int harmonic,
                                 const CycleTable& table) {
  const int n = static_cast<int>(points.size());
  HarmonicValue out;
  if (n == 0) return out;
  double re = 0;
  double im = 0;
  for (int j = 0; j < n; ++j) {
    // The angle wraps after each full turn. For n = 120, harmonic 7 and j = 20, 140 % 120 + 1
    // picks entry 21, which is 60 degrees.
    const int i = static_cast<int>((static_cast<long long>(j) * harmonic) % n) + 1;
    re += points[static_cast<std::size_t>(j)] * table.cosine(i);
    im += points[static_cast<std::size_t>(j)] * table.sine(i);
  }
  out.amplitude = kAmplitudeFactor * std::sqrt(re * re + im * im) / n;
  out.phase_degrees = static_cast<int>(std::round(harmonic_phase(re, im)));
  return out;
}

HarmonicAnalysis::HarmonicAnalysis(std::vector<double> points) : points_(std::move(points)) {
  // The table has room for 160 angles at most, so extra points are cut before it is built.
  if (points_.size() > static_cast<std::size_t>(kMostPointsPerCycle))
    points_.resize(kMostPointsPerCycle);
  for (double& p : points_) p = finite_or_zero(p);
  // With room for all 50 reserved, a reference returned by compute_next stays valid while the
  // later harmonics are appended.
  values_.reserve(kHarmonicCount);
  // Every analysis builds its table afresh.
  table_.clear_markers();
  if (!points_.empty()) table_.prepare(point_count());
}

const HarmonicValue& HarmonicAnalysis::compute_next() {
  const int h = computed() + 1;
  HarmonicValue v = transform_harmonic(points_, h, table_);
  if (h >= 2) {
    const double fundamental = values_.front().amplitude;
    v.percent = fundamental != 0 ? 100.0 * v.amplitude / fundamental : 0.0;
    if (!std::isfinite(v.percent)) v.percent = 0;
    insert_largest(v.percent, h);
    const double square = v.percent * v.percent;
    total_squares_ += square;
    (h % 2 == 0 ? even_squares_ : odd_squares_) += square;
  }
  values_.push_back(v);
  return values_.back();
}

void HarmonicAnalysis::compute_all() {
  while (!finished()) compute_next();
}

double HarmonicAnalysis::fundamental() const {
  return values_.empty() ? 0.0 : values_.front().amplitude / 100.0;
}

double HarmonicAnalysis::total_distortion() const { return std::sqrt(total_squares_); }
double HarmonicAnalysis::odd_distortion() const { return std::sqrt(odd_squares_); }
double HarmonicAnalysis::even_distortion() const { return std::sqrt(even_squares_); }

void HarmonicAnalysis::insert_largest(double percent, int harmonic) {
  // The strict comparison puts a tie behind the earlier harmonic, and keeps a 0 % harmonic out of
  // the unfilled places.
  auto at = std::find_if(largest_.begin(), largest_.end(),
                         [percent](const LargestHarmonic& e) { return e.percent < percent; });
  if (at == largest_.end()) return;
  // Moves the smaller entries down one place and drops the last: 5 put into 10, 6, 4, 3 leaves 10,
  // 6, 5, 4.
  std::move_backward(at, largest_.end() - 1, largest_.end());
  *at = LargestHarmonic{percent, harmonic};
}

}  // namespace qvr::display
