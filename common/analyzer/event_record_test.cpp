/*
 * Checks EventRecord and its two body views against records built byte by byte in memory. Header
 * tests set fields and read them back through the accessors. Body tests append samples, channel
 * blocks or a setup block after the header and check the offsets derived from record length,
 * channel bytes and transition word. Two builders supply a complete waveform record and a complete
 * INITIAL_RMS record, and the last test cuts both down to find the shortest lengths parse accepts.
 * Records and bodies are views, so the byte vectors stay in local variables while they are read.
 */
#include "common/analyzer/event_record.h"

#include <gtest/gtest.h>

#include "common/analyzer/test_image.h"

namespace qvr::analyzer {
namespace {

using test::HeaderFields;

// Records are views: the bytes must outlive the record (temporaries are refused).
Result<EventRecord> parse(const std::vector<std::uint8_t>& bytes) {
  // bytes is an lvalue here, so this picks the ByteView overload and not the deleted one for
  // rvalue vectors. The result points into the caller's vector.
  return EventRecord::parse(bytes, kFirstRecordAddress);
}

TEST(EventRecord, HeaderFields) {
  HeaderFields h;
  h.number = 10001;
  h.flags = 0xEC;  // kind 0Ch in the low five bits, other flag bits set
  h.channel_mask = 0x05;
  h.time_hundredths = 4529678;  // 12:34:56.78
  h.day_number = 3000;
  h.words[0] = 0x84D2;
  h.words[3] = 0xC001;
  h.word28 = 0xFFFF;
  h.setup_word = 0xFFF7;  // only the low four bits are the setup index
  h.transition_word = 0x9A21;
  h.channel_bytes[0] = 0x84;  // A recorded, range 4
  h.channel_bytes[2] = 0x8F;  // C recorded, range 15 (undefined)
  h.channel_bytes[3] = 0x03;  // D not recorded
  h.site = "SUBSTATION 7";
  ByteWriter w;
  test::write_header(w, h);
  w.be16(kSampleEndWord);
  // Two channel bytes have bit 7 set (84h and 8Fh), so the body needs 2 x 12 summary bytes; with
  // fewer, parse would refuse the record.
  w.zeros(24);  // two summaries
  std::vector<std::uint8_t> bytes = w.take();
  // Patches the link at offset 4 in the finished bytes.
  put_be32(bytes, 4, 0x00501234);

  Result<EventRecord> r = parse(bytes);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->number(), 10001);
  EXPECT_EQ(r->kind_code(), 0x0C);
  EXPECT_EQ(r->kind(), EventKind::waveform);
  EXPECT_EQ(r->channel_mask_byte(), 0x05);
  EXPECT_EQ(r->link(), 0x00501234u);
  EXPECT_EQ(r->time_hundredths(), 4529678u);
  EXPECT_EQ(r->day_number(), 3000u);
  EXPECT_EQ(r->word(1), 0x84D2);
  EXPECT_EQ(r->word(4), 0xC001);
  // Only words 1 to 4 exist; any other n gives 0 instead of reading a neighbouring field.
  EXPECT_EQ(r->word(5), 0);
  EXPECT_EQ(r->word28(), 0xFFFF);
  EXPECT_EQ(r->setup_index(), 7);
  // Channel A has the lowest four bits of the word: 9A21h reads as A 1, B 2, C Ah = 10, D 9.
  EXPECT_EQ(r->transition_code(0), 1);
  EXPECT_EQ(r->transition_code(1), 2);
  EXPECT_EQ(r->transition_code(2), 10);
  EXPECT_EQ(r->transition_code(3), 9);
  EXPECT_TRUE(r->channel_recorded(0));
  EXPECT_FALSE(r->channel_recorded(1));
  // The range code is readable even for a channel whose recorded bit is clear.
  EXPECT_EQ(r->range_code(3), 3);
  EXPECT_EQ(r->range(0).units, "Volts");
  EXPECT_TRUE(r->range(2).units.empty());
  EXPECT_EQ(r->recorded_channel_count(), 2);
  EXPECT_EQ(r->firmware_version(), 0xE3);
  EXPECT_EQ(r->site_text().size(), 42u);
  // The name has 12 characters; the thirteenth is a blank because the stored field is padded and
  // not trimmed.
  EXPECT_EQ(r->site_text().substr(0, 13), "SUBSTATION 7 ");
  EXPECT_EQ(r->offset(), kFirstRecordOffset);
}

TEST(EventRecord, KindsByTheLowFiveFlagBits) {
  struct Case {
    std::uint8_t flags;
    EventKind kind;
  };
  // E1h is 1110 0001b: the upper three bits drop out and 01h remains, a frequency record.
  const Case cases[] = {
      {0x00, EventKind::power_monitor}, {0x01, EventKind::frequency}, {0x02, EventKind::sensor},
      {0x0C, EventKind::waveform},      {0x10, EventKind::rms},       {0xE1, EventKind::frequency},
      {0x03, EventKind::other},         {0x04, EventKind::other},     {0x1F, EventKind::other},
  };
  for (const Case& c : cases) EXPECT_EQ(event_kind_of(c.flags & 0x1F), c.kind) << int(c.flags);
}

TEST(EventRecord, FrequencyAndSensorWords) {
  HeaderFields f;
  f.flags = 0x01;
  f.words[0] = 0xFFFF;  // initial frequency event: no "from" value
  // A period count of 2400 converts to 600 tenths, which is 60.0 Hz.
  f.words[1] = 2400;
  std::vector<std::uint8_t> freq_bytes = test::header_only(f);
  Result<EventRecord> freq = parse(freq_bytes);
  ASSERT_TRUE(freq.ok());
  EXPECT_EQ(freq->from_frequency_tenths(), std::nullopt);
  EXPECT_EQ(freq->to_frequency_tenths(), 600);

  struct Case {
    std::uint16_t bits;
    std::optional<int> index;
  };
  // A single bit n from 0 to 7 gives index n, so 0004h gives 2. No bit, two bits (0003h) or a bit
  // above the low eight (0100h) gives nullopt.
  const Case cases[] = {{0x0001, 0},
                        {0x0080, 7},
                        {0x0004, 2},
                        {0x0000, std::nullopt},
                        {0x0100, std::nullopt},
                        {0x0003, std::nullopt}};
  for (const Case& c : cases) {
    HeaderFields s;
    s.flags = 0x02;
    s.words[0] = c.bits;
    // FFFFh in word 2 means there is no earlier reading, so sensor_raw_before must not return it
    // as a number.
    s.words[1] = 0xFFFF;
    s.words[2] = 0x0123;
    std::vector<std::uint8_t> sensor_bytes = test::header_only(s);
    Result<EventRecord> sensor = parse(sensor_bytes);
    ASSERT_TRUE(sensor.ok());
    EXPECT_EQ(sensor->sensor_index(), c.index) << c.bits;
    EXPECT_EQ(sensor->sensor_raw_before(), std::nullopt);
    EXPECT_EQ(sensor->sensor_raw_after(), 0x0123);
  }
}

// A waveform record with channels A and C: three A words, two C words, end word, summaries.
std::vector<std::uint8_t> waveform_a_c() {
  HeaderFields h;
  h.flags = 0x0C;
  h.channel_bytes[0] = 0x82;  // A: recorded, range 2
  h.channel_bytes[2] = 0x84;  // C: recorded, range 4
  ByteWriter w;
  test::write_header(w, h);
  // The low twelve bits of a sample word are a signed value, so FFFh is -1, 800h is -2048 and 7FFh
  // is 2047. The top bit marks an impulse.
  w.be16(0x0005);  // A point 5
  w.be16(0x4FFF);  // C point -1
  w.be16(0x8800);  // A impulse -2048
  w.be16(0x47FF);  // C point 2047
  w.be16(0x0001);  // A point 1
  w.be16(kSampleEndWord);
  // Summary of A: RMS max 123.4, RMS min 1.234, 3 impulses, peaks +150/-150, phase 270.
  w.be16(0x84D2);
  // Both RMS words carry 1234 (04D2h) in their low bits; the top bits set the scale, so 84D2h is
  // 123.4 and 04D2h is 1.234.
  w.be16(0x04D2);
  w.be16(3);
  w.be16(150);
  // Stored as FF6Ah, which impulse_peak_units turns back into -150 through a signed 16-bit cast.
  w.be16(static_cast<std::uint16_t>(-150));
  w.be16(270);
  // Summary of C.
  w.be16(0xC001);
  w.be16(0xC000);
  w.be16(0);
  w.be16(0);
  w.be16(0);
  w.be16(0);
  return w.take();
}

TEST(WaveformBody, LayoutFollowsFromLengthAndRecordedChannels) {
  std::vector<std::uint8_t> bytes = waveform_a_c();
  Result<EventRecord> r = parse(bytes);
  ASSERT_TRUE(r.ok()) << r.error();
  WaveformBody body = r->waveform();
  EXPECT_EQ(body.sample_bytes(), 10u);  // 90 + 10 + 2 + 24 = 126 bytes
  ASSERT_EQ(body.sample_count(), 5u);
  EXPECT_EQ(body.sample_word(0), 0x0005);
  EXPECT_TRUE(body.sample(2).impulse);
  EXPECT_EQ(body.sample(2).value, -2048);
  EXPECT_EQ(body.sample(3).channel, 2);
  EXPECT_EQ(body.sample_word(5), 0);  // past the stream
  EXPECT_TRUE(body.end_word_ok());
  // 90 header bytes + 10 sample bytes + 2 for the end word.
  EXPECT_EQ(body.summaries_offset(), 102u);
  ASSERT_EQ(body.summary_count(), 2);
  ChannelSummary a = body.summary(0);
  EXPECT_DOUBLE_EQ(a.rms_max(), 123.4);
  EXPECT_DOUBLE_EQ(a.rms_min(), 1.234);
  EXPECT_EQ(a.impulse_count, 3);
  // Channel A has range code 2, whose peak scale is 1.0, so the counts equal the amps.
  EXPECT_DOUBLE_EQ(impulse_peak_units(a.negative_peak_word, r->range(0)), -150.0);
  EXPECT_EQ(a.phase_degrees, 270);
  // Summaries are indexed by recorded channel: index 1 is C here, because B is not recorded.
  EXPECT_DOUBLE_EQ(body.summary(1).rms_max(), 1.0);
  EXPECT_EQ(body.summary(2).rms_max_word, 0);  // no third summary
}

TEST(WaveformBody, EmptyStreamAndMisplacedEndWord) {
  HeaderFields h;
  h.flags = 0x0C;
  h.channel_bytes[1] = 0x80;
  ByteWriter w;
  // The record will be 90 + 2 + 12 = 104 bytes long, which leaves 104 - 92 - 12 = 0 sample bytes
  // for the one recorded channel.
  test::write_header(w, h);
  w.be16(kSampleEndWord);
  w.zeros(12);
  std::vector<std::uint8_t> bytes = w.take();
  Result<EventRecord> r = parse(bytes);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->waveform().sample_count(), 0u);
  EXPECT_TRUE(r->waveform().end_word_ok());

