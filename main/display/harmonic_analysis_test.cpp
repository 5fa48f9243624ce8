// The harmonic analysis: points per cycle, the cycle's points taken from decoded samples, the
// transform's amplitudes and phases, and the results of simulator waveforms with known
// harmonics.
#include "main/display/harmonic_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "main/display/event_loader.h"
#include "main/display/harmonic_texts.h"
#include "testkit/scenarios/scenario_locations.h"

namespace qvr::display {
namespace {

TEST(HarmonicAnalysis, CycleLengthsAndFrequencies) {
  struct Case {
    int tenths, points;
    double ticks;
  } cases[] = {{600, 120, 30720}, {500, 144, 36864}, {650, 110, 18432000.0 / 650},
               {450, 160, 40960}, {576, 125, 32000}, {599, 120, 18432000.0 / 599}};
  for (const Case& c : cases) {
    EXPECT_EQ(points_per_cycle(c.tenths), c.points) << c.tenths;
    EXPECT_DOUBLE_EQ(cycle_ticks(c.tenths), c.ticks) << c.tenths;
  }
  // A cycle's frequency, held within 45.0 to 65.0 Hz.
  EXPECT_EQ(frequency_tenths_for_cycle(30720), 600);
  EXPECT_EQ(frequency_tenths_for_cycle(36864), 500);
  EXPECT_EQ(frequency_tenths_for_cycle(30771), 599);
  EXPECT_EQ(frequency_tenths_for_cycle(28160), 650);  // 65.45 Hz
  EXPECT_EQ(frequency_tenths_for_cycle(47000), 450);
  EXPECT_EQ(frequency_tenths_for_cycle(0), 650);
}

TEST(HarmonicAnalysis, PhaseQuadrants) {
  struct Case {
    double re, im, degrees;
  } cases[] = {{1, 0, 0},     {1, 1, 45},   {0, 1, 90},   {-1, 1, 135}, {-1, 0, 180},
               {-1, -1, 225}, {0, -1, 270}, {1, -1, 315}, {0, 0, 270},  {1, -0.001, 0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(harmonic_phase(c.re, c.im), c.degrees, 1e-9) << c.re << "," << c.im;
  }
}

std::vector<double> wave(int n, std::initializer_list<std::array<double, 3>> parts) {
  // parts: harmonic, amplitude, phase in degrees of a cosine
  std::vector<double> points(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    for (const auto& [h, a, phase] : parts) {
      points[static_cast<std::size_t>(j)] +=
          a * std::cos(2 * std::numbers::pi * h * j / n + phase * std::numbers::pi / 180);
    }
  }
  return points;
}

TEST(HarmonicAnalysis, PureSineGivesSeventyPointFiveTimesItsPeak) {
  for (int n : {110, 120, 144, 160}) {
    HarmonicAnalysis a(wave(n, {{1, 200, 0}}));
    a.compute_all();
    EXPECT_NEAR(a.value(1).amplitude, 70.5 * 200, 1e-6) << n;
    EXPECT_NEAR(a.fundamental(), 141.0, 1e-8) << n;
    EXPECT_EQ(a.value(1).phase_degrees, 0);
    for (int h = 2; h <= kHarmonicCount; ++h) EXPECT_LT(a.value(h).percent, 1e-9) << n << " h" << h;
    EXPECT_LT(a.total_distortion(), 1e-8);
  }
}

TEST(HarmonicAnalysis, PercentagesSumsPhasesAndLargestFour) {
  // 6 % 2nd, 10 % 3rd, 4 % 4th, 3 % 7th, 1 % 9th.
  HarmonicAnalysis a(
      wave(120, {{1, 100, 0}, {2, 6, -90}, {3, 10, 180}, {4, 4, 0}, {7, 3, 90}, {9, 1, 45}}));
  a.compute_all();
  EXPECT_NEAR(a.value(2).percent, 6, 1e-9);
  EXPECT_NEAR(a.value(3).percent, 10, 1e-9);
  EXPECT_NEAR(a.value(9).percent, 1, 1e-9);
  EXPECT_NEAR(a.total_distortion(), std::sqrt(36 + 100 + 16 + 9 + 1), 1e-9);
  EXPECT_NEAR(a.odd_distortion(), std::sqrt(100 + 9 + 1), 1e-9);
  EXPECT_NEAR(a.even_distortion(), std::sqrt(36 + 16), 1e-9);
  // The sine sum of a cosine at phase p is -sin(p): the phase reads -p, brought into 0...359.
  EXPECT_EQ(a.value(2).phase_degrees, 90);
  EXPECT_EQ(a.value(3).phase_degrees, 180);
  EXPECT_EQ(a.value(7).phase_degrees, 270);
  EXPECT_EQ(a.value(9).phase_degrees, 315);
  const auto& top = a.largest();
  EXPECT_EQ(top[0].harmonic, 3);
  EXPECT_EQ(top[1].harmonic, 2);
  EXPECT_EQ(top[2].harmonic, 4);
  EXPECT_EQ(top[3].harmonic, 7);
  EXPECT_NEAR(top[2].percent, 4, 1e-9);
}

TEST(HarmonicAnalysis, StoppedEarlyKeepsWhatWasComputed) {
  HarmonicAnalysis a(wave(120, {{1, 100, 0}, {3, 5, 0}, {5, 3, 0}}));
  for (int i = 0; i < 4; ++i) a.compute_next();
  EXPECT_EQ(a.computed(), 4);
  EXPECT_NEAR(a.total_distortion(), 5, 1e-9);  // the 5th is not computed yet
  EXPECT_EQ(a.largest()[0].harmonic, 3);
  EXPECT_EQ(a.largest()[3].harmonic, 0);  // only harmonics 2 to 4 can have been placed
}

TEST(HarmonicAnalysis, ZeroFundamentalAndDamagedValuesGiveZeroPercentages) {
  HarmonicAnalysis zero(std::vector<double>(120, 0.0));
  zero.compute_all();
  EXPECT_EQ(zero.value(1).amplitude, 0);
  EXPECT_EQ(zero.value(5).percent, 0);
  EXPECT_EQ(zero.largest()[0].harmonic, 0);

  std::vector<double> damaged = wave(120, {{1, 100, 0}});
  damaged[7] = std::nan("");
  damaged[9] = INFINITY;
  HarmonicAnalysis a(damaged);
  a.compute_all();
  EXPECT_TRUE(std::isfinite(a.total_distortion()));
  EXPECT_TRUE(std::isfinite(a.value(1).amplitude));
}

// ---- the points of a cycle ----

DecodedSamples samples_of(std::vector<std::int32_t> values, std::vector<std::int32_t> ticks) {
  return DecodedSamples{std::move(values), std::move(ticks)};
}

TEST(HarmonicAnalysis, CyclePointsSkipFastSamplesAndStartAtTheWindow) {
  // Ordinary points at 0, 256; a fast run at 257..259 with its connecting sample at 260; then
  // 512, 768, 1024.
  const DecodedSamples s = samples_of({10, 20, 90, 95, 96, 96, 30, 40, 50},
                                      {0, 256, 257, 258, 259, 260, 512, 768, 1024});
  EXPECT_EQ(cycle_points(s, 0.5, 0, 4), (std::vector<double>{5, 10, 15, 20}));
  // From the first sample at or after 300: 512.
  EXPECT_EQ(cycle_points(s, 1, 300, 3), (std::vector<double>{30, 40, 50}));
  // A fast sample that falls on the grid (a run longer than 255 ticks) is taken.
  const DecodedSamples long_run = samples_of({1, 7, 8, 9}, {0, 255, 256, 257});
  EXPECT_EQ(cycle_points(long_run, 1, 1, 1), (std::vector<double>{8}));
}

TEST(HarmonicAnalysis, MissingPointsOfAShortRecordStepTowardsTheSecondSample) {
  // 100 samples at 60 Hz: last index 99, N = 120; 21 steps from sample 99 towards sample 1.
  std::vector<std::int32_t> values(100), ticks(100);
  for (int i = 0; i < 100; ++i) {
    values[static_cast<std::size_t>(i)] = i == 1 ? 10 : (i == 99 ? 52 : 0);
    ticks[static_cast<std::size_t>(i)] = 256 * i;
  }
  const std::vector<double> p = cycle_points(samples_of(values, ticks), 2, 0, 120);
  ASSERT_EQ(p.size(), 120u);
  EXPECT_EQ(p[99], 104);
  EXPECT_DOUBLE_EQ(p[100], 104 - 4);  // (20 - 104) / 21 = -4 a step
  EXPECT_DOUBLE_EQ(p[119], 104 - 4 * 20);
  // One step more would reach the second sample's value.
  EXPECT_DOUBLE_EQ(p[119] - 4, 20);
}

TEST(HarmonicAnalysis, MissingPointsOfALongRecordRepeatTheLastValue) {
  std::vector<std::int32_t> values(200), ticks(200);
  for (int i = 0; i < 200; ++i) {
    values[static_cast<std::size_t>(i)] = i;
    ticks[static_cast<std::size_t>(i)] = 256 * i;
  }
  const std::vector<double> p = cycle_points(samples_of(values, ticks), 1, 150 * 256, 120);
  ASSERT_EQ(p.size(), 120u);
  EXPECT_EQ(p[49], 199);
  EXPECT_EQ(p[50], 199);
  EXPECT_EQ(p[119], 199);
  // A record of one sample repeats it.
  EXPECT_EQ(cycle_points(samples_of({7}, {0}), 1, 0, 3), (std::vector<double>{7, 7, 7}));
  EXPECT_EQ(cycle_points(samples_of({}, {}), 1, 0, 2), (std::vector<double>{0, 0}));
}

// ---- simulator waveforms ----

HarmonicAnalysis analyse_scenario(const std::string& json, double left_tick, int tenths) {
  const database::ConvertedLocation location = testkit::location_from_scenario(json);
  for (const database::IndexRecord& r : location.index.records) {
    if (r.type != database::kTypeWaveform) continue;
    const auto data = load_waveform_samples(ByteView(location.graph), r);
    EXPECT_TRUE(data.has_value());
    HarmonicAnalysis a(
        cycle_points(data->samples, r.waveform_scale, left_tick, points_per_cycle(tenths)));
    a.compute_all();
    return a;
  }
  ADD_FAILURE() << "no waveform record";
  return HarmonicAnalysis({});
}

std::string harmonic_scenario(double frequency_hz, const std::string& harmonics) {
  return R"({"site": "HARMONICS", "setups": [{"setup": 1, "ranges": {"A": 4}}],
    "events": [{"number": 1, "date": "05/01/95", "time": "12:00:00", "kind": "waveform", "setup": 1,
      "cycles": 4, "frequency_hz": )" +
         std::to_string(frequency_hz) +
         R"(, "channels": {"A": {"nominal_rms": 120, "harmonics": )" + harmonics + "}}}]}";
}

TEST(HarmonicAnalysis, SimulatorWaveformWithThirdAndFifthHarmonics) {
  struct Case {
    double hz;
    int tenths;
  } cases[] = {{60, 600}, {50, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    HarmonicAnalysis a = analyse_scenario(
        harmonic_scenario(c.hz, R"([{"order": 3, "percent": 5}, {"order": 5, "percent": 3}])"),
        256 * 40, c.tenths);
    EXPECT_EQ(distortion_field(a.value(3).percent), "    5.0%");
    EXPECT_EQ(distortion_field(a.value(5).percent), "    3.0%");
    // sqrt(25 + 9) = 5.83; the 12-bit samples move it by a few hundredths.
    EXPECT_NEAR(a.total_distortion(), std::sqrt(34.0), 0.05);
    EXPECT_NEAR(a.odd_distortion(), std::sqrt(34.0), 0.05);
    EXPECT_EQ(distortion_field(a.even_distortion()), "    0.0%");
    EXPECT_EQ(a.largest()[0].harmonic, 3);
    EXPECT_EQ(a.largest()[1].harmonic, 5);
    // 120 V RMS: the fundamental reads 120 x 1.41 / sqrt 2, within the counts' rounding.
    EXPECT_NEAR(a.fundamental(), 120 * 1.41 / std::sqrt(2.0), 0.6);
  }
}

TEST(HarmonicAnalysis, WrongFrequencyLeaksIntoNeighbouringHarmonics) {
  // A 50 Hz wave analysed over a 60 Hz window is not one whole cycle: the distortion shows it.
  HarmonicAnalysis a = analyse_scenario(harmonic_scenario(50, "[]"), 0, 600);
  EXPECT_GT(a.total_distortion(), 5);
}

}  // namespace
}  // namespace qvr::display
