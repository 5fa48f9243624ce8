// The harmonic content of one cycle of a waveform: the cycle's points taken from the decoded
// samples, a discrete Fourier transform at each harmonic 1 to 50 against a precomputed sine
// and cosine table, the percentages of the fundamental, the total, odd and even distortion
// and the four largest harmonics.
//
// The analysis runs one harmonic at a time (HarmonicAnalysis::compute_next), so that the
// screen can show the running results after each one and stop when the user asks.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "main/display/sample_decoder.h"

namespace qvr::display {

inline constexpr int kHarmonicCount = 50;
// The fundamental frequency in tenths of a hertz: 45.0 to 65.0 Hz.
inline constexpr int kLowestFrequencyTenths = 450;
inline constexpr int kHighestFrequencyTenths = 650;
// Ticks in ten seconds: the cycle length in ticks is this over the frequency in tenths.
inline constexpr double kTicksPerTenSeconds = 18432000.0;
// Points per cycle never exceed this (160 at 45 Hz).
inline constexpr int kMostPointsPerCycle = 160;
// Amplitude factor of the transform: 141 / N gives 1.41 x the RMS of a harmonic, so that the
// fundamental shown as A(1) / 100 reads close to the RMS of a sine (0.705 x its peak).
inline constexpr double kAmplitudeFactor = 141.0;

// Points per cycle: the whole part of 7200 / f (120 at 60 Hz, 144 at 50 Hz, 110 at 65 Hz,
// 160 at 45 Hz). Worked out in whole numbers, so that a frequency such as 57.6 Hz gives its
// exact 125 points.
int points_per_cycle(int frequency_tenths);
// Cycle length in ticks: 1 843 200 / f (30720 at 60 Hz, 36864 at 50 Hz).
double cycle_ticks(int frequency_tenths);
// The frequency, in tenths of a hertz, of a cycle `ticks` long, rounded to a whole number and
// held within 45.0 to 65.0 Hz.
int frequency_tenths_for_cycle(double ticks);

// The N points of the cycle that starts at `left_tick`, in display units (value x waveform
// scale): from the first sample at or after left_tick, the next N samples whose tick is a
// multiple of 256, so that fast samples and the connecting sample after a run of them are
// passed over. When the record ends first, the missing points continue from the last
// sample's value: in a straight line towards the second sample's value for a record of at
// most N samples, else repeating the last value. Values that are no numbers count as 0.
std::vector<double> cycle_points(const DecodedSamples& samples, double waveform_scale,
                                 double left_tick, int count);

// Sine and cosine of 2 pi (i - 1) / N for i = 1 ... N, with the marker values that show the
// table was built for this N (N in entry 0 of the sine column, 123456 in entry 0 of the
// cosine column, 654321 in entry 165 of the sine column).
class CycleTable {
 public:
  static constexpr int kEntries = 166;
  static constexpr double kCosineMarker = 123456;
  static constexpr double kSineEndMarker = 654321;

  // True when the markers say the table holds the values for n points.
  bool built_for(int n) const;
  // Builds the table for n points (1 to 160) unless it is built for it already.
  void prepare(int n);
  // Clears the markers, so that the next prepare builds the table again.
  void clear_markers();

  double sine(int i) const { return sine_[static_cast<std::size_t>(i)]; }
  double cosine(int i) const { return cosine_[static_cast<std::size_t>(i)]; }

 private:
  std::array<double, kEntries> sine_{};
  std::array<double, kEntries> cosine_{};
};

// The phase of a harmonic in degrees from its cosine (re) and sine (im) sums: the arctangent
// of im / re turned into the quadrant of (re, im); -90 for re = 0 (90 when im > 0). A negative
// result is rounded to whole degrees and brought into 0 ... 359.
double harmonic_phase(double re, double im);

struct HarmonicValue {
  double amplitude = 0;   // A(h)
  int phase_degrees = 0;  // phi(h), whole degrees
  double percent = 0;     // p(h): 100 A(h) / A(1) for h >= 2 (0 when A(1) is 0); 0 for h = 1
};

// One harmonic of the points: A(h) = 141 x sqrt(re^2 + im^2) / N and its phase, with the table
// prepared for N = points.size().
HarmonicValue transform_harmonic(std::span<const double> points, int harmonic,
                                 const CycleTable& table);

struct LargestHarmonic {
  double percent = 0;
  int harmonic = 0;  // 0: not filled
};

class HarmonicAnalysis {
 public:
  // The points of one cycle (1 to 160 of them).
  explicit HarmonicAnalysis(std::vector<double> points);

  int point_count() const { return static_cast<int>(points_.size()); }
  // Harmonics computed so far (0 to 50).
  int computed() const { return static_cast<int>(values_.size()); }
  bool finished() const { return computed() >= kHarmonicCount; }
  // Computes the next harmonic and adds it to the sums and the four largest; returns it.
  const HarmonicValue& compute_next();
  // Computes every harmonic left.
  void compute_all();

  // Harmonic h (1 ... computed()).
  const HarmonicValue& value(int harmonic) const {
    return values_[static_cast<std::size_t>(harmonic - 1)];
  }
  // The fundamental as shown: A(1) / 100.
  double fundamental() const;
  // Total (2 ... 50), odd (3, 5, ...) and even (2, 4, ...) harmonic distortion in per cent:
  // square roots of the sums of the squared percentages computed so far.
  double total_distortion() const;
  double odd_distortion() const;
  double even_distortion() const;
  // Up to four (percentage, harmonic) pairs, largest first; ties keep the lower harmonic first.
  const std::array<LargestHarmonic, 4>& largest() const { return largest_; }

 private:
  void insert_largest(double percent, int harmonic);

  std::vector<double> points_;
  CycleTable table_;
  std::vector<HarmonicValue> values_;
  double total_squares_ = 0;
  double odd_squares_ = 0;
  double even_squares_ = 0;
  std::array<LargestHarmonic, 4> largest_{};
};

}  // namespace qvr::display