  bytes[90] = 0x12;  // the word where the end word belongs is something else
  // parse checks lengths only, so it still succeeds. Code that relies on the layout has to ask
  // end_word_ok itself.
  Result<EventRecord> damaged = parse(bytes);
  ASSERT_TRUE(damaged.ok());
  EXPECT_FALSE(damaged->waveform().end_word_ok());
}

TEST(RmsBody, ChannelBlocks) {
  HeaderFields h;
  h.flags = 0x10;
  // Neither 9999h nor 8888h, so the record has channel blocks but no setup or sensor entries.
  h.transition_word = 0x0031;
  ByteWriter w;
  test::write_header(w, h);
  // Extreme value, day and time differ per channel, so a wrong block stride or field offset shows
  // up as another channel's number.
  for (int ch = 0; ch < 4; ++ch) {                    // 90, 110, 130, 150: channel blocks
    w.be16(static_cast<std::uint16_t>(0x8000 + ch));  // +0 extreme value
    w.be16(0);                                        // +2 not interpreted
    w.be16(0x84D2);                                   // +4 previous value
    w.be32(static_cast<std::uint32_t>(100 + ch));     // +6 day
    w.be32(static_cast<std::uint32_t>(200 + ch));     // +10 time
    w.be16(0xC00A);                                   // +14 HIGH limit
    w.be16(0xC005);                                   // +16 LOW limit
    w.be16(0x4001);                                   // +18 sensitivity
  }
  w.zeros(16);  // 170-185
  std::vector<std::uint8_t> bytes = w.take();
  Result<EventRecord> r = parse(bytes);
  ASSERT_TRUE(r.ok()) << r.error();
  RmsBody body = r->rms();
  ASSERT_TRUE(body.has_channel_blocks());
  EXPECT_FALSE(body.is_initial_rms());
  EXPECT_EQ(body.block(3).extreme_word, 0x8003);
  EXPECT_EQ(body.block(2).day_number, 102u);
  EXPECT_EQ(body.block(1).time_hundredths, 201u);
  EXPECT_DOUBLE_EQ(compact_value(body.block(0).high_limit_word), 10.0);
  // The body is not INITIAL_RMS, so the update mask counts as 0.
  EXPECT_EQ(body.sensor_update_count(), 0);
}

