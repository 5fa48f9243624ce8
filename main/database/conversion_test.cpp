#include "main/database/conversion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "main/database/conversion_test_image.h"

namespace qvr::database {
namespace {

using test::HeaderFields;
using test::InitialSetup;
using test::RmsBlock;
using test::Summary;

constexpr std::int32_t kFirst = kFirstRecordPosition;  // 1537

ConversionOutcome convert(const std::vector<std::uint8_t>& file,
                          std::vector<std::string>* progress = nullptr) {
  ConversionHooks hooks;
  if (progress) hooks.progress = [progress](const std::string& text) { progress->push_back(text); };
  return convert_transfer_image(file, hooks);
}

// Graph-file word at a 1-based position, little-endian.
std::uint16_t graph_le16(const ConvertedLocation& location, std::int32_t position) {
  return ByteView(location.graph).le16(static_cast<std::size_t>(position - 1));
}

// Positions of the records of a file built by transfer_file, from their sizes.
std::vector<std::int32_t> positions(const std::vector<std::vector<std::uint8_t>>& records) {
  std::vector<std::int32_t> out;
  std::int32_t p = kFirst;
  for (const auto& r : records) {
    out.push_back(p);
    p += static_cast<std::int32_t>(r.size());
  }
  return out;
}

HeaderFields header(std::uint16_t number) {
  HeaderFields h;
  h.number = number;
  h.day_number = 3106;          // 07/04/94 on the analyzer's calendar
  h.time_hundredths = 4951000;  // 13:45:10
  h.site = "PLANT SITE";
  return h;
}

TEST(Conversion, WaveformChannelsAAndCAreRegroupedAndIndexed) {
  HeaderFields h = header(1);
  h.channel_bytes[0] = 0x84;  // A: range 4, volts, scale 0.5
  h.channel_bytes[2] = 0x81;  // C: range 1, amps, scale 0.05
  h.words[0] = 0xC078;        // A RMS 120
  h.words[2] = 0x8064;        // C RMS 10.0
  h.word28 = 0x1234;
  h.setup_word = 3;
  h.transition_word = 0x0000;
  const std::vector<std::uint16_t> samples = {
      0x000A,  // A point 10
      0x4014,  // C point 20
      0x0FFB,  // A point -5
      0xC064,  // C impulse 100
      0x2001,  // B point: B is not recorded, dropped
      0x0007,  // A point 7
      0x4003,  // C point 3
      0x0063,  // A point 99: the area's last word, never taken
  };
  const auto record = test::waveform(
      h, samples,
      {{0xC078, 0xC064, 1, 0x0010, 0xFFF0, 90}, {0x8064, 0x8050, 2, 0x0032, 0xFFCE, 180}});
  const auto file = test::transfer_file({record}, 1);
  ConversionOutcome out = convert(file);
  ASSERT_TRUE(out.ok()) << out.message;
  const auto& index = out.location.index;
  ASSERT_EQ(index.records.size(), 2u);
  const IndexRecord& a = index.records[0];
  const IndexRecord& c = index.records[1];

  EXPECT_EQ(a.channel, 'A');
  EXPECT_EQ(c.channel, 'C');
  for (const IndexRecord* r : {&a, &c}) {
    EXPECT_EQ(r->type, kTypeWaveform);
    EXPECT_EQ(r->date, 3106 + 2193);
    EXPECT_EQ(r->time, 4951000);
    EXPECT_EQ(r->event_number, 1);
    EXPECT_EQ(r->setup_number, 4);
    EXPECT_EQ(r->raw_word28, 0x1234);
    EXPECT_EQ(r->setup_offset, kFirstSetupPosition);
    EXPECT_EQ(r->last_sample_index, 2);
    EXPECT_EQ(r->site_text.substr(0, 10), "PLANT SITE");
  }
  EXPECT_EQ(a.data_offset, kFirst + 90);
  EXPECT_EQ(c.data_offset, kFirst + 90 + 2 * 3);
  EXPECT_EQ(a.channel_units, "Volts  ");
  EXPECT_EQ(c.channel_units, "Amps   ");
  EXPECT_FLOAT_EQ(a.value1, 5.0f);
  EXPECT_FLOAT_EQ(a.value2, -2.5f);
  EXPECT_FLOAT_EQ(c.value1,
                  static_cast<float>(0.05f * (100 * 24 / static_cast<double>(1.41421354f))));
  EXPECT_FLOAT_EQ(c.value2, 0.0f);  // the smallest value starts at 0
  // A: three points, each after the first adds 256. C: point, impulse (+1), point right after
  // the impulse (adds nothing).
  EXPECT_FLOAT_EQ(a.duration_count, 512.0f);
  EXPECT_FLOAT_EQ(c.duration_count, 1.0f);
  EXPECT_FLOAT_EQ(a.rms_maximum, 120.0f);
  EXPECT_FLOAT_EQ(a.rms_minimum, 100.0f);
  EXPECT_FLOAT_EQ(a.impulse_peak_positive, 16.0f);
  EXPECT_FLOAT_EQ(a.impulse_peak_negative, -16.0f);
  EXPECT_FLOAT_EQ(c.impulse_peak_positive, 5.0f);
  EXPECT_FLOAT_EQ(c.impulse_peak_negative, -5.0f);
  EXPECT_EQ(a.impulse_phase, 90);
  EXPECT_EQ(c.impulse_phase, 180);
  EXPECT_FLOAT_EQ(a.rms_value, 120.0f);
  EXPECT_FLOAT_EQ(c.rms_value, 10.0f);
  EXPECT_FLOAT_EQ(a.previous_rms, 0.0f);
  EXPECT_EQ(index.header.channel_mask, 0x05);

  // The sample area: A's words, C's words, then zeros, all little-endian.
  const std::vector<std::uint16_t> grouped = {0x000A, 0x0FFB, 0x0007, 0x4014, 0xC064, 0x4003, 0, 0};
  for (std::size_t i = 0; i < grouped.size(); ++i) {
    EXPECT_EQ(graph_le16(out.location, kFirst + 90 + 2 * static_cast<std::int32_t>(i)), grouped[i])
        << i;
  }
  // Summaries are little-endian after the (unconverted) end word.
  const std::int32_t summaries = kFirst + 90 + 16 + 2;
  EXPECT_EQ(graph_le16(out.location, summaries), 0xC078);
  EXPECT_EQ(graph_le16(out.location, summaries + 12 + 10), 180);
  // Header: event number little-endian, flags and channel mask byte swapped.
  EXPECT_EQ(graph_le16(out.location, kFirst), 1);
  EXPECT_EQ(out.location.graph[kFirst - 1 + 3], 0x0C);
}

TEST(Conversion, HeadOfTheDataAreaBecomesLittleEndian) {
  const auto file = test::transfer_file({test::simple(header(1), 0x00)}, 77);
  ConversionOutcome out = convert(file);
  ASSERT_TRUE(out.ok()) << out.message;
  const ByteView graph(out.location.graph);
  const ByteView original(file);
  EXPECT_EQ(graph.le32(kEndAddressPosition - 1), original.be32(kEndAddressPosition - 1));
  EXPECT_EQ(graph.le16(kEventCountPosition - 1), 77);
  // Sensor 3's full-scale low (-30) and carried word; setup 2's +0 long, HIGH A and +62.
  EXPECT_EQ(graph.le16s(kFirstSensorPosition - 1 + 24 + 2), -30);
  EXPECT_EQ(graph.le16(kFirstSensorPosition - 1 + 24 + 10), 0x0A02);
  EXPECT_EQ(graph.le32(kFirstSetupPosition - 1 + 64), 0xC0DE0001u);
  EXPECT_EQ(graph.le16(kFirstSetupPosition - 1 + 64 + 24), 1001);
  EXPECT_EQ(graph.le16(kFirstSetupPosition - 1 + 64 + 62), 0xBEEF);
  // The text bytes of a setup block and the transfer header stay as they were.
  EXPECT_EQ(graph.text(kFirstSetupPosition - 1 + 48, 10), "SETUP TEXT");
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + 256, out.location.graph.begin()));
  EXPECT_EQ(out.location.date_time, "07/04/9413:45:10");
  EXPECT_EQ(out.location.event_count, 77);
}

