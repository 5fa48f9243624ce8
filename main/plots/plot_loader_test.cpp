// Plot records from index records (a table over the event types and the three items, with
// extreme blocks in a small graph file), and loading a simulator location into the cache
// through the driver: progress, reuse by identity, rebuild for another item or location.
#include "main/plots/plot_loader.h"

#include <gtest/gtest.h>

#include "common/analyzer/encodings.h"
#include "main/plots/plots_test_support.h"

namespace qvr::plots {
namespace {

using database::IndexRecord;

// The fields hold distinct numbers, so an expected value shows which field it came from: 70 and 40
// are the from and to values, 130, 110 and 120 the RMS maximum, minimum and value. 70 and 40 also
// lie on either side of the 45..65 Hz range, so both ends of the clamp are exercised. The time is
// one hour in hundredths of a second.
IndexRecord index_record(int type, int channel = 'A', int event_number = 5) {
  IndexRecord r;
  r.type = type;
  r.channel = channel;
  r.event_number = event_number;
  r.date = 5280;
  r.time = 360000;
  r.value1 = 70.0f;  // from
  r.value2 = 40.0f;  // to
  r.rms_maximum = 130.0f;
  r.rms_minimum = 110.0f;
  r.rms_value = 120.0f;
  r.high_limit = 132.0f;
  r.low_limit = 108.0f;
  r.impulse_peak_positive = 300.0f;
  r.impulse_peak_negative = -250.0f;
  r.channel_units = "Volts  ";
  r.units_text = "DEG F     ";
  r.data_offset = 1;  // the extreme block at the start of the graph bytes below
  return r;
}

// An extreme block: extreme X = 100, previous Y = 140, graph time at offset 10.
std::vector<std::uint8_t> extreme_block(std::int32_t graph_time) {
  // Bytes not set below stay zero. X = 100 is under the index minimum of 110 and Y = 140 over the
  // maximum of 130, so a value taken from the block can't be mistaken for one from the index
  // record.
  std::vector<std::uint8_t> b(20, 0);
  put_le16(b, 0, *analyzer::encode_compact(100.0));
  put_le16(b, 4, *analyzer::encode_compact(140.0));
  put_le32(b, 10, static_cast<std::uint32_t>(graph_time));
  return b;
}

// The kind is a plain int because records that are not plotted keep their event type, such as 23
// or 26, which has no PlotKind name.
struct Expect {
  int kind;
  float a, b, c;
};

// The checks don't stop at the first mismatch, so a failing case reports every differing value
// under its name.
void expect_values(const PlotRecord& p, const Expect& e, const std::string& name) {
  EXPECT_EQ(p.kind, e.kind) << name;
  EXPECT_FLOAT_EQ(p.value_a, e.a) << name;
  EXPECT_FLOAT_EQ(p.value_b, e.b) << name;
  EXPECT_FLOAT_EQ(p.value_c, e.c) << name;
}

// After type 26, types 18 and 19 put the smaller of X and Y in values A and B, min(100, 140) =
// 100. After type 27, types 17 and 20 put the larger there, 140. Value C is Y in these cases. Type
// 17 after 26 does not match the crossing, so A and B stay 130 and 110 and only C comes from the
// block.
TEST(PlotRecordBuilder, EventTypesBecomeTheirPlotRecords) {
  // The graph time 300000 lies before the records' 360000, so type 16 may use the extreme and
  // value B becomes 100. The builder holds only a view of these bytes, so the vector must outlive
  // it.
  const std::vector<std::uint8_t> graph = extreme_block(300000);
  struct Case {
    const char* name;
    PlotChoice choice;
    // The last crossing type wins: {26, 27} leaves 27 in force, which is why type 20 then gives
    // the maximum, 140.
    std::vector<int> before;  // types built first (the crossing state)
    IndexRecord record;
    Expect expect;
  } cases[] = {
      {"frequency: 70 Hz drawn at 65, 40 Hz at 45",
       PlotChoice::Frequency,
       {},
       index_record(0),
       {0, 65, 45, 45}},
      {"frequency plot: other events are RMS records",
       PlotChoice::Frequency,
       {},
       index_record(3),
       {2, 70, 40, 40}},
      {"sensor event", PlotChoice::Sensor, {}, index_record(1, '3'), {1, 70, 40, 40}},
      {"power off keeps its type", PlotChoice::RmsImpulse, {}, index_record(4), {4, 130, 110, 120}},
      {"waveform keeps its type: an RMS record",
       PlotChoice::Sensor,
       {},
       index_record(2),
       {2, 130, 110, 120}},
      {"NORMAL_TO_HI without a crossing",
       PlotChoice::RmsImpulse,
       {},
       index_record(17),
       {2, 130, 110, 140}},
      {"NORMAL_TO_LO after HI_TO_LO: min of X and Y",
       PlotChoice::RmsImpulse,
       {26},
       index_record(18),
       {2, 100, 100, 140}},
      {"HI_TO_NORMAL after HI_TO_LO",
       PlotChoice::RmsImpulse,
       {26},
       index_record(19),
       {2, 100, 100, 140}},
      {"NORMAL_TO_HI after HI_TO_LO: no change",
       PlotChoice::RmsImpulse,
       {26},
       index_record(17),
       {2, 130, 110, 140}},
      {"NORMAL_TO_HI after LO_TO_HI: max of X and Y",
       PlotChoice::RmsImpulse,
       {27},
       index_record(17),
       {2, 140, 140, 140}},
      {"LO_TO_NORMAL after LO_TO_HI",
       PlotChoice::RmsImpulse,
       {26, 27},
       index_record(20),
       {2, 140, 140, 140}},
      {"type 16: extreme before the event",
       PlotChoice::RmsImpulse,
       {},
       index_record(16),
       {2, 130, 100, 130}},
      {"type 23 of an ordinary event is not plotted",
       PlotChoice::RmsImpulse,
       {},
       index_record(23),
       {23, 130, 110, 120}},
      {"type 23 above 9999",
       PlotChoice::RmsImpulse,
       {},
       index_record(23, 'A', 10001),
       {2, 130, 100, 130}},
      {"DEC, INC, INITIAL_RMS", PlotChoice::RmsImpulse, {}, index_record(24), {2, 130, 110, 120}},
      {"PSEUDO of an ordinary event is not plotted",
       PlotChoice::RmsImpulse,
       {},
       index_record(25),
       {25, 130, 110, 120}},
      {"PSEUDO above 9999",
       PlotChoice::RmsImpulse,
       {},
       index_record(25, 'A', 12000),
       {2, 130, 110, 120}},
      {"HI_TO_LO only sets the state",
       PlotChoice::RmsImpulse,
       {},
       index_record(26),
       {26, 130, 110, 120}},
  };
  for (const Case& c : cases) {
    // A new builder for each case keeps the crossing state and the remembered times of one case
    // out of the next.
    PlotRecordBuilder builder(c.choice, graph);
    for (int type : c.before) builder.build(index_record(type));
    const PlotRecord p = builder.build(c.record);
    expect_values(p, c.expect, c.name);
    EXPECT_EQ(p.channel, c.record.channel) << c.name;
    EXPECT_EQ(p.event_number, c.record.event_number) << c.name;
    EXPECT_EQ(p.date, 5280) << c.name;
    EXPECT_EQ(p.time, 360000) << c.name;
    // Equality compares the ten tail bytes too, so this also covers the impulses or units text
    // through the byte form.
    EXPECT_EQ(PlotRecord::decode(p.encode()), p) << c.name;
    // Limits, impulse peaks and units letter are checked only for the items other than the
    // Frequency Plot, whose RMS records carry the from and to values instead.
    if (p.kind == kRmsKind && c.choice != PlotChoice::Frequency) {
      EXPECT_FLOAT_EQ(p.high_limit, 132) << c.name;
      EXPECT_FLOAT_EQ(p.low_limit, 108) << c.name;
      EXPECT_FLOAT_EQ(p.impulse_positive(), 300) << c.name;
      EXPECT_FLOAT_EQ(p.impulse_negative(), -250) << c.name;
      EXPECT_EQ(p.units_letter(), 'V') << c.name;
    }
    if (p.kind == kSensorKind) {
      EXPECT_EQ(p.units_text(), "DEG F     ");
    }
  }
}

// The block's time is remembered per channel. The second record on A meets 300000 again and falls
// back to the index values 110 and 120, while B has its own memory and takes the extreme.
TEST(PlotRecordBuilder, AnExtremeIsTakenOncePerChannelAndOnlyWhenNotLater) {
  const std::vector<std::uint8_t> graph = extreme_block(300000);
  PlotRecordBuilder builder(PlotChoice::RmsImpulse, graph);
  expect_values(builder.build(index_record(16, 'A')), {2, 130, 100, 130}, "first on A");
  expect_values(builder.build(index_record(16, 'A')), {2, 130, 110, 120}, "same time again on A");
  expect_values(builder.build(index_record(16, 'B')), {2, 130, 100, 130}, "first on B");
  // Channel C has met no extreme yet, so only the order of the times, 200000 before 300000, can
  // keep the block from being used.
  IndexRecord earlier = index_record(16, 'C');
  earlier.time = 200000;  // the event lies before its extreme's time
  expect_values(builder.build(earlier), {2, 130, 110, 120}, "extreme later than the event");
  // Type 17 would take value C = 140 from a readable block, so 120 here shows that nothing was
  // read.
  IndexRecord outside = index_record(17, 'D');
  outside.data_offset = 5000;  // past the end of the graph file: the index values stay
  expect_values(builder.build(outside), {2, 130, 110, 120}, "block outside the file");
}

TEST(PlotLoader, LoadsOnceAndReusesForTheSameLocationAndItem) {
  testing::PlotLocation loc(testkit::shipped_scenario("demo.json"));
  std::vector<int> percents;
  PlotLoadIo io{loc.cache(), loc.paths(), loc.active(), [&](int p) { percents.push_back(p); }, {}};
  loc.cache().open();
  const LoadResult first = load_plot_data(PlotChoice::Frequency, io);
  ASSERT_EQ(first.outcome, LoadOutcome::Loaded) << first.message;
  const int records = static_cast<int>(loc.location().index.records.size());
  // The demo scenario gives four channel bits, two sensor bits and four frequency events. The
  // record count equals the index count because unplotted records are stored as well.
  EXPECT_EQ(first.summary, (PlotDataSummary{0x0F, 0x03, 4, records}));
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // Since the list is sorted, having no equal neighbours means that no percentage occurs twice.
  EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end())
      << "each percentage once";
  EXPECT_EQ(loading_text(37), "Loading plot data : 37 %");

