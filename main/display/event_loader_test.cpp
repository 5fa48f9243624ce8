// Finding records by date, step and number, and loading waveform samples, on locations made
// from simulator scenarios.
#include "main/display/event_loader.h"

#include <gtest/gtest.h>

#include "testkit/files.h"
#include "testkit/scenarios/scenario_locations.h"
#include "testkit/temp_directory.h"

namespace qvr::display {
namespace {

using database::ConvertedLocation;

// Records: 2 power on (event 1, 10:00); 3-6 the RMS event 2 (11:00) on A (NORMAL_TO_HI),
// B (no transition), C (PSEUDOPRIME), D (DEC); 7 an initial frequency event 3 the next day.
const char* kSteppingScenario = R"({
  "setups": [{"setup": 1, "ranges": {"A": 4, "B": 4, "C": 4, "D": 4}}],
  "events": [
    {"number": 1, "date": "05/01/95", "time": "10:00:00", "kind": "power", "state": "on"},
    {"number": 2, "time": "11:00:00", "kind": "rms", "setup": 1,
     "channels": {"A": {"transition": "NORMAL_TO_HI", "rms": 130},
                  "B": {"transition": "NONE", "rms": 120},
                  "C": {"transition": "PSEUDOPRIME", "rms": 120},
                  "D": {"transition": "DEC", "rms": 110}}},
    {"number": 3, "date": "05/02/95", "time": "09:30:00", "kind": "frequency",
     "from": "initial", "to_hz": 60.0}
  ]})";

class Stepping : public ::testing::Test {
 protected:
  void SetUp() override {
    location_ = testkit::location_from_scenario(kSteppingScenario);
    index_ = std::make_unique<IndexImageSource>(location_.index.encode());
    ASSERT_EQ(index_->record_count(), 7);
    ASSERT_EQ(index_->record(4)->type, 16);
    ASSERT_EQ(index_->record(5)->type, 23);
    day_ = index_->record(2)->date;
  }
  LoaderPosition by_date(std::int32_t day, std::int32_t hundredths) {
    LoaderPosition p;
    p.current_event_number = LoaderPosition::kSearchByDate;
    p.search_day = day;
    p.search_hundredths = hundredths;
    return p;
  }
  static constexpr std::int32_t hours(double h) { return static_cast<std::int32_t>(h * 360000); }

  ConvertedLocation location_;
  std::unique_ptr<IndexImageSource> index_;
  std::int32_t day_ = 0;
};

TEST_F(Stepping, DateSearchTakesTheLastEventNotLaterThanTheMoment) {
  struct Case {
    std::int32_t day, hundredths;
    int result, record, event;
  } cases[] = {
      {day_, hours(10) - 1, kDateNotFound, 1, 0},  // before the first event: "Sorry"
      {day_ - 3, 0, kDateNotFound, 1, 0},
      {day_, hours(10), 3, 2, 1},    // the first event's own moment
      {day_, hours(10.5), 3, 2, 1},  // between two events: the earlier
      {day_, hours(23), 21, 6, 2},   // last shown channel record of event 2
      {day_ + 1, hours(9.5), 0, 7, 3},
      {day_ + 400, 0, 0, 7, 3},  // after the last: the last
  };
  for (const Case& c : cases) {
    LoaderPosition p = by_date(c.day, c.hundredths);
    const FoundRecord found = find_record(*index_, p, 0);
    EXPECT_EQ(found.result, c.result) << c.day << " " << c.hundredths;
    EXPECT_EQ(p.current_record, c.record) << c.day << " " << c.hundredths;
    if (c.result >= 0) {
      EXPECT_EQ(p.current_event_number, c.event);
    }
  }
}

TEST_F(Stepping, StepsPassOverHiddenChannelRecords) {
  LoaderPosition p;
  p.current_record = 3;  // event 2, channel A
  FoundRecord found = find_record(*index_, p, +1);
  EXPECT_EQ(found.result, 21);
  EXPECT_EQ(p.current_record, 6);
  EXPECT_EQ(p.current_channel, 'D');
  EXPECT_EQ(p.lowest_channel, 'D');
  found = find_record(*index_, p, -1);
  EXPECT_EQ(found.result, 17);
  EXPECT_EQ(p.current_record, 3);
  EXPECT_EQ(p.lowest_channel, 'A');
}

TEST_F(Stepping, StepsOffEitherEndKeepThePosition) {
  LoaderPosition p;
  p.current_record = 7;
  p.current_event_number = 3;
  EXPECT_EQ(find_record(*index_, p, +1).result, kNoSuchRecord);
  EXPECT_EQ(p.current_record, 7);
  p.current_record = 2;
  p.current_event_number = 1;
  EXPECT_EQ(find_record(*index_, p, -1).result, kNoSuchRecord);
  EXPECT_EQ(p.current_record, 2);
  EXPECT_EQ(p.current_event_number, 1);
}

