// Turning a channel's sample words into plot points: a value and a tick for each word.
//
// Ordinary waveform points lie 256 ticks apart, the first at tick 0. Fast (impulse) samples
// continue one tick at a time from the point before them and are scaled up by the channel's
// multiplier; the first ordinary word after a run of them repeats the last fast value one tick
// later, and the next ordinary point is back on the 256-tick grid.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qvr::display {

inline constexpr int kTicksPerPoint = 256;
inline constexpr int kMaxSampleCount = 32767;

// Multipliers of fast samples: voltage channels, and current channels (24 / sqrt 2, rounded).
inline constexpr int kVoltageFastMultiplier = 24;
inline constexpr int kCurrentFastMultiplier = 17;

// True for a current channel: its channel units start with "A" ("Amps").
bool is_current_units(std::string_view channel_units);
// The fast-sample multiplier for a channel's units.
int fast_multiplier(std::string_view channel_units);

struct DecodedSamples {
  // Values in sample counts (fast samples already multiplied). Kept wider than 16 bits, so a
  // large fast sample times its multiplier keeps its value.
  std::vector<std::int32_t> values;
  std::vector<std::int32_t> ticks;
  std::int32_t last_tick() const { return ticks.empty() ? 0 : ticks.back(); }
};

// The 12-bit two's-complement value of a sample word (bits 0-11).
int sample_value(std::uint16_t word);
inline bool is_fast_sample(std::uint16_t word) { return (word & 0x8000) != 0; }

// Decodes the words in one pass. Fast samples whose value differs by at most one from the
// previous fast sample take that value, so that a run shows no one-count flicker.
DecodedSamples decode_samples(std::span<const std::uint16_t> words, int fast_multiplier);

}  // namespace qvr::display