  // Every record reached the cache in index order.
  for (int i = 0; i < records; ++i) {
    // The cache position equals the index position, so a plot record leads back to its event.
    EXPECT_EQ(PlotRecord::decode(loc.cache().get(i)).event_number,
              loc.location().index.records[static_cast<std::size_t>(i)].event_number);
  }
  loc.cache().close();

  loc.cache().open();
  percents.clear();
  // Reuse after closing and reopening shows that the identity outlasts an open cache. No
  // percentage is reported, because no records are converted.
  const LoadResult again = load_plot_data(PlotChoice::Frequency, io);
  EXPECT_EQ(again.outcome, LoadOutcome::Reused);
  EXPECT_EQ(again.summary, first.summary);
  EXPECT_TRUE(percents.empty());
  EXPECT_EQ(load_plot_data(PlotChoice::Sensor, io).outcome, LoadOutcome::Loaded);
  // The io struct refers to this same location object, so the new name reaches the next load. The
  // item is unchanged, so the name alone forces the rebuild.
  loc.active().name = "ANOTHER PLACE";
  EXPECT_EQ(load_plot_data(PlotChoice::Sensor, io).outcome, LoadOutcome::Loaded);
  loc.cache().close();
  EXPECT_TRUE(std::filesystem::exists(loc.directory() / "CACHE.DAT"));
}

TEST(PlotLoader, AnAbandonedLoadLeavesNoIdentityAMissingIndexIsReported) {
  testing::PlotLocation loc(testkit::shipped_scenario("demo.json"));
  PlotLoadIo io{loc.cache(), loc.paths(), loc.active(), {}, {}};
  loc.cache().open();
  ASSERT_EQ(load_plot_data(PlotChoice::Sensor, io).outcome, LoadOutcome::Loaded);
  int asked = 0;
  // The third question comes after the load has begun replacing the Sensor data, so neither the
  // old item (3) nor the new one (1) may be identified afterwards.
  io.abandon_requested = [&] { return ++asked == 3; };
  EXPECT_EQ(load_plot_data(PlotChoice::RmsImpulse, io).outcome, LoadOutcome::Abandoned);
  io.abandon_requested = {};
  EXPECT_FALSE(loc.cache().check_identity(loc.active().name, 3))
      << "the old data were partly overwritten";
  EXPECT_FALSE(loc.cache().check_identity(loc.active().name, 1));

  // With no identity left in the cache, the load has to read the index file, and its absence must
  // give a message to show the user.
  std::filesystem::remove(loc.paths().index_file("0001"));
  const LoadResult missing = load_plot_data(PlotChoice::RmsImpulse, io);
  EXPECT_EQ(missing.outcome, LoadOutcome::Unreadable);
  EXPECT_FALSE(missing.message.empty());
}

}  // namespace
}  // namespace qvr::plots
