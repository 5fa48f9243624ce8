// Field encodings of the records qvrsim writes, checked at their byte offsets.
#include "tools/qvrsim/image_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::qvrsim {
namespace {

// One event in an otherwise empty scenario; returns the bytes of its record.
std::vector<std::uint8_t> record_of(const std::string& prelude, const std::string& event) {
  // The prelude is pasted in front of "events", so it must be empty or end with its own comma, as
  // kSetup does.
  std::string text = "{" + prelude + "\"events\": [" + event + "]}";
  auto scenario = parse_scenario(text);
  EXPECT_TRUE(scenario.ok()) << scenario.error() << "\n" << text;
  // EXPECT_TRUE lets the function run on after a failure, so this return keeps a failed result
  // from being dereferenced. The empty vector then fails the caller's length check.
  if (!scenario.ok()) return {};
  auto image = build_data_area(*scenario);
  EXPECT_TRUE(image.ok()) << image.error();
  if (!image.ok()) return {};
  // With a single event, everything behind the head is its record, so offsets in the result count
  // from the record's first byte.
  return std::vector<std::uint8_t>(image->bytes.begin() + static_cast<std::ptrdiff_t>(kHeadSize),
                                   image->bytes.end());
}

// One row of the table: build the record of event, then compare the big-endian number at offset.
// The strings are held as plain pointers and must outlive the test run; literals do, and so does
// kSetup because it is a namespace-level object.
struct FieldCase {
  const char* name;
  const char* prelude;
  const char* event;
  std::size_t offset;
  int width;  // 1, 2 or 4 bytes, big-endian
  std::uint32_t expected;
};

// Setup 2 is stored at index 1, and C is left without a range. The limits become compact numbers,
// a 2-bit scale above a 14-bit count: 132 is 13200 hundredths (0x3390) with scale 1, giving
// 0x7390, and sensitivity 3 is 3000 thousandths with scale 0, giving 0x0BB8. The trailing comma is
// needed by record_of.
const std::string kSetup =
    R"("setups": [{"setup": 2, "ranges": {"A": 4, "B": 5, "D": 1},
        "limits": {"A": {"high": 132, "low": 108, "sensitivity": 3}}}],)";

class RecordFields : public ::testing::TestWithParam<FieldCase> {};

// The length is asserted before the read, so a record that came out short, or empty after a build
// error, fails with its size instead of being read past its end.
TEST_P(RecordFields, AreEncodedAtTheirOffsets) {
  const FieldCase& c = GetParam();
  std::vector<std::uint8_t> record = record_of(c.prelude, c.event);
  ByteView v(record);
  ASSERT_TRUE(v.has(c.offset, static_cast<std::size_t>(c.width))) << record.size();
  // The narrower reads widen to 32 bits without sign, so rows of each width compare with the same
  // type.
  std::uint32_t got = c.width == 1   ? v.u8(c.offset)
                      : c.width == 2 ? v.be16(c.offset)
                                     : v.be32(c.offset);
  EXPECT_EQ(got, c.expected) << std::hex << got << " vs " << c.expected;
}

// The time becomes hundredths of a second since midnight: 12 * 360000 + 34 * 6000 + 56 * 100 + 78
// = 4529678. The date is day 0 of the analyzer's calendar, and the short site text lets the last
// four bytes of the record show the blank padding.
constexpr const char* kPower = R"({"number": 12345, "date": "01/01/86", "time": "12:34:56.78",
                                  "kind": "monitor", "state": "off", "site": "SITE X"})";
// Channels A and D give mask 0x09 (bits 0 and 3) and transition word 0xB001, A in the low digit
// and D in the high one. The three values need different scales: 16.383 fits in thousandths
// (0x3FFF), 133.5 in hundredths (0x7426), 1234 in tenths (0xB034). B has a range in the setup but
// no reading here, so its channel byte is 06, as C's is.
constexpr const char* kRms = R"({"number": 5, "date": "02/01/86", "time": "00:00:00", "kind": "rms",
    "setup": 2, "channels": {"A": {"transition": "NORMAL_TO_HI", "rms": 133.5, "extreme": 1234},
                             "D": {"transition": "LO_TO_HI", "rms": 16.383}}})";

