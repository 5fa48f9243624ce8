// Synthesis of a waveform record's sample stream and channel summaries from a signal
// description.
//
// Ordinary points lie 256 ticks apart (one tick is 1/1 843 200 s). An impulse becomes a run of
// fast samples, one tick apart, starting one tick after the ordinary point of the slot it falls
// in; the run is closed by one ordinary word (a filler whose value repeats the last fast sample
// in point counts), and the next ordinary point lies on the next 256-tick boundary after the
// run. Fast samples are stored as counts x impulse factor / 24, the inverse of what readers
// apply, so that they show the value in waveform-point counts.
#pragma once

#include <cstdint>
#include <vector>

#include "common/analyzer/range_codes.h"
#include "common/result.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::qvrsim {

inline constexpr double kTicksPerSecond = 1843200.0;
inline constexpr int kTicksPerPoint = 256;

// The twelve summary bytes of one channel, as words.
struct SummaryWords {
  std::uint16_t rms_max = 0;  // compact
  std::uint16_t rms_min = 0;  // compact
  std::uint16_t impulse_count = 0;
  std::uint16_t positive_peak = 0;  // signed, peak-scale units
  std::uint16_t negative_peak = 0;
  std::uint16_t phase_degrees = 0;
};

// One channel's words grouped by 256-tick slot: slots[k] holds the ordinary point of slot k
// and, when an impulse starts there, its fast run and filler. Slots covered by a long run are
// empty.
struct ChannelWaveform {
  std::vector<std::vector<std::uint16_t>> slots;
  double first_cycle_rms = 0;  // units, the RMS of the record's first cycle
  double rms_max = 0;          // units, over whole cycles
  double rms_min = 0;
  int impulse_count = 0;
  int positive_peak_units_word = 0;  // peak-scale units, 0 without impulses
  int negative_peak_units_word = 0;
  int worst_phase_degrees = 0;
};

// Number of 256-tick slots in duration_ms (at least 1).
int slot_count(double duration_ms);

// Synthesizes one channel (0 A ... 3 D) of range over slot_count slots.
ChannelWaveform synthesize_channel(const ChannelSignal& signal, int channel,
                                   const analyzer::RangeInfo& range, double frequency_hz,
                                   int slots);

// The interleaved stream of the channels (slot by slot, channels in order), without the end
// word.
std::vector<std::uint16_t> interleave(const std::vector<const ChannelWaveform*>& channels);

// Summary words of a synthesized channel with the scenario's overrides applied; fails when a
// value does not fit a compact number.
Result<SummaryWords> summary_words(const ChannelWaveform* computed, const SummaryOverride& over);

}  // namespace qvr::qvrsim