TEST(Conversion, RecordsBeforeTheFirstRegularNumberGiveNothing) {
  const std::vector<std::vector<std::uint8_t>> records = {
      test::simple(header(10001), 0x00), test::simple(header(10002), 0x01),
      test::simple(header(1), 0x00), test::simple(header(10003), 0x00)};
  const auto file = test::transfer_file(records, 3);
  std::vector<std::string> progress;
  ConversionOutcome out = convert(file, &progress);
  ASSERT_TRUE(out.ok()) << out.message;
  ASSERT_EQ(out.location.index.records.size(), 2u);
  EXPECT_EQ(out.location.index.records[0].event_number, 1);
  EXPECT_EQ(out.location.index.records[1].event_number, 10003);
  EXPECT_EQ(out.location.index.header.frequency_flag, 'N');  // the skipped record was frequency
  EXPECT_EQ(out.location.regular_events, 1);
  EXPECT_EQ(out.location.extra_events, 3);
  // The skipped records are left exactly as received.
  const auto pos = positions(records);
  EXPECT_TRUE(std::equal(file.begin() + pos[0] - 1, file.begin() + pos[2] - 1,
                         out.location.graph.begin() + pos[0] - 1));
  EXPECT_NE(out.location.graph[static_cast<std::size_t>(pos[2] - 1)],
            file[static_cast<std::size_t>(pos[2] - 1)]);
  EXPECT_EQ(progress,
            (std::vector<std::string>{"Processing event 0 of 3", "Processing event 0 of 3",
                                      "Processing event 1 of 3", "Processing event 1 of 3"}));
}