// Frequencies are stored as 144000 / Hz, rounded: 59.8 gives 2408 and 50 gives 2880. A sensor
// value is scaled over its entry's span to 0 to 4095, so 0 between -100 and 100 is 2047.5, rounded
// to 2048. FFFFh stands for a missing earlier value. In the waveform rows one raw sample takes
// bytes 90 and 91, which puts the end word at 92.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordFields,
    ::testing::Values(
        FieldCase{"number_above_9999", "", kPower, 0, 2, 12345},
        FieldCase{"kind_power", "", kPower, 2, 1, 0x00},
        FieldCase{"time_hundredths", "", kPower, 12, 4, 4529678},
        FieldCase{"day_zero", "", kPower, 16, 4, 0}, FieldCase{"off_is_2", "", kPower, 20, 2, 2},
        FieldCase{"monitoring_is_1", "", kPower, 24, 2, 1},
        FieldCase{"firmware", "", kPower, 40, 1, 0xE3},
        FieldCase{"site_blank_padded", "", kPower, 86, 4, 0x20202020},
        FieldCase{"frequency_kind", "",
                  R"({"kind": "frequency", "from": "initial", "to_hz": 59.8})", 2, 1, 0x01},
        FieldCase{"frequency_initial_from", "",
                  R"({"kind": "frequency", "from": "initial", "to_hz": 59.8})", 20, 2, 0xFFFF},
        FieldCase{"frequency_hz_to_count", "",
                  R"({"kind": "frequency", "from": "initial", "to_hz": 59.8})", 22, 2, 2408},
        FieldCase{"frequency_50hz", "", R"({"kind": "frequency", "from_hz": 50, "to_count": 0})",
                  20, 2, 2880},
        FieldCase{"sensor_bit", R"("sensors": [{"sensor": 3, "high": 100, "low": -100}],)",
                  R"({"kind": "sensor", "sensor": 3, "after": 0})", 20, 2, 0x0004},
        FieldCase{"sensor_initial_before",
                  R"("sensors": [{"sensor": 3, "high": 100, "low": -100}],)",
                  R"({"kind": "sensor", "sensor": 3, "after": 0})", 22, 2, 0xFFFF},
        FieldCase{"sensor_value_to_raw", R"("sensors": [{"sensor": 3, "high": 100, "low": -100}],)",
                  R"({"kind": "sensor", "sensor": 3, "before": 100, "after": 0})", 24, 2, 2048},
        FieldCase{"sensor_full_scale_raw",
                  R"("sensors": [{"sensor": 3, "high": 100, "low": -100}],)",
                  R"({"kind": "sensor", "sensor": 3, "before": 100, "after": 0})", 22, 2, 4095},
        FieldCase{"rms_kind", kSetup.c_str(), kRms, 2, 1, 0x10},
        FieldCase{"rms_channel_mask", kSetup.c_str(), kRms, 3, 1, 0x09},
        FieldCase{"rms_word_finest_exponent", kSetup.c_str(), kRms, 20, 2, 0x7426},
        FieldCase{"rms_16_383_keeps_thousandths", kSetup.c_str(), kRms, 26, 2, 0x3FFF},
        FieldCase{"rms_setup_index", kSetup.c_str(), kRms, 30, 2, 1},
        FieldCase{"rms_transitions", kSetup.c_str(), kRms, 34, 2, 0xB001},
        FieldCase{"rms_channel_bytes", kSetup.c_str(), kRms, 36, 4, 0x84060681},
        FieldCase{"rms_extreme_tenths", kSetup.c_str(), kRms, 90, 2, 0xB034},
        FieldCase{"rms_block_day", kSetup.c_str(), kRms, 96, 4, 31},
        FieldCase{"rms_high_from_setup", kSetup.c_str(), kRms, 104, 2, 0x7390},
        FieldCase{"rms_low_from_setup", kSetup.c_str(), kRms, 106, 2, 0x6A30},
        FieldCase{"rms_sens_from_setup", kSetup.c_str(), kRms, 108, 2, 0x0BB8},
        FieldCase{"rms_unrecorded_block_zero", kSetup.c_str(), kRms, 110, 4, 0},
        FieldCase{"rms_record_length", kSetup.c_str(), kRms, 184, 2, 0},
        FieldCase{"no_blocks_word", kSetup.c_str(),
                  R"({"kind": "rms", "no_blocks": true, "channels": {"A": {"rms": 1}}})", 34, 2,
                  0x9999},
        FieldCase{
            "waveform_kind", "",
            R"({"kind": "waveform", "raw_samples": [1], "channels": {"C": {"range": 0, "rms": 0.5}}})",
            2, 1, 0x0C},
        FieldCase{
            "waveform_end_word", "",
            R"({"kind": "waveform", "raw_samples": [1], "channels": {"C": {"range": 0, "rms": 0.5}}})",
            92, 2, 0xFF00},
        FieldCase{
            "waveform_rms_word", "",
            R"({"kind": "waveform", "raw_samples": [1], "channels": {"C": {"range": 0, "rms": 0.5}}})",
            24, 2, 0x01F4},
        FieldCase{
            "waveform_word28_backfill", "",
            R"({"kind": "waveform", "word28": "FFFFh", "raw_samples": [], "channels": {"A": {}}})",
            28, 2, 0xFFFF}),
    [](const ::testing::TestParamInfo<FieldCase>& param_info) {
      // Test names accept letters, digits and underscores and must be unique within the suite, so
      // a new row's name has to keep to that.
      return std::string(param_info.param.name);
    });