TEST_F(Stepping, ByNumberFindsTheFirstShownRecordOfTheEvent) {
  struct Case {
    int wanted, result, record;
  } cases[] = {{1, 3, 2}, {2, 17, 3}, {3, 0, 7}, {4, kNoSuchRecord, 1}};
  for (const Case& c : cases) {
    LoaderPosition p;
    p.current_event_number = c.wanted;
    EXPECT_EQ(find_record(*index_, p, 0).result, c.result) << c.wanted;
    EXPECT_EQ(p.current_record, c.record) << c.wanted;
  }
}

// Events numbered from 5 lie at records 2 to 4: record (number + 1) is past the end, and the
// exact number is found all the same.
TEST(EventLoader, ByNumberFindsEventsOfANumberingThatDoesNotStartAtOne) {
  const ConvertedLocation location = testkit::location_from_scenario(R"({"events": [
    {"number": 5, "date": "05/01/95", "time": "10:00:00", "kind": "power", "state": "on"},
    {"number": 6, "kind": "monitor", "state": "on"},
    {"number": 7, "kind": "monitor", "state": "off"}]})");
  const IndexImageSource index(location.index.encode());
  for (int wanted : {5, 6, 7}) {
    LoaderPosition p;
    p.current_event_number = wanted;
    EXPECT_GE(find_record(index, p, 0).result, 3) << wanted;
    EXPECT_EQ(p.current_event_number, wanted);
    EXPECT_EQ(p.current_record, wanted - 3);
  }
  EXPECT_EQ(last_event_number(index), 7);
}

TEST(EventLoader, LastEventNumberLeavesOutTheExtraNumbering) {
  const ConvertedLocation location =
      testkit::location_from_scenario(testkit::shipped_scenario("big_numbers.json"));
  EXPECT_EQ(last_event_number(IndexImageSource(location.index.encode())), 9999);
  EXPECT_EQ(last_event_number(IndexImageSource({})), 0);
}

TEST(EventLoader, RecordWithoutSamplesHoldsNoEvent) {
  ConvertedLocation location = testkit::location_from_scenario(kSteppingScenario);
  location.index.records[1].last_sample_index = -1;  // record 3
  const IndexImageSource index(location.index.encode());
  LoaderPosition p;
  p.current_record = 2;
  EXPECT_EQ(find_record(index, p, +1).result, kNoSuchRecord);
  EXPECT_EQ(p.current_record, 2);
}

// A voltage channel B (range VL) and a current channel C (range I5), sample words given
// explicitly: points, a fast run with one-count wobble, its closing word, a point. The area's
// last word is not a sample (the conversion leaves it out).
const char* kRawWaveform = R"({
  "setups": [{"setup": 1, "ranges": {"B": 5, "C": 0}}],
  "events": [
    {"number": 1, "date": "01/01/95", "time": "00:00:00", "kind": "waveform", "setup": 1,
     "channels": {"B": {"range": 5}, "C": {"range": 0}},
     "raw_samples": ["0x2010", "0x4010", "0x2020", "0x4020",
                     "0xA064", "0xA065", "0xA063", "0xC064", "0xC065", "0xC07F",
                     "0x2000", "0x4000", "0x2030", "0x4030", "0x2040"]}
  ]})";

TEST(EventLoader, WaveformSamplesThroughTheLocationFiles) {
  const ConvertedLocation location = testkit::location_from_scenario(kRawWaveform);
  testkit::TempDirectory dir;
  const database::LocationPaths paths(dir.path());
  testkit::write_location(paths, "0001", location);
  const IndexFileSource index(paths.index_file("0001"));
  ASSERT_EQ(index.record_count(), 3);

  struct Case {
    int record;
    char channel;
    std::vector<std::int32_t> values;
  } cases[] = {
      // Voltage: fast samples x 24; 101 and 99 keep 100; the closing word repeats 2400.
      {2, 'B', {16, 32, 2400, 2400, 2400, 2400, 48}},
      // Current: fast samples x 17; 127 differs by more than one and is taken.
      {3, 'C', {16, 32, 1700, 1700, 127 * 17, 127 * 17, 48}},
  };
  for (const Case& c : cases) {
    const auto record = index.record(c.record);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->channel, c.channel);
    const auto loaded = load_waveform_samples(paths.graph_file("0001"), *record);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->samples.values, c.values) << c.channel;
    EXPECT_EQ(loaded->samples.ticks, (std::vector<std::int32_t>{0, 256, 257, 258, 259, 260, 512}));
    EXPECT_EQ(loaded->graph_event_count, 1);
  }
}

