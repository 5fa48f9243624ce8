// Range codes of the analyzer's channels and the conversions of raw counts into units.
//
// A channel byte of a waveform or RMS record carries a range code in bits 0-3. Codes 0 to 5
// are defined; any other code has empty units and zero scales. The scales are single-precision
// values because the location files store them as such.
#pragma once

#include <cstdint>
#include <string_view>

namespace qvr::analyzer {

struct RangeInfo {
  std::string_view units;    // "Amps", "Volts", or empty for an undefined code
  float waveform_scale = 0;  // units per count of a waveform point
  float peak_scale = 0;      // units per count of an impulse peak word
  float limit_factor = 0;    // units per count of a setup-block limit
  float impulse_factor = 0;  // sqrt(2) for current ranges, 1 for voltage ranges
};

inline constexpr int kDefinedRangeCodes = 6;

// The table entry of a range code; codes outside 0 to 5 give the empty entry.
const RangeInfo& range_info(int range_code);

// Waveform point in units: 12-bit value x waveform scale.
double waveform_point_units(int value, const RangeInfo& range);
// Impulse sample in waveform-point counts: 12-bit value x 24 / impulse factor. An undefined
// range (factor 0) gives 0 instead of a division by zero.
double impulse_sample_counts(int value, const RangeInfo& range);
// Impulse peak word (signed 16-bit) in units: word x peak scale.
double impulse_peak_units(std::uint16_t word, const RangeInfo& range);
// Setup-block limit or sensitivity in units: counts x limit factor.
double limit_units(int counts, const RangeInfo& range);

}  // namespace qvr::analyzer