// These lengths also show that nothing follows the last record in the data area, since record_of
// returns all bytes behind the head.
TEST(RecordLengths, FollowTheKind) {
  EXPECT_EQ(record_of("", kPower).size(), 90u);
  // The channel blocks add 96 bytes to the common 90, although two of the four channels are
  // recorded. With no_blocks the record stops at 90.
  EXPECT_EQ(record_of(kSetup, kRms).size(), 186u);
  EXPECT_EQ(
      record_of(kSetup, R"({"kind": "rms", "no_blocks": true, "channels": {"A": {"rms": 1}}})")
          .size(),
      90u);
  // Three raw words, end word, one summary.
  EXPECT_EQ(
      record_of("", R"({"kind": "waveform", "raw_samples": [1, 2, 3], "channels": {"B": {}}})")
          .size(),
      90u + 6 + 2 + 12);
}

// Setup 16 is the last one, so a wrong block size or start offset shows up here most strongly.
// Values under limit_counts are stored as they are, unlike those under limits, which are encoded
// as compact numbers.
TEST(SetupBlocks, PackRangesLimitsAndKeptBytes) {
  auto scenario = parse_scenario(R"({"setups": [{"setup": 16, "ranges": {"A": 4, "C": 0},
      "limit_counts": {"C": {"high": 700, "low": 100, "sensitivity": 7}},
      "words": {"6": "0x0102"}, "text": "NAME", "word62": 513}]})");
  ASSERT_TRUE(scenario.ok()) << scenario.error();
  auto image = build_data_area(*scenario);
  ASSERT_TRUE(image.ok());
  // The setups begin at 100 in the head and setup n sits at index n - 1, so this block covers
  // bytes 1060 to 1123.
  ByteView block = ByteView(image->bytes).sub(100 + 64 * 15, 64);
  // Range code 0 is a real range and must stay distinct from an absent channel, which is written
  // as 6.
  EXPECT_EQ(block.be32(0), 0x04060006u);  // A 4, B not recorded, C 0, D not recorded
  EXPECT_EQ(block.be16(6), 0x0102);
  // HIGH, LOW and sensitivity are each four words in channel order, starting at 24, 32 and 40; C
  // is the third word of its group.
  EXPECT_EQ(block.be16(28), 700);  // HIGH of C
  EXPECT_EQ(block.be16(36), 100);  // LOW of C
  EXPECT_EQ(block.be16(44), 7);    // sensitivity of C
  EXPECT_EQ(block.text(48, 14), "NAME          ");
  EXPECT_EQ(block.be16(62), 513);
}

TEST(SensorReadings, UseTheEntryInForceAtTheEvent) {
  // The INITIAL_RMS record replaces sensor 1's entry; the later reading is scaled with it.
  auto scenario = parse_scenario(R"({"sensors": [{"sensor": 1, "high": 4095, "low": 0}], "events": [
      {"kind": "sensor", "sensor": 1, "after": 100},
      {"kind": "rms", "initial": true, "channels": {"A": {"rms": 1}},
       "sensor_updates": [{"sensor": 1, "high": 200, "low": 100}]},
      {"kind": "sensor", "sensor": 1, "after": 150}]})");
  ASSERT_TRUE(scenario.ok()) << scenario.error();
  auto image = build_data_area(*scenario);
  ASSERT_TRUE(image.ok()) << image.error();
  ByteView area(image->bytes);
  // Turns an analyzer address into an offset in the image by taking off the address of the area's
  // first byte. The first record is at 00500600h, which gives 1280, the size of the head. The
  // index here counts from 0.
  auto at = [&](int record) {
    return image->record_addresses[static_cast<std::size_t>(record)] - 0x00500100u;
  };
  // With a full scale of 0 to 4095 the raw reading equals the value.
  EXPECT_EQ(area.be16(at(0) + 24), 100);
  // 150 is halfway between 100 and 200, so it becomes 2048; under the entry from the start of the
  // scenario it would have been 150.
  EXPECT_EQ(area.be16(at(2) + 24), 2048);
}