TEST(Conversion, RmsRecordWithoutChannelBlocks) {
  HeaderFields h = header(4);
  h.channel_bytes[0] = 0x84;
  h.channel_bytes[1] = 0x85;
  h.words[0] = 0xC0F0;  // 240
  h.words[1] = 0x84D2;  // 123.4
  h.transition_word = 0x9999;
  const RmsBlock none[4] = {};
  const auto file = test::transfer_file({test::rms(h, none)}, 4);
  ConversionOutcome out = convert(file);
  ASSERT_TRUE(out.ok()) << out.message;
  ASSERT_EQ(out.location.index.records.size(), 2u);
  for (int ch = 0; ch < 2; ++ch) {
    const IndexRecord& r = out.location.index.records[static_cast<std::size_t>(ch)];
    EXPECT_EQ(r.type, 25);
    EXPECT_EQ(r.channel, 'A' + ch);
    EXPECT_EQ(r.site_text, std::string(42, ' '));
    EXPECT_EQ(r.data_offset, kFirst + 90 + 20 * ch);
    EXPECT_EQ(r.last_sample_index, 20);
    EXPECT_FLOAT_EQ(r.previous_rms, 0.0f);
  }
  EXPECT_FLOAT_EQ(out.location.index.records[1].rms_maximum, 123.4f);
  EXPECT_EQ(out.location.index.header.channel_mask, 0x03);
}