TEST(EventLoader, SamplePositionsOutsideTheGraphFileReadAsZeroWords) {
  const ConvertedLocation location = testkit::location_from_scenario(kRawWaveform);
  database::IndexRecord record = location.index.records[0];
  for (std::int32_t offset :
       {0, -5, static_cast<std::int32_t>(location.graph.size()) - 3, 0x7FFFFFFF}) {
    record.data_offset = offset;
    record.setup_offset = offset;
    const auto loaded = load_waveform_samples(ByteView(location.graph), record);
    ASSERT_TRUE(loaded) << offset;
    ASSERT_EQ(loaded->samples.values.size(), 7u);
    EXPECT_EQ(loaded->samples.ticks.back(), 6 * 256) << offset;  // zero words: ordinary points
  }
  record.last_sample_index = 32767;  // damaged: at most 32767 samples
  EXPECT_EQ(load_waveform_samples(ByteView(location.graph), record)->samples.values.size(), 32767u);
}

TEST(EventLoader, WaveformYRangeFromTheRecord) {
  database::IndexRecord record;
  record.value1 = 300;
  record.value2 = -280;
  record.waveform_scale = 0.5f;
  EXPECT_EQ(record_y_range(record), (YRange{-295, 315}));
}

// An index file of n event records: event numbers 1, 1, 2, 2, ... and the given last one.
std::vector<std::uint8_t> numbered_index(int records, int last_number) {
  database::IndexFile index;
  for (int i = 0; i < records; ++i) {
    database::IndexRecord r;
    r.event_number = i + 1 < records ? i / 2 + 1 : last_number;
    r.date = 4000 + i;
    r.time = 100 * i;
    r.type = i % 7 == 3 ? 16 : 21;
    r.channel = 'A' + i % 4;
    index.records.push_back(r);
  }
  return index.encode();
}

// Read in blocks, the file gives every record as the whole image does, in walks forward and
// backward across block borders and on a file whose last record is cut short.
TEST(EventLoader, IndexFileReadInBlocksGivesEveryRecord) {
  testkit::TempDirectory dir;
  const auto path = dir.path() / "INDX0001.DTA";
  std::vector<std::uint8_t> bytes = numbered_index(2 * IndexFileSource::kBlockRecords + 40, 7000);
  bytes.resize(bytes.size() + 100, 0xEE);  // part of one more record: not a record
  testkit::write_file(path, bytes);
  const IndexImageSource image(bytes);
  const IndexFileSource file(path);
  ASSERT_EQ(file.record_count(), image.record_count());
  std::vector<int> order;
  for (int n = 0; n <= file.record_count() + 2; ++n) order.push_back(n);
  for (int n = file.record_count() + 2; n >= 0; --n) order.push_back(n);
  for (const int n : {300, 2, 257, 256, 513, 1}) order.push_back(n);
  for (const int n : order) {
    ASSERT_EQ(file.record(n), image.record(n)) << n;
    const auto key = file.key(n);
    ASSERT_EQ(key.has_value(), image.record(n).has_value()) << n;
    if (key) {
      EXPECT_EQ(key->event_number, image.record(n)->event_number);
      EXPECT_EQ(key->type, image.record(n)->type);
      EXPECT_EQ(key->date, image.record(n)->date);
      EXPECT_EQ(key->time, image.record(n)->time);
    }
  }
}

// The facts of a location are those of a pass over its file, and a rewritten file (even of the
// same size) has its own.
TEST(EventLoader, IndexFactsFollowTheFile) {
  testkit::TempDirectory dir;
  const auto path = dir.path() / "INDX0001.DTA";
  EXPECT_EQ(index_facts(path), IndexFacts{});
  testkit::write_file(path, numbered_index(600, 9000));
  EXPECT_EQ(index_facts(path), (IndexFacts{601, 9000}));
  EXPECT_EQ(index_facts(path), (IndexFacts{601, 9000}));
  testkit::write_file(path, numbered_index(600, 12000));  // extra numbering: not counted
  EXPECT_EQ(index_facts(path), (IndexFacts{601, 300}));
  testkit::write_file(path, numbered_index(20, 5));
  EXPECT_EQ(index_facts(path), (IndexFacts{21, 10}));
  std::filesystem::remove(path);
  EXPECT_EQ(index_facts(path), IndexFacts{});
}

}  // namespace
}  // namespace qvr::display