TEST(RmsBody, NoChannelBlocksFor9999h) {
  HeaderFields h;
  h.flags = 0x10;
  h.transition_word = kNoChannelBlocksWord;
  h.channel_bytes[0] = 0x84;
  std::vector<std::uint8_t> bytes = test::header_only(h);  // just the header: allowed
  Result<EventRecord> r = parse(bytes);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(r->rms().has_channel_blocks());
  // The record ends at byte 90, where block A would start, so block must return zeros without
  // reading.
  EXPECT_EQ(r->rms().block(0).extreme_word, 0);
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(r->transition_code(ch), kPseudo);
}

// An INITIAL_RMS record carrying a new setup and entries for sensors 2 and 6.
std::vector<std::uint8_t> initial_rms_record() {
  // Each append must keep the running offset right, as the fields are found by fixed position: the
  // 64-byte setup block fills 188 to 251, and the two 12-byte entries bring the record to 276
  // bytes.
  HeaderFields h;
  h.flags = 0x10;
  h.transition_word = kInitialRmsWord;
  h.channel_bytes[0] = 0x84;
  ByteWriter w;
  test::write_header(w, h);
  w.zeros(80);         // 90-169: channel blocks
  w.zeros(16);         // 170-185
  w.be16(0x0022);      // 186: sensor-update mask, bits 1 and 5: sensors 2 and 6
  w.be32(0xFEEDF00D);  // 188: setup block +0
  w.zeros(20);         //   +4 to +23
  w.be16(1300);        //   +24 HIGH limit A
  w.zeros(6);
  w.be16(1100);  //   +32 LOW limit A
  w.zeros(6);
  w.be16(20);  //   +40 sensitivity A
  w.zeros(6);
  w.text("NEW SETUP", 14);  // +48
  w.be16(0x0062);           //   +62
  // 252: entry for sensor 2
  w.be16(500);
  w.be16(static_cast<std::uint16_t>(-500));
  w.text("KPA", 6);
  w.be16(0x0002);
  // 264: entry for sensor 6
  w.be16(60);
  w.be16(0);
  w.text("RPM", 6);
  w.be16(0x0006);
  return w.take();
}