// W1 waveform, S1 sensor ("from" none), R1 INITIAL_RMS (new setup, new sensor 2 entry), S2
// sensor, F1 initial frequency (closes the span opened at the start), R2 INITIAL_RMS with other
// limits, F2 initial frequency right after F1: no span is open, so nothing is back-filled.
TEST(Conversion, InitialRmsSetupSensorUpdatesAndBackFilling) {
  HeaderFields w = header(1);
  w.channel_bytes[0] = 0x84;  // limit factor 0.1
  w.words[0] = 0xC064;        // 100
  const auto w1 = test::waveform(w, {0x0001, 0x0002}, {{}});

  HeaderFields s = header(2);
  s.words[0] = 0x0002;  // sensor 2
  s.words[1] = 0xFFFF;
  s.words[2] = 0x0800;
  s.word28 = 0x1234;  // a sensor record's word 28 is carried as its bytes stand: 12h, 34h
  const auto s1 = test::simple(s, 0x02);

  HeaderFields r = header(3);
  r.channel_bytes[0] = 0x84;
  r.words[0] = 0xC06E;  // 110
  r.transition_word = 0x8888;
  RmsBlock blocks[4] = {};
  blocks[0].previous = 0xC05A;  // 90
  InitialSetup setup1;
  setup1.high[0] = 1200;
  setup1.low[0] = 1000;
  setup1.sensitivity[0] = 50;
  setup1.sensor_mask = 0x02;
  setup1.sensors = {{1000, 0, "KW", 7}};
  const auto r1 = test::rms(r, blocks, &setup1);

  s.number = 4;
  s.words[1] = 0x0100;
  s.words[2] = 0x0200;
  const auto s2 = test::simple(s, 0x02);

  HeaderFields f = header(5);
  f.words[0] = 0;     // no "from": an initial frequency event
  f.words[1] = 2400;  // 60.0 Hz
  const auto f1 = test::simple(f, 0x01);

  r.number = 6;
  InitialSetup setup2 = setup1;
  setup2.high[0] = 2000;
  setup2.sensor_mask = 0;
  setup2.sensors.clear();
  const auto r2 = test::rms(r, blocks, &setup2);

  f.number = 7;
  f.words[0] = 0xFFFF;
  const auto f2 = test::simple(f, 0x01);

  const std::vector<std::vector<std::uint8_t>> records = {w1, s1, r1, s2, f1, r2, f2};
  const auto pos = positions(records);
  ConversionOutcome out = convert(test::transfer_file(records, 7));
  ASSERT_TRUE(out.ok()) << out.message;
  const auto& ix = out.location.index.records;
  ASSERT_EQ(ix.size(), 7u);
  const IndexRecord &W1 = ix[0], &S1 = ix[1], &R1 = ix[2], &S2 = ix[3], &F1 = ix[4], &R2 = ix[5],
                    &F2 = ix[6];
  const std::int32_t setup1_position = pos[2] + 188;
  const std::int32_t sensor2_position = pos[2] + 252;

  EXPECT_EQ(R1.type, 24);
  EXPECT_EQ(R1.setup_offset, setup1_position);
  EXPECT_FLOAT_EQ(R1.high_limit, 120.0f);
  EXPECT_FLOAT_EQ(R1.low_limit, 100.0f);
  EXPECT_FLOAT_EQ(R1.sensitivity, 5.0f);
  EXPECT_FLOAT_EQ(R1.previous_rms, 90.0f);
  EXPECT_FLOAT_EQ(R1.rms_value, 110.0f);
  EXPECT_FLOAT_EQ(R2.high_limit, 200.0f);

  // Back-filled by F1: the waveform and the first sensor event get what was in force then.
  EXPECT_EQ(W1.setup_offset, setup1_position);
  EXPECT_FLOAT_EQ(W1.high_limit, 120.0f);
  EXPECT_FLOAT_EQ(W1.sensitivity, 5.0f);
  EXPECT_EQ(S1.setup_offset, sensor2_position);
  // F2 follows F1 with no span opened in between: W1 keeps R1's limits, not R2's.
  EXPECT_FLOAT_EQ(ix[0].low_limit, 100.0f);

  const float factor = 1000.0f / 4095.0f;
  EXPECT_FLOAT_EQ(S1.value1, -1.0f);
  EXPECT_EQ(static_cast<std::uint16_t>(S1.raw_word28), 0x3412);
  // Sensor 2's entry before R1: full scale 200 to -20.
  EXPECT_FLOAT_EQ(S1.value2, 2048 * (220.0f / 4095.0f) - 20.0f);
  EXPECT_FLOAT_EQ(S2.value1, 256 * factor);
  EXPECT_FLOAT_EQ(S2.value2, 512 * factor);
  EXPECT_EQ(S2.setup_offset, sensor2_position);
  EXPECT_EQ(S2.units_text, "KW        ");
  EXPECT_EQ(S2.impulse_phase, 7);
  EXPECT_EQ(S2.channel, '2');
  EXPECT_EQ(S2.setup_number, 2);
  EXPECT_EQ(S2.type, kTypeSensor);

  EXPECT_FLOAT_EQ(F1.value1, -1.0f);
  EXPECT_FLOAT_EQ(F1.value2, 60.0f);
  EXPECT_EQ(F2.type, kTypeFrequency);
  EXPECT_EQ(out.location.index.header.frequency_flag, 'Y');
  EXPECT_EQ(out.location.index.header.sensor_mask, 0x02);
  EXPECT_EQ(out.location.index.header.channel_mask, 0x01);
  // The new sensor entry is little-endian in the graph file.
  EXPECT_EQ(graph_le16(out.location, sensor2_position), 1000);
}

TEST(Conversion, PreviousRmsComesFromTheRecordBefore) {
  HeaderFields w = header(1);
  w.channel_bytes[1] = 0x84;
  w.words[1] = 0xC064;  // B 100
  const auto first = test::waveform(w, {0x2001, 0x2002}, {{}});
  w.number = 2;
  w.words[1] = 0xC0C8;  // B 200
  const auto second = test::waveform(w, {0x2001, 0x2002}, {{}});
  ConversionOutcome out = convert(test::transfer_file({first, second}, 2));
  ASSERT_TRUE(out.ok()) << out.message;
  EXPECT_FLOAT_EQ(out.location.index.records[0].previous_rms, 0.0f);
  EXPECT_FLOAT_EQ(out.location.index.records[1].previous_rms, 100.0f);
  EXPECT_FLOAT_EQ(out.location.index.records[1].rms_value, 200.0f);
}

