/*
 * Feeds hand-built index records to find_disturbances and checks the disturbances that come back:
 * which records start and end each one, its duration, extreme and kind, then its magnitude against
 * a nominal and the curve verdicts. The builders rms() and power() fill just the fields the cases
 * depend on, and a lambda stands in for the sample data, mapping a data offset to an extreme or to
 * nothing. The pairing cases are rows of one table run through one loop, so a new rule needs a new
 * row and no new code.
 */
#include "main/export/disturbance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace qvr::exports {
namespace {

using database::IndexRecord;

// Each value is the RMS base type 16 plus the place of the transition in event_type_name's table:
// 18 is place 2, NORMAL_TO_LO, and 26 is place 10, HI_TO_LO.
constexpr int kNormalToHi = 17, kNormalToLo = 18, kHiToNormal = 19, kLoToNormal = 20, kDec = 21,
              kInitial = 24, kHiToLo = 26, kLoToHi = 27;
// The 14 years up to 1994 hold 14 * 365 + 4 = 5114 days, and 14 June is day 165 of that year; 5114
// + 165 = 5279, with 1 January 1980 as day 1.
constexpr std::int32_t kDay = 5279;  // 06/14/94

// An RMS record on a 277 V channel (limits 250-305 V); its extreme block (when extreme is
// given) lies at data offset 1000 + event number * 10 + channel.
IndexRecord rms(int type, char channel, int event, std::int32_t time, float value,
                const char* units = "Volts  ") {
  IndexRecord r;
  r.type = type;
  r.channel = channel;
  r.event_number = event;
  r.date = kDay;
  r.time = time;
  // All three readings get the same value, so an expected extreme does not depend on which of them
  // the search reads.
  r.rms_value = r.rms_maximum = r.rms_minimum = value;
  r.channel_units = units;
  r.high_limit = units[0] == 'V' ? 305.0f : 600.0f;
  r.low_limit = units[0] == 'V' ? 250.0f : 0.0f;
  // Event 9 on channel A gives 1000 + 90 + 0 = 1090, the key under which the first case stores its
  // 221.5. An extremes entry has to use this formula to be found.
  r.data_offset = 1000 + event * 10 + (channel - 'A');
  return r;
}

IndexRecord power(int type, int event, std::int32_t time, bool monitoring = false) {
  IndexRecord r;
  r.type = type;
  r.event_number = event;
  r.date = kDay;
  r.time = time;
  // The mark event_type_name also tests: a type 4 record with it must end a disturbance as
  // monitoring_off, without it as power_off.
  r.value2 = monitoring ? 256.0f : 0.0f;
  return r;
}

// The outcome wanted for one disturbance. The duration is the end record's time less the start
// record's, so 117 - 100 = 17 hundredths in the first case.
struct Expected {
  char channel;
  int event, end_event;
  EndReason end;
  std::int64_t hundredths;
  double extreme;
  DisturbanceKind kind;
};

// An offset missing from extremes makes the reader return nothing, so the expected extreme then
// has to come from the readings in the records. The unmatched count is for returns that find no
// open disturbance on their channel.
struct PairingCase {
  const char* name;
  std::vector<IndexRecord> records;
  std::map<std::int32_t, double> extremes;  // data offset -> extreme value
  std::vector<Expected> expected;
  int unmatched = 0;
};

// The kind depends on depth as well as direction. Against the 277 V nominal, 20 V is about 7 % and
// counts as an interruption, while 100 V is about 36 % and stays a sag.
TEST(DisturbanceTest, PairingRules) {
  using enum EndReason;
  using K = DisturbanceKind;
  // One record may both end a disturbance and start the next: HI_TO_LO at 200 closes the swell and
  // opens a sag, which has duration 0 because no later record follows. At the end of the data the
  // last record sets the end time even when it belongs to another channel, as type 16 on channel B
  // does at 1234.
  const PairingCase cases[] = {
      {"a sag ended by the return to normal, its extreme from the return's block",
       {rms(kNormalToLo, 'A', 8, 100, 222.1f), rms(kLoToNormal, 'A', 9, 117, 276.8f)},
       {{1090, 221.5}},
       {{'A', 8, 9, normal, 17, 221.5, K::sag}}},
      {"a sag ended by a swell, which a return ends",
       {rms(kNormalToLo, 'A', 1, 0, 100), rms(kLoToHi, 'A', 2, 50, 310),
        rms(kHiToNormal, 'A', 3, 80, 280)},
       {{1030, 320}},
       {{'A', 1, 2, swell, 50, 100, K::sag}, {'A', 2, 3, normal, 30, 320, K::swell}}},
      {"a swell ended by a sag",
       {rms(kNormalToHi, 'B', 1, 0, 320), rms(kHiToLo, 'B', 2, 200, 230)},
       {},
       {{'B', 1, 2, sag, 200, 320, K::swell}, {'B', 2, 2, end_of_data, 0, 230, K::sag}}},
      {"an interruption ended by power off",
       {rms(kNormalToLo, 'C', 5, 1000, 20), power(4, 6, 1300), power(3, 7, 9000)},
       {},
       {{'C', 5, 6, power_off, 300, 20, K::interruption}}},
      {"monitoring off ends every open channel",
       {rms(kNormalToLo, 'A', 5, 0, 200), rms(kNormalToHi, 'B', 5, 0, 330), power(4, 6, 40, true)},
       {},
       {{'A', 5, 6, monitoring_off, 40, 200, K::sag},
        {'B', 5, 6, monitoring_off, 40, 330, K::swell}}},
      {"a power-on record ends what a missing power-off record left open",
       {rms(kNormalToHi, 'A', 1, 0, 320), power(3, 2, 1200)},
       {},
       {{'A', 1, 2, power_off, 1200, 320, K::swell}}},
      {"end of the data",
       {rms(kNormalToHi, 'A', 1, 0, 320), rms(16, 'B', 2, 1234, 277)},
       {},
       {{'A', 1, 2, end_of_data, 1234, 320, K::swell}}},
      {"overlapping channels are listed by their start and paired each on its own",
       {rms(kNormalToLo, 'A', 1, 0, 240), rms(kNormalToLo, 'B', 2, 10, 230),
        rms(kLoToNormal, 'A', 3, 30, 276), rms(kDec, 'B', 4, 35, 200),
        rms(kLoToNormal, 'B', 5, 50, 277)},
       {{1030, 238}, {1051, 195}},
       {{'A', 1, 3, normal, 30, 238, K::sag}, {'B', 2, 5, normal, 40, 195, K::sag}}},
      {"a step lower than the return's block wins; a return of the other direction uses no block",
       {rms(kNormalToLo, 'A', 1, 0, 240), rms(kDec, 'A', 2, 5, 210),
        rms(kHiToNormal, 'A', 3, 9, 276)},
       {{1030, 400}},
       {{'A', 1, 3, normal, 9, 210, K::sag}}},
      {"a new start, a new setup, and a return that began before the data",
       {rms(kHiToNormal, 'D', 1, 0, 20, "Amps   "), rms(kNormalToLo, 'A', 2, 10, 240),
        rms(kNormalToLo, 'A', 3, 20, 230), rms(kInitial, 'A', 4, 70, 277)},
       {},
       {{'A', 2, 3, restart, 10, 240, K::sag}, {'A', 3, 4, new_setup, 50, 230, K::sag}},
       1},
      {"a current channel",
       {rms(kNormalToHi, 'D', 1, 0, 612, "Amps   "), rms(kHiToNormal, 'D', 2, 100, 300, "Amps   ")},
       {{1023, 640.2}},
       {{'D', 1, 2, normal, 100, 640.2, K::high_current}}},
  };
  for (const PairingCase& c : cases) {
    // Adds the case's name to a failure, which would otherwise show only the index within the
    // list.
    SCOPED_TRACE(c.name);
    const auto reader = [&](std::int32_t at) -> std::optional<double> {
      const auto found = c.extremes.find(at);
      if (found == c.extremes.end()) return std::nullopt;
      return found->second;
    };
    const DisturbanceList list = find_disturbances(c.records, reader, {});
    EXPECT_EQ(list.unmatched_returns, c.unmatched);
    // An ASSERT, because the loop below indexes the result by the expected size and would read
    // past the end of a shorter list.
    ASSERT_EQ(list.disturbances.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const Disturbance& d = list.disturbances[i];
      const Expected& e = c.expected[i];
      EXPECT_EQ(d.channel, e.channel) << i;
      EXPECT_EQ(d.event_number, e.event) << i;
      EXPECT_EQ(d.end_event_number, e.end_event) << i;
      EXPECT_EQ(d.end, e.end) << i << " " << end_reason_name(d.end);
      EXPECT_EQ(d.duration_hundredths, e.hundredths) << i;
      EXPECT_NEAR(d.extreme, e.extreme, 0.01) << i;
      EXPECT_EQ(d.kind, e.kind) << i << " " << disturbance_kind_name(d.kind);
    }
  }
}

// Magnitudes against the nominal the limits give or the user gives, and the verdicts on them.
TEST(DisturbanceTest, MagnitudeAndVerdicts) {
  // Channel A lasts 17 hundredths and channel B 300. The results are read by position in the order
  // of the starting records, so D is entry 2 although its time is 0.
  const std::vector<IndexRecord> records = {
      rms(kNormalToLo, 'A', 1, 0, 221.6f), rms(kLoToNormal, 'A', 2, 17, 276),
      rms(kNormalToLo, 'B', 3, 100, 138.5f), rms(kLoToNormal, 'B', 4, 400, 276),
      rms(kNormalToHi, 'D', 5, 0, 612, "Amps   ")};
  // With no extreme blocks at all, the magnitudes rest on the readings in the records.
  const auto no_blocks = [](std::int32_t) -> std::optional<double> { return std::nullopt; };

  const DisturbanceList limits = find_disturbances(records, no_blocks, {});
  ASSERT_EQ(limits.disturbances.size(), 3u);
  const Disturbance& a = limits.disturbances[0];
  // The limits 250 and 305 have the middle 277.5, whose nearest standard voltage is 277; 221.6 /
  // 277 gives the 80 % below.
  EXPECT_EQ(a.nominal, (Nominal{277, NominalSource::standard}));
  EXPECT_NEAR(*a.magnitude_percent, 80.0, 0.01);
  EXPECT_EQ(a.itic, CurveVerdict::inside);
  EXPECT_EQ(a.f47, CurveVerdict::inside);
  const Disturbance& b = limits.disturbances[1];  // 50 % for 3 s
  EXPECT_NEAR(*b.magnitude_percent, 50.0, 0.01);
  EXPECT_EQ(b.itic, CurveVerdict::outside);
  EXPECT_EQ(b.f47, CurveVerdict::not_covered);
  const Disturbance& d = limits.disturbances[2];  // current: the middle of 0-600 A
  // Current is not matched to the standard voltages, so the middle stays as it is, and 612 / 300 =
  // 204 %.
  EXPECT_EQ(d.nominal, (Nominal{300, NominalSource::middle}));
  EXPECT_NEAR(*d.magnitude_percent, 204.0, 0.01);
  EXPECT_EQ(d.itic, CurveVerdict::not_covered);

  // Volts come first and amps second. A given value replaces the one from the limits: 221.6 / 240
  // = 92.33 %.
  const DisturbanceList given = find_disturbances(records, no_blocks, {240.0, 400.0});
  EXPECT_EQ(given.disturbances[0].nominal, (Nominal{240, NominalSource::given}));
  EXPECT_NEAR(*given.disturbances[0].magnitude_percent, 92.33, 0.01);
  EXPECT_EQ(given.disturbances[2].nominal, (Nominal{400, NominalSource::given}));

  // Limits of 0 and 0 give no nominal: no magnitude, no verdict.
  std::vector<IndexRecord> unset = {rms(kNormalToLo, 'A', 1, 0, 100)};
  // The middle is then 0, for which choose_nominal returns the source none.
  unset[0].high_limit = unset[0].low_limit = 0;
  const DisturbanceList none = find_disturbances(unset, no_blocks, {});
  EXPECT_FALSE(none.disturbances[0].magnitude_percent);
  EXPECT_EQ(none.disturbances[0].itic, CurveVerdict::not_covered);

  // Values that are no numbers (a damaged index file) give no magnitude either.
  std::vector<IndexRecord> damaged = {rms(kNormalToLo, 'A', 1, 0, NAN)};
  damaged[0].high_limit = INFINITY;
  EXPECT_FALSE(find_disturbances(damaged, no_blocks, {}).disturbances[0].magnitude_percent);
}

}  // namespace
}  // namespace qvr::exports