TEST(RmsBody, InitialRmsCarriesSetupAndSensorUpdates) {
  std::vector<std::uint8_t> bytes = initial_rms_record();
  Result<EventRecord> r = parse(bytes);
  ASSERT_TRUE(r.ok()) << r.error();
  RmsBody body = r->rms();
  ASSERT_TRUE(body.is_initial_rms());
  EXPECT_EQ(body.sensor_update_mask(), 0x22);
  SetupBlock setup = body.setup();
  EXPECT_EQ(setup.view().be32(0), 0xFEEDF00Du);
  EXPECT_EQ(setup.high_limit_counts(0), 1300);
  EXPECT_EQ(setup.low_limit_counts(0), 1100);
  EXPECT_EQ(setup.sensitivity_counts(0), 20);
  // The single-precision factor 0.1f is slightly above 0.1, so 1300 counts give about 130.000002
  // and the check needs a tolerance.
  EXPECT_NEAR(limit_units(setup.high_limit_counts(0), r->range(0)), 130.0, 1e-5);
  ASSERT_EQ(body.sensor_update_count(), 2);
  // The argument counts set mask bits, not sensors. Entries are packed without gaps, so sensor 6
  // follows sensor 2 directly at 252 + 12 = 264.
  SensorUpdate first = body.sensor_update(0);
  SensorUpdate second = body.sensor_update(1);
  EXPECT_EQ(first.sensor_index, 1);
  EXPECT_EQ(first.record_offset, 252u);
  // Units keep their padding to six characters.
  EXPECT_EQ(first.entry.units, "KPA   ");
  EXPECT_EQ(first.entry.full_scale_low, -500);
  EXPECT_EQ(second.sensor_index, 5);
  EXPECT_EQ(second.record_offset, 264u);
  EXPECT_EQ(second.entry.full_scale_high, 60);
  EXPECT_EQ(second.entry.word10, 0x0006);
}

