// The synthesized sample stream as the event display and the conversion decode it.
#include "tools/qvrsim/waveform_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/analyzer/encodings.h"
#include "common/analyzer/range_codes.h"

namespace qvr::qvrsim {
namespace {

struct Decoded {
  std::vector<long long> ticks;
  std::vector<double> counts;  // waveform-point counts (fast samples multiplied back)
  std::vector<bool> fast;
};

// Decodes one channel's words the way the event display does: ordinary points step to the next
// 256-tick boundary, fast samples one tick, and the word after a run one tick repeating it.
Decoded decode(const std::vector<std::uint16_t>& words, int channel, double impulse_factor) {
  Decoded d;
  // Starting at -1 puts the first ordinary point on tick 0, as (-1 & ~255) + 256 = 0.
  long long t = -1;
  bool in_run = false;
  double last_fast = 0;
  for (std::uint16_t w : words) {
    analyzer::SampleWord s = analyzer::decode_sample(w);
    if (s.channel != channel) continue;
    if (s.impulse) {
      ++t;
      last_fast = s.value * 24.0 / impulse_factor;
      d.counts.push_back(last_fast);
      in_run = true;
    } else if (in_run) {
      ++t;
      // The last fast value is repeated instead of reading the filler word, which is rounded and
      // clamped to point counts.
      d.counts.push_back(last_fast);
      in_run = false;
    } else {
      // Moves on even from a grid tick: 7680 gives 7936, and a filler at 8234 gives 8448.
      t = (t & ~255LL) + 256;
      d.counts.push_back(s.value);
    }
    d.ticks.push_back(t);
    d.fast.push_back(s.impulse);
  }
  return d;
}

std::vector<std::uint16_t> flat(const ChannelWaveform& w) { return interleave({&w}); }

// 100 ms at 7200 points a second is 720 slots, six cycles of 120 points. Slot 30 lies a quarter
// cycle in, where 277 x sqrt(2) = 391.7 V is stored as 783 counts.
TEST(WaveformSynth, SineGivesPointsOnTheGridAndItsRms) {
  ChannelSignal s;
  s.amplitude = 277.0 * std::sqrt(2.0);
  const auto& range = analyzer::range_info(4);  // 0.5 V per count
  ChannelWaveform w = synthesize_channel(s, 1, range, 60.0, slot_count(100.0));
  ASSERT_EQ(w.slots.size(), 720u);
  Decoded d = decode(flat(w), 1, range.impulse_factor);
  ASSERT_EQ(d.ticks.size(), 720u);
  EXPECT_EQ(d.ticks[0], 0);
  EXPECT_EQ(d.ticks[719], 719 * 256);
  EXPECT_NEAR(d.counts[30] * 0.5, 391.7, 0.5);  // the crest a quarter cycle in
  EXPECT_NEAR(w.rms_max, 277.0, 0.3);
  EXPECT_NEAR(w.rms_min, 277.0, 0.3);
  EXPECT_EQ(w.impulse_count, 0);
  EXPECT_EQ(w.positive_peak_units_word, 0);
}

// The sag from 50 to 100 ms covers exactly cycles 4 to 6 of 12, so no cycle mixes both levels: 100
// / sqrt(2) = 70.7 outside it, half of that inside.
TEST(WaveformSynth, SagLowersTheRmsOfTheCyclesItCovers) {
  ChannelSignal s;
  s.amplitude = 100.0;
  s.changes.push_back({50.0, 100.0, 0.5});
  ChannelWaveform w = synthesize_channel(s, 0, analyzer::range_info(4), 60.0, slot_count(200.0));
  EXPECT_NEAR(w.first_cycle_rms, 70.7, 0.3);
  EXPECT_NEAR(w.rms_max, 70.7, 0.3);
  EXPECT_NEAR(w.rms_min, 35.36, 0.3);
}

// A 20 % harmonic adds 0.2 squared = 0.04 to the relative mean square, so the RMS is 353.6 x
// sqrt(1.04) = 360.6. At 50 Hz a cycle is 144 points.
TEST(WaveformSynth, HarmonicsRaiseTheRmsBySumOfSquares) {
  ChannelSignal s;
  s.amplitude = 500.0;
  s.harmonics.push_back({5, 20.0, 0.0});
  ChannelWaveform w = synthesize_channel(s, 0, analyzer::range_info(4), 50.0, slot_count(100.0));
  EXPECT_NEAR(w.rms_max, 500.0 / std::sqrt(2.0) * std::sqrt(1.04), 0.5);
}

struct ImpulseCase {
  const char* name;
  int range;
  double peak;
  double duration_us;
};

class ImpulseRuns : public ::testing::TestWithParam<ImpulseCase> {};

// Signal sizes are set in counts of the tested range, so each case has a crest of 100 plus an
// impulse of 600. The runs last 37, 74 and 553 ticks, the last one passing over two grid points.
TEST_P(ImpulseRuns, DecodeToThePeakAtTheirTicksAndRejoinTheGrid) {
  const ImpulseCase& c = GetParam();
  const auto& range = analyzer::range_info(c.range);
  ChannelSignal s;
  s.amplitude = 100.0 * range.waveform_scale;  // 100 counts
  // At 4.1667 ms (a quarter cycle at 60 Hz): the crest, slot 30 (tick 7680).
  Impulse p;
  p.at_ms = 7680.0 / 1843.2;
  p.peak = 600.0 * range.waveform_scale;  // 600 counts above the crest
  p.duration_us = c.duration_us;
  s.impulses.push_back(p);
  ChannelWaveform w = synthesize_channel(s, 3, range, 60.0, 200);
  Decoded d = decode(flat(w), 3, range.impulse_factor);

  long long run_ticks = std::llround(c.duration_us * 1.8432);
  std::size_t first_fast = 31;  // after points 0 ... 30
  ASSERT_GT(d.ticks.size(), first_fast + static_cast<std::size_t>(run_ticks) + 1);
  EXPECT_TRUE(d.fast[first_fast]);
  EXPECT_EQ(d.ticks[first_fast], 7681);
  std::size_t after = first_fast + static_cast<std::size_t>(run_ticks) - 1;
  EXPECT_TRUE(d.fast[after]);
  EXPECT_FALSE(d.fast[after + 1]);  // the filler
  EXPECT_EQ(d.ticks[after + 1], d.ticks[after] + 1);
  // For 553 ticks the run ends at 8233, the filler is at 8234 and the next point at 8448; for 37
  // ticks these are 7717, 7718 and 7936.
  long long next_grid = (d.ticks[after + 1] & ~255LL) + 256;
  EXPECT_EQ(d.ticks[after + 2], next_grid);

  double max_counts = 0;
  for (std::size_t i = first_fast; i <= after; ++i) max_counts = std::max(max_counts, d.counts[i]);
  // Fast words keep 24 / factor counts a step, so the peak is within one step.
  EXPECT_NEAR(max_counts, 700.0, 24.0 / range.impulse_factor);
  EXPECT_EQ(w.impulse_count, 1);
  EXPECT_NEAR(static_cast<double>(w.positive_peak_units_word) * range.peak_scale,
              max_counts * range.waveform_scale, range.peak_scale);
  // The steady signal is near its crest and the impulse is positive, so nothing in the run falls
  // below zero.
  EXPECT_EQ(w.negative_peak_units_word, 0);
  // Tick 7680 is 90 degrees at 60 Hz; even the longest rise, about 55 ticks, moves the peak by
  // less than 1 degree.
  EXPECT_NEAR(w.worst_phase_degrees, 90, 3);
}

INSTANTIATE_TEST_SUITE_P(Table, ImpulseRuns,
                         ::testing::Values(ImpulseCase{"volts_short", 4, 600, 20},
                                           ImpulseCase{"amps_short", 0, 600, 40},
                                           ImpulseCase{"volts_longer_than_a_slot", 5, 600, 300}),
                         [](const ::testing::TestParamInfo<ImpulseCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST(WaveformSynth, CurrentFastWordsStoreRootTwoOver24OfTheCounts) {
  // 100 A on range 2 (0.5 A a count) is 200 counts; stored as 200 x sqrt(2) / 24 = 11.8 -> 12.
  ChannelSignal s;
  Impulse p;
  p.at_ms = 1.0;
  p.peak = 100.0;
  p.duration_us = 10;
  s.impulses.push_back(p);
  ChannelWaveform w = synthesize_channel(s, 0, analyzer::range_info(2), 60.0, 20);
  int largest = 0;
  for (std::uint16_t word : flat(w)) {
    // Bit 15 picks out the fast words. The filler has to be left out: it carries 12 x 24 / sqrt(2)
    // = 204 point counts and would otherwise be the largest.
    if (word & 0x8000) largest = std::max(largest, analyzer::twelve_bit_value(word));
  }
  EXPECT_EQ(largest, 12);
}

TEST(WaveformSynth, ValuesBeyondTwelveBitsSaturate) {
  ChannelSignal s;
  s.amplitude = 5000.0;  // 10000 counts on 0.5 V a count
  // 120 slots are one full cycle at 60 Hz, so both the positive and the negative crest are
  // reached.
  ChannelWaveform w = synthesize_channel(s, 0, analyzer::range_info(4), 60.0, 120);
  int lo = 0, hi = 0;
  for (std::uint16_t word : flat(w)) {
    lo = std::min(lo, analyzer::twelve_bit_value(word));
    hi = std::max(hi, analyzer::twelve_bit_value(word));
  }
  EXPECT_EQ(hi, 2047);
  EXPECT_EQ(lo, -2048);
}

TEST(WaveformSynth, InterleavesChannelsSlotBySlot) {
  ChannelSignal s;
  s.amplitude = 10;
  ChannelWaveform a = synthesize_channel(s, 0, analyzer::range_info(4), 60.0, 3);
  ChannelWaveform c = synthesize_channel(s, 2, analyzer::range_info(4), 60.0, 3);
  // Without impulses each slot holds one word per channel, so three slots of A and C alternate A,
  // C, A, C, A, C.
  std::vector<std::uint16_t> stream = interleave({&a, &c});
  ASSERT_EQ(stream.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(analyzer::decode_sample(stream[i]).channel, i % 2 == 0 ? 0 : 2);
  }
}

}  // namespace
}  // namespace qvr::qvrsim
