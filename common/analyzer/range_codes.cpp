#include "common/analyzer/range_codes.h"

namespace qvr::analyzer {

namespace {
// sqrt(2) rounded to single precision.
constexpr float kSqrt2 = 1.41421354f;
// Range 0's 1/120 A per count is the single 0.0083333328, two units in the last place below
// the single nearest to 1/120; location files carry exactly this value, so it is kept bit for bit.
constexpr float kRange0WaveformScale = 0x1.11111p-7f;

constexpr RangeInfo kRanges[kDefinedRangeCodes] = {
    {"Amps", kRange0WaveformScale, 0.01f, 0.001f, kSqrt2},
    {"Amps", 0.05f, 0.1f, 0.01f, kSqrt2},
    {"Amps", 0.5f, 1.0f, 0.1f, kSqrt2},
    {"Amps", 5.0f, 10.0f, 1.0f, kSqrt2},
    {"Volts", 0.5f, 1.0f, 0.1f, 1.0f},
    {"Volts", 0.05f, 0.1f, 0.01f, 1.0f},
};
constexpr RangeInfo kUndefinedRange{};
}  // namespace

const RangeInfo& range_info(int range_code) {
  if (range_code < 0 || range_code >= kDefinedRangeCodes) return kUndefinedRange;
  return kRanges[range_code];
}

double waveform_point_units(int value, const RangeInfo& range) {
  return value * static_cast<double>(range.waveform_scale);
}

double impulse_sample_counts(int value, const RangeInfo& range) {
  if (range.impulse_factor == 0.0f) return 0.0;
  return value * 24.0 / static_cast<double>(range.impulse_factor);
}

double impulse_peak_units(std::uint16_t word, const RangeInfo& range) {
  return static_cast<std::int16_t>(word) * static_cast<double>(range.peak_scale);
}

double limit_units(int counts, const RangeInfo& range) {
  return counts * static_cast<double>(range.limit_factor);
}

}  // namespace qvr::analyzer