TEST(EventRecord, RefusesRecordsTooShortForTheirBody) {
  std::vector<std::uint8_t> wave = waveform_a_c();
  std::vector<std::uint8_t> initial = initial_rms_record();
  HeaderFields rms;
  rms.flags = 0x10;
  rms.transition_word = 0x1111;
  std::vector<std::uint8_t> rms_bytes = test::header_only(rms);
  // 170 = 90 + 4 x 20, the exact end of the fourth channel block.
  rms_bytes.resize(170);
  HeaderFields power;

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool ok;
  };
  // The cuts lie at or just under the limits. Two summaries need 90 + 2 + 24 = 116 bytes, so 115
  // fails. At 116 the end word's place holds an old sample word, yet parse accepts the record
  // because only length counts. The INITIAL_RMS record needs 188 bytes to reach past its mask, 252
  // for the setup and 276 for the two entries that the mask announces.
  const Case cases[] = {
      {"empty", {}, false},
      {"header less one byte", std::vector<std::uint8_t>(89, 0), false},
      {"power record of just its header", test::header_only(power), true},
      {"waveform without room for both summaries",
       std::vector<std::uint8_t>(wave.begin(), wave.begin() + 90 + 2 + 23), false},
      {"waveform with no samples but room for end word and summaries",
       std::vector<std::uint8_t>(wave.begin(), wave.begin() + 90 + 2 + 24), true},
      {"rms with its four blocks", rms_bytes, true},
      {"rms one byte short of its blocks",
       std::vector<std::uint8_t>(rms_bytes.begin(), rms_bytes.end() - 1), false},
      {"initial rms with both sensor entries", initial, true},
      {"initial rms missing a byte of its second entry",
       std::vector<std::uint8_t>(initial.begin(), initial.end() - 1), false},
      {"initial rms cut inside its setup block",
       std::vector<std::uint8_t>(initial.begin(), initial.begin() + 200), false},
      {"initial rms cut before its update mask",
       std::vector<std::uint8_t>(initial.begin(), initial.begin() + 187), false},
  };
  for (const Case& c : cases) {
    Result<EventRecord> r = parse(c.bytes);
    EXPECT_EQ(r.ok(), c.ok) << c.name;
    if (!r.ok()) {
      // Every refusal here must contain this phrase, so rewording the error in parse breaks the
      // test.
      EXPECT_NE(r.error().find("too short"), std::string::npos) << r.error();
    }
  }
}

}  // namespace
}  // namespace qvr::analyzer