TEST(Conversion, PowerAndMonitorRecords) {
  HeaderFields on = header(1);
  on.words[0] = 1;
  on.words[1] = 5;
  on.words[2] = 1;  // monitoring
  HeaderFields off = header(2);
  off.words[0] = 2;
  off.words[2] = 0;  // system power
  ConversionOutcome out =
      convert(test::transfer_file({test::simple(on, 0x00), test::simple(off, 0x00)}, 2));
  ASSERT_TRUE(out.ok()) << out.message;
  const auto& ix = out.location.index.records;
  EXPECT_EQ(ix[0].type, kTypePowerOn);
  EXPECT_FLOAT_EQ(ix[0].value1, 5.0f);
  EXPECT_FLOAT_EQ(ix[0].value2, 256.0f);
  EXPECT_EQ(ix[1].type, kTypePowerOff);
  EXPECT_FLOAT_EQ(ix[1].value2, 0.0f);
}

TEST(Conversion, HeaderOnlyLocationFromAnEmptyMemory) {
  ConversionOutcome out = convert(test::transfer_file({}, 0));
  ASSERT_TRUE(out.ok()) << out.message;
  const auto bytes = out.location.index.encode();
  ASSERT_EQ(bytes.size(), kIndexRecordSize);
  const ByteView v(bytes);
  EXPECT_EQ(v.le_f32(66), 1.0f);
  EXPECT_EQ(v.le16(70), 0xB200);
  EXPECT_EQ(v.le16(140), 0);
  EXPECT_EQ(v.le16(142), 0);
  EXPECT_EQ(v.u8(144), 'N');
  EXPECT_EQ(v.u8(64), 0x1A);
  EXPECT_EQ(v.u8(65), 0x18);
  EXPECT_EQ(v.text(14, 2), "T ");
}

TEST(Conversion, LongSampleAreaUsesItsFirst65534BytesLessTheLastWord) {
  HeaderFields h = header(1);
  h.channel_bytes[0] = 0x84;
  std::vector<std::uint16_t> samples(40000, 0x0005);
  const auto file = test::transfer_file({test::waveform(h, samples, {{}})}, 1);
  ConversionOutcome out = convert(file);
  ASSERT_TRUE(out.ok()) << out.message;
  const IndexRecord& a = out.location.index.records[0];
  EXPECT_EQ(a.last_sample_index, 32765);
  const std::int32_t area = kFirst + 90;
  EXPECT_EQ(graph_le16(out.location, area + 2 * 32765), 0x0005);
  EXPECT_EQ(graph_le16(out.location, area + 2 * 32766), 0);  // the last word of the used part
  // Beyond the used part the words stay as received (big-endian 0005h).
  EXPECT_EQ(ByteView(out.location.graph).be16(static_cast<std::size_t>(area - 1 + 2 * 32767)),
            0x0005);
}

TEST(Conversion, DamagedTransferFilesFailWithAMessage) {
  const auto good =
      test::transfer_file({test::simple(header(1), 0x00), test::simple(header(2), 0x00)}, 2);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
  };
  std::vector<Case> cases;
  auto with = [&](const char* what, auto change) {
    auto f = good;
    change(f);
    cases.push_back({what, f});
  };
  with("link backwards", [](auto& f) { put_be32(f, kFirst - 1 + 4, 0x00500600); });
  with("link past the end", [](auto& f) { put_be32(f, kFirst - 1 + 4, 0x00600000); });
  with("cut short", [](auto& f) { f.resize(f.size() - 20); });
  with("no data area head", [](auto& f) { f.resize(256 + 1000); });
  with("not a transfer file", [](auto& f) { f[0] = 'X'; });
  for (const Case& c : cases) {
    ConversionOutcome out = convert(c.file);
    EXPECT_EQ(out.failure, ConversionFailure::damaged_transfer) << c.what;
    EXPECT_FALSE(out.message.empty()) << c.what;
  }
}

// A day number at the end of the 32-bit range from a damaged record: the program day is the
// 64-bit sum cut to the 32-bit field, never an overflow.
TEST(Conversion, DayNumbersNearTheEndOfTheirRange) {
  for (const std::uint32_t day : {0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u}) {
    HeaderFields h = header(1);
    h.day_number = day;
    h.words[0] = 1;
    const ConversionOutcome out = convert(test::transfer_file({test::simple(h, 0x00)}, 1));
    ASSERT_TRUE(out.ok()) << out.message;
    ASSERT_EQ(out.location.index.records.size(), 1u);
    EXPECT_EQ(out.location.index.records[0].date,
              static_cast<std::int32_t>(std::int64_t{static_cast<std::int32_t>(day)} + 2193));
  }
}

}  // namespace
}  // namespace qvr::database
