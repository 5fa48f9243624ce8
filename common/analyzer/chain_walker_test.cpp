#include "common/analyzer/chain_walker.h"

#include <gtest/gtest.h>

#include <random>

#include "common/analyzer/test_image.h"

namespace qvr::analyzer {
namespace {

using test::HeaderFields;

// Three records: power on (90 bytes), a frequency record (90 bytes), a waveform record of
// channel A with two samples (90 + 4 + 2 + 12 = 108 bytes). Addresses 00500600h, 0050065Ah,
// 005006B4h; end address 00500720h.
std::vector<std::uint8_t> three_record_area() {
  HeaderFields power;
  power.number = 1;
  power.words[0] = 1;  // on
  HeaderFields freq;
  freq.number = 2;
  freq.flags = 0x01;
  freq.words[0] = 0;     // no "from" value
  freq.words[1] = 2400;  // 60.0 Hz
  HeaderFields wave;
  wave.number = 3;
  wave.flags = 0x0C;
  wave.channel_bytes[0] = 0x80;
  ByteWriter w;
  test::write_header(w, wave);
  w.be16(0x0010);
  w.be16(0x8010);
  w.be16(kSampleEndWord);
  w.zeros(12);
  return test::build_area({test::header_only(power), test::header_only(freq), w.take()}, 3);
}

constexpr std::size_t kSecondRecord = kFirstRecordOffset + 90;
constexpr std::size_t kThirdRecord = kSecondRecord + 90;

TEST(ChainWalker, WalksEveryRecordWithLengthsFromLinksAndEndAddress) {
  std::vector<std::uint8_t> image = three_record_area();
  Result<DataArea> area = DataArea::parse(image);
  ASSERT_TRUE(area.ok());
  EXPECT_EQ(area->end_address(), 0x00500720u);

  ChainWalk walk = walk_chain(*area);
  ASSERT_TRUE(walk.ok()) << walk.error->message;
  ASSERT_EQ(walk.records.size(), 3u);
  EXPECT_EQ(walk.records[0].address(), 0x00500600u);
  EXPECT_EQ(walk.records[1].address(), 0x0050065Au);
  EXPECT_EQ(walk.records[2].address(), 0x005006B4u);
  EXPECT_EQ(walk.records[0].length(), 90u);
  EXPECT_EQ(walk.records[2].length(), 108u);
  EXPECT_EQ(walk.records[1].kind(), EventKind::frequency);
  EXPECT_EQ(walk.records[1].to_frequency_tenths(), 600);
  EXPECT_EQ(walk.records[2].waveform().sample_count(), 2u);
  EXPECT_TRUE(walk.records[2].waveform().end_word_ok());
  // Records are views into the image.
  EXPECT_EQ(walk.records[2].bytes().data(), image.data() + kThirdRecord);
}

TEST(ChainWalker, StepsOneRecordAtATimeAndStaysDone) {
  std::vector<std::uint8_t> image = three_record_area();
  Result<DataArea> area = DataArea::parse(image);
  ASSERT_TRUE(area.ok());
  ChainWalker walker(*area);
  int numbers = 0;
  while (std::optional<EventRecord> r = walker.next()) numbers = numbers * 10 + r->number();
  EXPECT_EQ(numbers, 123);
  EXPECT_TRUE(walker.done());
  EXPECT_TRUE(walker.status().ok());
  EXPECT_EQ(walker.records_taken(), 3);
  EXPECT_FALSE(walker.next().has_value());
}

TEST(ChainWalker, EmptyMemoryHasNoRecords) {
  std::vector<std::uint8_t> image = test::build_area({});  // end address 00500600h
  Result<DataArea> area = DataArea::parse(image);
  ASSERT_TRUE(area.ok());
  ChainWalk walk = walk_chain(*area);
  EXPECT_TRUE(walk.ok());
  EXPECT_TRUE(walk.records.empty());
}

TEST(ChainWalker, PaddingAfterTheEndAddressIsIgnored) {
  // Block transfers round the data up; the chain ends at the end address all the same.
  std::vector<std::uint8_t> image = three_record_area();
  image.resize(image.size() + 100, 0x1A);
  Result<DataArea> area = DataArea::parse(image);
  ASSERT_TRUE(area.ok());
  ChainWalk walk = walk_chain(*area);
  ASSERT_TRUE(walk.ok());
  EXPECT_EQ(walk.records.back().length(), 108u);
}

// Damaged copies of the three-record area. Each must stop cleanly, keep the good records
// before the damage and name what is wrong.
TEST(ChainWalker, DamagedChainsStopAtTheDamage) {
  struct Case {
    const char* name;
    void (*damage)(std::vector<std::uint8_t>&);
    int good_records;
    std::size_t damaged_offset;
    const char* message_part;
  };
  const Case cases[] = {
      {"truncated inside the last record",
       [](std::vector<std::uint8_t>& a) { a.resize(a.size() - 1); }, 2, kThirdRecord, "truncated"},
      {"truncated inside the second record's header",
       [](std::vector<std::uint8_t>& a) { a.resize(kSecondRecord + 6); }, 1, kSecondRecord,
       "truncated"},
      {"link outside the data area",
       [](std::vector<std::uint8_t>& a) { put_be32(a, kFirstRecordOffset + 4, 0x00580000); }, 0,
       kFirstRecordOffset, "outside the data area"},
      {"link to the first byte past the data",
       [](std::vector<std::uint8_t>& a) {
         put_be32(a, kSecondRecord + 4, offset_to_address(a.size()));
       },
       1, kSecondRecord, "outside the data area"},
      {"link backwards",
       [](std::vector<std::uint8_t>& a) { put_be32(a, kThirdRecord + 4, 0x00500600); }, 2,
       kThirdRecord, "does not move forward"},
      {"link to itself",
       [](std::vector<std::uint8_t>& a) { put_be32(a, kSecondRecord + 4, 0x0050065A); }, 1,
       kSecondRecord, "does not move forward"},
      {"link below the data area",
       [](std::vector<std::uint8_t>& a) { put_be32(a, kFirstRecordOffset + 4, 0x00400000); }, 0,
       kFirstRecordOffset, "does not move forward"},
      {"zero end address", [](std::vector<std::uint8_t>& a) { put_be32(a, kEndAddressOffset, 0); },
       2, kThirdRecord, "end address is 0"},
      {"end address past the data",
       [](std::vector<std::uint8_t>& a) { put_be32(a, kEndAddressOffset, 0x00500721); }, 2,
       kThirdRecord, "truncated"},
      {"end address before the last record",
       [](std::vector<std::uint8_t>& a) { put_be32(a, kEndAddressOffset, 0x00500600 + 20); }, 2,
       kThirdRecord, "does not lie past it"},
      {"record shorter than its header",
       [](std::vector<std::uint8_t>& a) { put_be32(a, kFirstRecordOffset + 4, 0x00500600 + 89); },
       0, kFirstRecordOffset, "too short for its header"},
      {"waveform record with no room for its summaries",
       [](std::vector<std::uint8_t>& a) {
         a[kThirdRecord + 37] = 0x80;  // B recorded too: 2 summaries no longer fit
         a[kThirdRecord + 38] = 0x80;  // and C: 90 + 2 + 36 > 108
       },
       2, kThirdRecord, "channel summaries"},
      // A memory saved only in part: zero bytes where the last record should be read as a
      // record numbered 0 that runs to the end address.
      {"zero bytes in place of the last record",
       [](std::vector<std::uint8_t>& a) {
         std::fill(a.begin() + static_cast<std::ptrdiff_t>(kThirdRecord), a.end(), 0);
       },
       2, kThirdRecord, "event number 0, after event 2"},
      {"event number falling back", [](std::vector<std::uint8_t>& a) { a[kThirdRecord + 1] = 1; },
       2, kThirdRecord, "event number 1, after event 2"},
      {"event number above the event count",
       [](std::vector<std::uint8_t>& a) { a[kSecondRecord + 1] = 4; }, 1, kSecondRecord,
       "above the analyzer's event count 3"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> image = three_record_area();
    c.damage(image);
    Result<DataArea> area = DataArea::parse(image);
    ASSERT_TRUE(area.ok()) << c.name;
    ChainWalk walk = walk_chain(*area);
    ASSERT_FALSE(walk.ok()) << c.name;
    EXPECT_EQ(static_cast<int>(walk.records.size()), c.good_records) << c.name;
    EXPECT_EQ(walk.error->good_records, c.good_records) << c.name;
    EXPECT_EQ(walk.error->offset, c.damaged_offset) << c.name;
    EXPECT_EQ(walk.error->address, offset_to_address(c.damaged_offset)) << c.name;
    EXPECT_NE(walk.error->message.find(c.message_part), std::string::npos)
        << c.name << ": " << walk.error->message;
  }
}

TEST(ChainWalker, SharedAndUncountedEventNumbersAreNoDamage) {
  // Numbers from 10000 on lie outside the event counter, even above it and before event 1;
  // several records may carry one number.
  std::vector<std::uint8_t> image = three_record_area();
  put_be16(image, kFirstRecordOffset, 10001);
  put_be16(image, kSecondRecord, 3);  // the same number as the third record
  Result<DataArea> area = DataArea::parse(image);
  ASSERT_TRUE(area.ok());
  ChainWalk walk = walk_chain(*area);
  ASSERT_TRUE(walk.ok()) << walk.error->message;
  EXPECT_EQ(walk.records.size(), 3u);
}

TEST(ChainWalker, InitialRmsRecordShortOfItsSensorUpdatesStopsTheWalk) {
  HeaderFields h;
  h.flags = 0x10;
  h.transition_word = kInitialRmsWord;
  ByteWriter w;
  test::write_header(w, h);
  w.zeros(96);     // 90-185: channel blocks and unused bytes
  w.be16(0x0081);  // 186: sensors 1 and 8 updated
  w.zeros(64);     // 188: setup block
  w.zeros(12);     // 252: only one of the two sensor entries
  std::vector<std::uint8_t> image = test::build_area({w.take()});
  Result<DataArea> area = DataArea::parse(image);
  ASSERT_TRUE(area.ok());
  ChainWalker walker(*area);
  EXPECT_FALSE(walker.next().has_value());
  ASSERT_FALSE(walker.status().ok());
  EXPECT_NE(walker.status().error().find("sensor updates"), std::string::npos);
}

TEST(ChainWalker, LongChainOfMinimalRecordsEndsAndNeverRevisits) {
  // 5000 header-only records: the walk visits each once, in address order.
  std::vector<std::vector<std::uint8_t>> records;
  for (int i = 0; i < 5000; ++i) {
    HeaderFields h;
    h.number = static_cast<std::uint16_t>(i + 1);
    records.push_back(test::header_only(h));
  }
  std::vector<std::uint8_t> image = test::build_area(records, 5000);
  Result<DataArea> area = DataArea::parse(image);
  ASSERT_TRUE(area.ok());
  ChainWalk walk = walk_chain(*area);
  ASSERT_TRUE(walk.ok());
  ASSERT_EQ(walk.records.size(), 5000u);
  EXPECT_EQ(walk.records.back().number(), 5000);
}

// Reads every field and body part a consumer might read; under the sanitizers any read outside
// the image fails the test.
void touch_everything(const EventRecord& r) {
  volatile long sink = r.number() + r.flags() + r.link() + r.time_hundredths() + r.day_number();
  for (int ch = 0; ch < 4; ++ch) sink = sink + r.transition_code(ch) + r.range_code(ch);
  sink = sink + static_cast<long>(r.site_text().size());
  WaveformBody wave = r.waveform();
  for (std::size_t i = 0; i < wave.sample_count(); ++i) sink = sink + wave.sample_word(i);
  for (int k = 0; k < wave.summary_count(); ++k) sink = sink + wave.summary(k).phase_degrees;
  sink = sink + wave.end_word();
  RmsBody rms = r.rms();
  for (int ch = 0; ch < 4; ++ch) sink = sink + rms.block(ch).sensitivity_word;
  sink = sink + rms.setup().high_limit_counts(0);
  for (int i = 0; i < rms.sensor_update_count(); ++i) {
    sink = sink + rms.sensor_update(i).entry.full_scale_high;
  }
}

TEST(ChainWalker, RandomlyDamagedAreasStayInsideTheirBytes) {
  // A mixed chain (power, waveform, plain RMS, INITIAL_RMS with two updates), then thousands of
  // copies with a few bytes of the chain or the end address overwritten, or the tail cut off.
  HeaderFields power;
  HeaderFields wave;
  wave.flags = 0x0C;
  wave.channel_bytes[0] = 0x80;
  wave.channel_bytes[3] = 0x85;
  ByteWriter ww;
  test::write_header(ww, wave);
  for (int i = 0; i < 20; ++i) ww.be16(static_cast<std::uint16_t>(i & 1 ? 0x6000 + i : i));
  ww.be16(kSampleEndWord);
  ww.zeros(24);
  HeaderFields rms;
  rms.flags = 0x10;
  rms.transition_word = 0x1234;
  std::vector<std::uint8_t> rms_bytes = test::header_only(rms);
  rms_bytes.resize(186, 0);
  HeaderFields initial;
  initial.flags = 0x10;
  initial.transition_word = kInitialRmsWord;
  std::vector<std::uint8_t> initial_bytes = test::header_only(initial);
  initial_bytes.resize(276, 0);
  initial_bytes[187] = 0x11;
  const std::vector<std::uint8_t> good =
      test::build_area({test::header_only(power), ww.take(), rms_bytes, initial_bytes}, 1);
  {
    Result<DataArea> area = DataArea::parse(good);
    ASSERT_TRUE(area.ok());
    ChainWalk walk = walk_chain(*area);
    ASSERT_TRUE(walk.ok()) << walk.error->message;
    ASSERT_EQ(walk.records.size(), 4u);
  }

  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> chain_byte(kFirstRecordOffset, good.size() - 1);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<int> action(0, 9);
  int clean_walks = 0;
  int stopped_walks = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> image = good;
    int changes = 1 + round % 4;
    for (int i = 0; i < changes; ++i) {
      int what = action(random);
      if (what == 0) {
        image[kEndAddressOffset + static_cast<std::size_t>(any_byte(random) % 4)] =
            static_cast<std::uint8_t>(any_byte(random));
      } else if (what == 1) {
        image.resize(chain_byte(random));
      } else if (!image.empty() && image.size() > kFirstRecordOffset) {
        std::size_t at =
            kFirstRecordOffset + chain_byte(random) % (image.size() - kFirstRecordOffset);
        image[at] = static_cast<std::uint8_t>(any_byte(random));
      }
    }
    Result<DataArea> area = DataArea::parse(image);
    ASSERT_TRUE(area.ok());
    ChainWalk walk = walk_chain(*area);
    std::uint32_t previous = 0;
    for (const EventRecord& r : walk.records) {
      ASSERT_GT(r.address(), previous) << "round " << round;
      ASSERT_GE(r.bytes().data(), image.data());
      ASSERT_LE(r.offset() + r.length(), image.size()) << "round " << round;
      previous = r.address();
      touch_everything(r);
    }
    if (!walk.ok()) {
      ASSERT_FALSE(walk.error->message.empty());
      ++stopped_walks;
    } else {
      ++clean_walks;
    }
  }
  // Both outcomes must occur, or the damage is not reaching the walker's checks.
  EXPECT_GT(clean_walks, 100);
  EXPECT_GT(stopped_walks, 100);
}

}  // namespace
}  // namespace qvr::analyzer