TEST(ScenarioErrors, NameTheFieldAtFault) {
  struct Case {
    const char* json;
    const char* message_part;
  };
  // Each text has one fault, and the expected part is specific enough to show that this fault was
  // reported. Several sit just past a limit: 65536 is one above a 16-bit number and 24:00:00 is
  // one second past the last valid time. The 20-digit offset exceeds 64 bits, so it must be
  // refused without overflowing.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {R"({"events": [{"kind": "lightning"}]})", "events[0].kind"},
      {R"({"events": [{"kind": "power", "stat": "on"}]})", "unknown key \"stat\""},
      {R"({"events": [{"kind": "frequency", "from": "initial"}]})", "needs to_hz"},
      {R"({"events": [{"kind": "sensor", "sensor": 9, "after": 1}]})", "events[0].sensor"},
      {R"({"events": [{"kind": "rms", "channels": {"E": {}}}]})", "unknown key \"E\""},
      {R"({"events": [{"kind": "rms", "channels": {"A": {"transition": "UP"}}}]})", "transition"},
      {R"({"events": [{"date": "02/30/94", "kind": "power"}]})", "02/30/94"},
      {R"({"events": [{"time": "24:00:00", "kind": "power"}]})", "24:00:00"},
      {R"({"events": [{"kind": "power", "number": "1234"}]})", "hexadecimal"},
      {R"({"events": [{"kind": "power", "number": 65536}]})", "outside 0 to 65535"},
      {R"({"versions": ["E3", "E300"]})", "4 hexadecimal digits"},
      {R"({"versions": ["E", "E300"]})", "\"E\" is not 4 hexadecimal digits"},
      {R"({"setups": [{"setup": 1, "words": {"99999999999999999999": 1}}]})",
       "words.99999999999999999999: offset must be even"},
      {R"({"events": [{"kind": "rms", "sensor_updates": [{"sensor": 1}]}]})", "need \"initial\""},
  };
  for (const Case& c : cases) {
    auto scenario = parse_scenario(c.json);
    // The message is read once the parse is known to have failed, so a text accepted by mistake
    // ends the test here.
    ASSERT_FALSE(scenario.ok()) << c.json;
    EXPECT_NE(scenario.error().find(c.message_part), std::string::npos)
        << c.json << " gave: " << scenario.error();
  }
}

TEST(BuildErrors, RefuseValuesACompactNumberCannotHold) {
  // Both values are valid JSON numbers and pass the parser; the encoder is what refuses them. At
  // the coarsest scale, whole units, 14 bits reach 16383, so 16384 is the first value too large,
  // and there is no sign bit for -1.
  for (const char* rms : {"-1", "16384"}) {
    auto scenario = parse_scenario(
        std::string(R"({"events": [{"number": 4, "kind": "rms", "channels": {"A": {"rms": )") +
        rms + "}}}]}");
    ASSERT_TRUE(scenario.ok());
    auto image = build_data_area(*scenario);
    ASSERT_FALSE(image.ok());
    // The message gives the event's position, counted from 0, and the number the scenario assigned
    // to it.
    EXPECT_NE(image.error().find("events[0] (event 4): channel A rms"), std::string::npos)
        << image.error();
  }
  auto scenario = parse_scenario(R"({"events": [{"kind": "sensor", "sensor": 2, "after": 5}]})");
  ASSERT_TRUE(scenario.ok());
  EXPECT_FALSE(build_data_area(*scenario).ok());  // sensor 2 has an empty full scale
}

TEST(DateAndTimeTexts, ConvertToAnalyzerDaysAndHundredths) {
  struct Case {
    const char* date;
    std::optional<std::uint32_t> day;
  };
  // Days count from 01/01/86, and 00 is read as 2000: fourteen years of 365 days plus the leap
  // days of 1988, 1992 and 1996 make 5113. 2000 is a leap year, so 02/29/00 is 5113 + 31 + 28 =
  // 5172, while 1999 has no such day. Month and day need two digits.
  const Case dates[] = {{"01/01/86", 0u},           {"02/01/86", 31u},
                        {"01/01/87", 365u},         {"12/31/99", 5112u},
                        {"01/01/00", 5113u},        {"02/29/00", 5172u},
                        {"02/29/99", std::nullopt}, {"00/10/94", std::nullopt},
                        {"1/1/94", std::nullopt},   {"13/01/94", std::nullopt}};
  // The comparison is between optionals, which keeps day 0, a valid date, apart from a refused
  // text.
  for (const Case& c : dates) EXPECT_EQ(analyzer_day_from_text(c.date), c.day) << c.date;
  EXPECT_EQ(hundredths_from_time_text("12:34:56.78"), 4529678u);
  // The fraction may be left out and counts as zero; the result is 100 short of the 8640000
  // hundredths in a day.
  EXPECT_EQ(hundredths_from_time_text("23:59:59"), 8639900u);
  EXPECT_EQ(hundredths_from_time_text("12:60:00"), std::nullopt);
  EXPECT_EQ(hundredths_from_time_text("12:00"), std::nullopt);
}

}  // namespace
}  // namespace qvr::qvrsim
