// The bytes a stored location depends on, checked against an account of the layout written
// apart from the converter: the graph file as a list of fields that become little-endian plus
// the regrouped sample areas, the index header byte by byte, and the index fields of waveform,
// RMS and sensor records through the state that runs from one record to the next (previous
// RMS, limits and sensor entries in force, back-fill spans).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/analyzer/transfer_file.h"
#include "main/database/conversion.h"
#include "main/database/conversion_test_image.h"
#include "testkit/scenarios/scenario_locations.h"

namespace qvr::database {
namespace {

using test::HeaderFields;
using test::InitialSetup;
using test::RmsBlock;
using test::Summary;

constexpr std::int32_t kFirst = kFirstRecordPosition;  // 1537

std::vector<std::uint8_t> scenario_file(const std::string& name) {
  SCOPED_TRACE(name);
  return testkit::scenario_transfer_file(testkit::shipped_scenario(name));
}

// 1-based positions of records laid back to back from the first record.
std::vector<std::int32_t> positions(const std::vector<std::vector<std::uint8_t>>& records) {
  std::vector<std::int32_t> out;
  std::int32_t p = kFirst;
  for (const auto& r : records) {
    out.push_back(p);
    p += static_cast<std::int32_t>(r.size());
  }
  return out;
}

ConversionOutcome convert(const std::vector<std::uint8_t>& file) {
  return convert_transfer_image(file, {});
}

// The graph file expected from a transfer file: a copy in which every field the conversion
// knows is byte-reversed and each waveform sample area is regrouped by channel. It walks the
// chain by the links alone and applies the rule that records before the first one numbered up
// to 9999 stay as received.
class ExpectedGraph {
 public:
  explicit ExpectedGraph(const std::vector<std::uint8_t>& transfer)
      : in_(transfer), out_(transfer) {
    constexpr std::size_t area = 256;
    swap(area + 0, 2);
    swap(area + 2, 2);
    for (std::size_t i = 0; i < 8; ++i) sensor_entry(area + 4 + 12 * i);
    for (std::size_t j = 0; j < 16; ++j) setup_block(area + 100 + 64 * j);
    swap(area + 1132, 4);  // end address
    swap(area + 1136, 2);  // event count
    const std::size_t end = be(area + 1132, 4) - 0x500000;
    std::size_t p = 1536;
    int regular = 0;
    for (;;) {
      if (be(p, 2) < 10000) ++regular;
      const std::size_t link = be(p + 4, 4);
      const std::size_t next = link != 0 ? link - 0x500000 : end;
      if (regular > 0) record(p, next - p);
      if (link == 0) break;
      p = next;
    }
  }
  const std::vector<std::uint8_t>& bytes() const { return out_; }

 private:
  std::size_t be(std::size_t at, std::size_t width) const {
    std::size_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v = v << 8 | in_[at + i];
    return v;
  }
  void swap(std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) out_[at + i] = in_[at + width - 1 - i];
  }
  void sensor_entry(std::size_t at) {
    swap(at, 2);       // full-scale high
    swap(at + 2, 2);   // full-scale low
    swap(at + 10, 2);  // carried word; +4 to +9 are text
  }
  void setup_block(std::size_t at) {
    swap(at, 4);
    for (std::size_t w = 4; w <= 46; w += 2) swap(at + w, 2);
    swap(at + 62, 2);  // +48 to +61 are not numbers
  }
  void record(std::size_t p, std::size_t length) {
    const int kind = in_[p + 2] & 0x1F;
    swap(p, 2);      // event number
    swap(p + 2, 2);  // flags and channel mask byte
    for (std::size_t o : {4, 8, 12, 16}) swap(p + o, 4);
    swap(p + 20, 2);
    swap(p + 22, 2);
    if (kind > 0x01) swap(p + 24, 2);
    if (kind > 0x02) {
      for (std::size_t o : {26, 28, 30, 34}) swap(p + o, 2);
      swap(p + 36, 4);
    }
    if (kind == 0x0C) waveform(p, length);
    if (kind == 0x10) rms(p);
  }
  void waveform(std::size_t p, std::size_t length) {
    std::vector<int> listed;
    for (int ch = 0; ch < 4; ++ch) {
      if (in_[p + 36 + static_cast<std::size_t>(ch)] & 0x80) listed.push_back(ch);
    }
    const std::size_t area = length - 92 - 12 * listed.size();
    const std::size_t summaries = p + 90 + area + 2;
    for (std::size_t k = 0; k < listed.size(); ++k) {
      for (std::size_t w = 0; w < 12; w += 2) swap(summaries + 12 * k + w, 2);
    }
    const std::size_t words = std::min<std::size_t>(area, 65534) / 2;
    std::vector<std::size_t> placed;
    for (int ch : listed) {
      for (std::size_t i = 0; i + 1 < words; ++i) {
        const std::size_t w = be(p + 90 + 2 * i, 2);
        if (static_cast<int>((w >> 13) & 3) == ch) placed.push_back(w);
      }
    }
    for (std::size_t i = 0; i < words; ++i) {
      const std::size_t w = i < placed.size() ? placed[i] : 0;
      out_[p + 90 + 2 * i] = static_cast<std::uint8_t>(w);
      out_[p + 91 + 2 * i] = static_cast<std::uint8_t>(w >> 8);
    }
  }
  void rms(std::size_t p) {
    const std::size_t transitions = be(p + 34, 2);
    if (transitions == 0x9999) return;
    for (std::size_t ch = 0; ch < 4; ++ch) {
      const std::size_t b = p + 90 + 20 * ch;
      for (std::size_t o : {0, 4, 14, 16, 18}) swap(b + o, 2);  // +2 stays as received
      swap(b + 6, 4);
      swap(b + 10, 4);
    }
    if (transitions != 0x8888) return;
    swap(p + 186, 2);
    setup_block(p + 188);
    std::size_t entry = p + 252;
    for (int bit = 0; bit < 8; ++bit) {
      if ((in_[p + 187] >> bit) & 1) {
        sensor_entry(entry);
        entry += 12;
      }
    }
  }

  const std::vector<std::uint8_t>& in_;
  std::vector<std::uint8_t> out_;
};

// A header with every field the kinds may or may not convert set to something visible.
HeaderFields busy(std::uint16_t number) {
  HeaderFields h;
  h.number = number;
  h.channel_mask = 0x0F;
  h.time_hundredths = 0x00123456;
  h.day_number = 0x00000C22;
  h.words[0] = 0x0102;
  h.words[1] = 0x0304;
  h.words[2] = 0x0506;
  h.words[3] = 0x0708;
  h.word28 = 0x090A;
  h.setup_word = 0x0B03;
  h.transition_word = 0x1234;
  h.channel_bytes[0] = 0x84;
  h.channel_bytes[1] = 0x01;
  h.channel_bytes[2] = 0x02;
  h.channel_bytes[3] = 0x03;
  h.site = "BUSY SITE";
  return h;
}

// Distinct bytes in the header fields a helper leaves zero (the long at 8, the word at 32, the
// bytes 41 to 47), so that a field swapped or left alone by mistake shows.
void scribble(std::vector<std::uint8_t>& record) {
  for (std::size_t i : {8, 9, 10, 11, 32, 33, 41, 42, 43, 44, 45, 46, 47}) {
    record[i] = static_cast<std::uint8_t>(0x11 * (i % 15) + 3);
  }
}

// The same for the head of the data area: every byte but the end address gets its own value,
// so that no swapped field reads the same both ways.
void scribble_head(std::vector<std::uint8_t>& file) {
  for (std::size_t i = 0; i < 1280; ++i) {
    if (i >= 1132 && i < 1136) continue;
    file[256 + i] = static_cast<std::uint8_t>(i * 7 + 1);
  }
}

void set_channels(HeaderFields& h, const std::array<std::uint8_t, 4>& bytes) {
  std::copy(bytes.begin(), bytes.end(), h.channel_bytes);
}

// Records whose conversion depends on details of the kind: header-only kinds the program does
// not convert, a flags byte with high bits set, a sensor word naming no single sensor, a
// sample area longer than 65534 bytes and an INITIAL_RMS whose update word has a high byte.
std::vector<std::vector<std::uint8_t>> unusual_records() {
  std::vector<std::vector<std::uint8_t>> records;
  records.push_back(test::simple(busy(10001), 0x00));  // before the first regular number
  HeaderFields power = busy(1);
  power.words[0] = 1;  // on
  records.push_back(test::simple(power, 0x00));
  records.push_back(test::simple(busy(2), 0x01));  // frequency: word 24 stays
  HeaderFields no_sensor = busy(3);
  no_sensor.words[0] = 0x0003;  // two sensor bits
  records.push_back(test::simple(no_sensor, 0x02));
  for (std::uint8_t kind :
       {std::uint8_t{0x03}, std::uint8_t{0x05}, std::uint8_t{0x0B}, std::uint8_t{0x1F}})
    records.push_back(test::simple(busy(4), kind));
  HeaderFields wave = busy(5);
  wave.channel_bytes[1] = 0x04;  // B not recorded
  wave.channel_bytes[2] = 0x04;
  wave.channel_bytes[3] = 0x04;
  auto flagged =
      test::waveform(wave, {0x0001, 0x2002, 0x8003, 0x0004}, {{0xC064, 0xC05A, 1, 2, 3, 4}});
  flagged[2] = 0xEC;  // kind 0Ch under high flag bits
  records.push_back(flagged);
  std::vector<std::uint16_t> long_area(33000, 0x0005);
  long_area[32766] = 0x0777;  // the last word of the used part
  long_area[32767] = 0x0999;  // the first word past it
  records.push_back(test::waveform(wave, long_area, {{0xC078, 0xC064, 7, 8, 9, 45}}));
  HeaderFields initial = busy(6);
  initial.transition_word = 0x8888;
  RmsBlock blocks[4] = {{0xC001, 0xC002, 0xC003, 0xC004, 0xC005, 0x01020304, 0x05060708},
                        {},
                        {},
                        {0xC009, 0xC008, 0xC007, 0xC006, 0xC005, 0x11121314, 0x15161718}};
  InitialSetup setup;
  setup.sensor_mask = 0x05;
  setup.sensors = {{500, 0, "KPA", 11}, {4095, 0xF001, "DEGF", 33}};
  auto initial_rms = test::rms(initial, blocks, &setup);
  initial_rms[186] = 0xFF;  // only the low byte is the update mask
  for (std::size_t i = 0; i < 4; ++i) {
    initial_rms[90 + 20 * i + 2] =
        static_cast<std::uint8_t>(0x10 + i);  // block +2, kept as received
  }
  for (std::size_t i = 192; i < 212; ++i)
    initial_rms[i] = static_cast<std::uint8_t>(i);  // setup +4 to +23
  records.push_back(initial_rms);
  HeaderFields no_blocks = busy(7);
  no_blocks.transition_word = 0x9999;
  records.push_back(test::rms(no_blocks, blocks));
  for (auto& record : records) scribble(record);
  return records;
}

TEST(ConversionLayout, GraphFileSwapsExactlyTheKnownFieldsAndRegroupsSamples) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (const char* name :
       {"demo.json", "big_numbers.json", "frequency.json", "initial_rms.json", "power_monitor.json",
        "rms.json", "sensor.json", "waveform_ac.json", "waveform_raw.json"}) {
    files.emplace_back(name, scenario_file(name));
  }
  files.emplace_back("unusual records", test::transfer_file(unusual_records(), 7));
  scribble_head(files.back().second);
  for (const auto& [name, file] : files) {
    ASSERT_FALSE(file.empty()) << name;
    ConversionOutcome out = convert(file);
    ASSERT_TRUE(out.ok()) << name << ": " << out.message;
    const ExpectedGraph model(file);
    const auto& expected = model.bytes();
    const auto& graph = out.location.graph;
    ASSERT_EQ(graph.size(), expected.size()) << name;
    const auto diff = std::mismatch(graph.begin(), graph.end(), expected.begin());
    EXPECT_EQ(diff.first, graph.end())
        << name << ": first difference at file offset " << (diff.first - graph.begin());
  }
}

TEST(ConversionLayout, IndexRecordsOfTheUnusualRecords) {
  const auto records = unusual_records();
  const auto pos = positions(records);
  ConversionOutcome out = convert(test::transfer_file(records, 7));
  ASSERT_TRUE(out.ok()) << out.message;
  const auto& ix = out.location.index.records;
  // power, frequency, the waveform under flags ECh, the long waveform, the two RMS records; the
  // sensor record naming no single sensor and the unknown kinds give none.
  ASSERT_EQ(ix.size(), 6u);
  EXPECT_EQ(ix[0].type, kTypePowerOn);
  EXPECT_EQ(ix[1].type, kTypeFrequency);
  EXPECT_EQ(ix[2].type, kTypeWaveform);
  EXPECT_EQ(ix[2].last_sample_index, 1);  // 0001h and the impulse 8003h; 0004h is the last word
  const IndexRecord& longest = ix[3];
  EXPECT_EQ(longest.data_offset, pos[9] + 90);
  EXPECT_EQ(longest.last_sample_index, 32765);
  EXPECT_FLOAT_EQ(longest.value1,
                  0.5f * 5);  // 0777h lies in the last word, 0999h past the used part
  // The summary is read after the whole area, not after its used part.
  EXPECT_FLOAT_EQ(longest.rms_maximum, 120.0f);
  EXPECT_FLOAT_EQ(longest.rms_minimum, 100.0f);
  EXPECT_FLOAT_EQ(longest.impulse_peak_positive, 8.0f);
  EXPECT_FLOAT_EQ(longest.impulse_peak_negative, 9.0f);
  EXPECT_EQ(longest.impulse_phase, 45);
  EXPECT_EQ(ix[4].type, kTypeRmsBase + 8);
  EXPECT_EQ(ix[4].setup_offset, pos[10] + 188);
  EXPECT_EQ(ix[5].type, kTypeRmsBase + 9);
  EXPECT_EQ(ix[5].site_text, std::string(42, ' '));
  EXPECT_EQ(out.location.index.header.sensor_mask, 0);
}

// Header record of a location with a waveform on C (D not recorded), an RMS event on B and on D
// with an undefined range code, sensor events on 3 and 8 and a frequency event.
TEST(ConversionLayout, IndexHeaderBytes) {
  HeaderFields w = busy(1);
  w.channel_bytes[0] = 0x04;
  w.channel_bytes[1] = 0x04;
  w.channel_bytes[2] = 0x82;
  w.channel_bytes[3] = 0x04;  // range bits without the recorded bit
  w.word28 = 0;
  HeaderFields r = busy(2);
  r.channel_bytes[0] = 0x04;
  r.channel_bytes[1] = 0x85;
  r.channel_bytes[2] = 0x04;
  r.channel_bytes[3] = 0x87;
  r.transition_word = 0x1010;
  const RmsBlock blocks[4] = {};
  HeaderFields s3 = busy(3);
  s3.words[0] = 0x04;
  HeaderFields s8 = busy(4);
  s8.words[0] = 0x80;
  HeaderFields f = busy(5);
  f.words[0] = 2400;
  const auto file =
      test::transfer_file({test::waveform(w, {0x4001, 0x4002}, {{}}), test::rms(r, blocks),
                           test::simple(s3, 0x02), test::simple(s8, 0x02), test::simple(f, 0x01)},
                          5);
  ConversionOutcome out = convert(file);
  ASSERT_TRUE(out.ok()) << out.message;
  const auto bytes = out.location.index.encode();
  ASSERT_EQ(bytes.size(), 7 * kIndexRecordSize);  // header, C, B, D, sensor 3, sensor 8, frequency

  std::vector<std::uint8_t> header(kIndexRecordSize, 0);
  std::copy(file.begin(), file.begin() + 65, header.begin());  // warning text, CR LF, 1Ah
  header[65] = 0x18;
  put_le_f32(header, 66, 7.0f);  // record count
  header[70] = 0x00;             // format tag B200h
  header[71] = 0xB2;
  header[140] = 0x0E;  // channel mask: B, C, D
  header[142] = 0x84;  // sensor mask: 3, 8
  header[144] = 'Y';
  EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
  // Record n starts at (n - 1) x 145: record 4 is channel D of the RMS event.
  EXPECT_EQ(ByteView(bytes).le16(3 * kIndexRecordSize + 18), 'D');
  EXPECT_EQ(ByteView(bytes).text(3 * kIndexRecordSize + 66, 7), std::string(7, ' '));
}

// Waveform sample areas: which words each listed channel takes, where its run starts, and the
// index fields that follow from the run.
TEST(ConversionLayout, WaveformRunsByChannel) {
  struct Run {
    char letter;
    std::vector<std::uint16_t> words;
    float value1, value2, duration;
    const char* units;
  };
  struct Case {
    const char* what;
    std::array<std::uint8_t, 4> channel_bytes;
    std::uint16_t transition_word;
    std::vector<std::uint16_t> samples;
    std::vector<Run> runs;
  };
  const float amps0 = 0x1.11111p-7f;  // range 0's waveform scale
  const Case cases[] = {
      {"B and D: channel numbers, not list places, choose the words",
       {0x04, 0x84, 0x04, 0x80},
       0,
       {0x6001, 0x2002, 0x0003 /* A: not recorded */, 0x6FFF, 0x2004, 0x2005 /* last word */},
       {{'B', {0x2002, 0x2004}, 2.0f, 0.0f, 256, "Volts  "},
        {'D', {0x6001, 0x6FFF}, amps0, -amps0, 256, "Amps   "}}},
      {"A, B and C with no word of B",
       {0x84, 0x84, 0x84, 0x06},
       0,
       {0x0001, 0x4002, 0x0003, 0x4004, 0x0005},
       {{'A', {0x0001, 0x0003}, 1.5f, 0.0f, 256, "Volts  "},
        {'B', {}, 0.0f, 0.0f, -1, "Volts  "},
        {'C', {0x4002, 0x4004}, 2.0f, 0.0f, 256, "Volts  "}}},
      {"an undefined range code has no units and zero scales",
       {0x87, 0x04, 0x04, 0x04},
       0,
       {0x0005, 0x8005, 0x0006, 0x0001},
       {{'A', {0x0005, 0x8005, 0x0006}, 0.0f, 0.0f, 1, "       "}}},
      {"an area of one word takes nothing",
       {0x84, 0x04, 0x04, 0x04},
       0,
       {0x0005},
       {{'A', {}, 0.0f, 0.0f, -1, "Volts  "}}},
      {"a 9999h transition word blanks the site text",
       {0x84, 0x04, 0x04, 0x04},
       0x9999,
       {0x0FFE, 0x0001},
       {{'A', {0x0FFE}, 0.0f, -1.0f, 0, "Volts  "}}},
  };
  for (const Case& c : cases) {
    HeaderFields h = busy(1);
    std::copy(c.channel_bytes.begin(), c.channel_bytes.end(), h.channel_bytes);
    h.transition_word = c.transition_word;
    const auto file =
        test::transfer_file({test::waveform(h, c.samples, std::vector<Summary>(c.runs.size()))}, 1);
    ConversionOutcome out = convert(file);
    ASSERT_TRUE(out.ok()) << c.what << ": " << out.message;
    const auto& ix = out.location.index.records;
    ASSERT_EQ(ix.size(), c.runs.size()) << c.what;
    std::vector<std::uint16_t> area;
    for (std::size_t k = 0; k < c.runs.size(); ++k) {
      const Run& run = c.runs[k];
      const IndexRecord& r = ix[k];
      EXPECT_EQ(r.channel, run.letter) << c.what;
      EXPECT_EQ(r.data_offset, kFirst + 90 + 2 * static_cast<std::int32_t>(area.size()))
          << c.what << " " << run.letter;
      EXPECT_EQ(r.last_sample_index, static_cast<int>(run.words.size()) - 1)
          << c.what << " " << run.letter;
      EXPECT_FLOAT_EQ(r.value1, run.value1) << c.what << " " << run.letter;
      EXPECT_FLOAT_EQ(r.value2, run.value2) << c.what << " " << run.letter;
      EXPECT_FLOAT_EQ(r.duration_count, run.duration) << c.what << " " << run.letter;
      EXPECT_EQ(r.channel_units, run.units) << c.what << " " << run.letter;
      EXPECT_EQ(r.site_text == std::string(42, ' '), c.transition_word == 0x9999) << c.what;
      area.insert(area.end(), run.words.begin(), run.words.end());
    }
    area.resize(c.samples.size(), 0);
    for (std::size_t i = 0; i < area.size(); ++i) {
      EXPECT_EQ(ByteView(out.location.graph).le16(kFirst - 1 + 90 + 2 * i), area[i])
          << c.what << " word " << i;
    }
  }
}

// Duration counts of one channel's words: P a waveform point, I an impulse sample. The area
// ends with a point of 2047 that is never taken.
TEST(ConversionLayout, DurationCounts) {
  const struct {
    const char* words;
    float duration;
  } cases[] = {
      {"", -1},     {"P", 0},        {"I", 0},       {"III", 2},
      {"IP", 0},    {"IPP", 256},    {"PPIPP", 512}, {"IIIPP", 256},  // 2 + 256, then whole 256s
      {"PIPIP", 2}, {"PIIPPP", 512},
  };
  for (const auto& c : cases) {
    std::vector<std::uint16_t> samples;
    for (const char* s = c.words; *s; ++s) samples.push_back(*s == 'I' ? 0x8002 : 0x0001);
    samples.push_back(0x07FF);
    HeaderFields h = busy(1);
    h.channel_bytes[1] = h.channel_bytes[2] = h.channel_bytes[3] = 0x04;
    ConversionOutcome out = convert(test::transfer_file({test::waveform(h, samples, {{}})}, 1));
    ASSERT_TRUE(out.ok()) << c.words;
    const IndexRecord& r = out.location.index.records.at(0);
    EXPECT_FLOAT_EQ(r.duration_count, c.duration) << c.words;
    const bool impulse = std::string(c.words).find('I') != std::string::npos;
    // An impulse of 2 on a voltage range is 2 x 24 point counts; a point is 1; the 2047 is not.
    EXPECT_FLOAT_EQ(r.value1, impulse ? 0.5f * 48 : *c.words ? 0.5f : 0.0f) << c.words;
  }
}

// RMS events on B and D, then an INITIAL_RMS on A and C that brings a new setup and new
// entries for sensors 1 and 3, then sensor events on 1, 3 and 2 and a plain RMS event on B and C.
TEST(ConversionLayout, RmsChannelsSetupAndSensorEntriesInForce) {
  HeaderFields r1 = busy(1);
  set_channels(r1, {0x04, 0x84, 0x04, 0x81});  // B volts (limit factor 0.1), D amps (0.01)
  r1.transition_word = 0xB030;                 // B HI_TO_NORMAL, D LO_TO_HI
  r1.words[1] = 0xC064;                        // B 100
  r1.words[3] = 0x8032;                        // D 5.0
  RmsBlock blocks[4] = {};
  blocks[0].previous = 0xC001;
  blocks[1].previous = 0xC05A;  // B 90
  blocks[3].previous = 0x8064;  // D 10.0

  HeaderFields r2 = busy(2);
  set_channels(r2, {0x80, 0x04, 0x85, 0x04});  // A amps range 0 (0.001), C volts range 5 (0.01)
  r2.transition_word = 0x8888;
  InitialSetup setup;
  for (int ch = 0; ch < 4; ++ch) {
    setup.high[ch] = static_cast<std::uint16_t>(1200 + ch);
    setup.low[ch] = static_cast<std::uint16_t>(800 + ch);
    setup.sensitivity[ch] = static_cast<std::uint16_t>(100 + ch);
  }
  setup.sensor_mask = 0x05;
  setup.sensors = {{500, 0, "KPA", 11}, {4095, 0xF001, "DEGF", 33}};  // sensor 3: 4095 to -4095

  HeaderFields s1 = busy(3);
  s1.words[0] = 0x01;
  s1.words[1] = 0x0800;
  s1.words[2] = 0x0FFF;
  HeaderFields s3 = busy(4);
  s3.words[0] = 0x04;
  s3.words[1] = 0x0010;
  s3.words[2] = 0x3000;  // only the low twelve bits count
  HeaderFields s2 = busy(5);
  s2.words[0] = 0x02;
  s2.words[1] = 0x0000;
  s2.words[2] = 0x0FFF;
  HeaderFields r6 = busy(6);
  set_channels(r6, {0x04, 0x84, 0x85, 0x04});
  r6.transition_word = 0x0000;

  const std::vector<std::vector<std::uint8_t>> records = {
      test::rms(r1, blocks),  test::rms(r2, blocks, &setup), test::simple(s1, 0x02),
      test::simple(s3, 0x02), test::simple(s2, 0x02),        test::rms(r6, blocks)};
  const auto pos = positions(records);
  ConversionOutcome out = convert(test::transfer_file(records, 6));
  ASSERT_TRUE(out.ok()) << out.message;
  const auto& ix = out.location.index.records;
  ASSERT_EQ(ix.size(), 9u);

  const IndexRecord &b1 = ix[0], &d1 = ix[1];
  EXPECT_EQ(b1.type, 19);
  EXPECT_EQ(d1.type, 27);
  EXPECT_EQ(b1.data_offset, pos[0] + 110);
  EXPECT_EQ(d1.data_offset, pos[0] + 150);
  EXPECT_EQ(b1.last_sample_index, 20);
  EXPECT_FLOAT_EQ(b1.previous_rms, 90.0f);
  EXPECT_FLOAT_EQ(d1.previous_rms, 10.0f);
  EXPECT_FLOAT_EQ(b1.rms_maximum, 100.0f);
  EXPECT_FLOAT_EQ(b1.rms_minimum, 100.0f);
  EXPECT_FLOAT_EQ(d1.rms_value, 5.0f);
  EXPECT_EQ(d1.channel_units, "Amps   ");
  EXPECT_FLOAT_EQ(d1.waveform_scale, 0.05f);
  EXPECT_EQ(b1.setup_offset, kFirstSetupPosition);
  EXPECT_FLOAT_EQ(b1.high_limit, 0.0f);  // no INITIAL_RMS yet

  const IndexRecord &a2 = ix[2], &c2 = ix[3];
  EXPECT_EQ(a2.setup_offset, pos[1] + 188);
  EXPECT_FLOAT_EQ(a2.high_limit, 1.2f);
  EXPECT_FLOAT_EQ(a2.low_limit, 0.8f);
  EXPECT_FLOAT_EQ(a2.sensitivity, 0.1f);
  EXPECT_FLOAT_EQ(c2.high_limit, 12.02f);
  EXPECT_FLOAT_EQ(c2.sensitivity, 1.02f);

  const IndexRecord &e1 = ix[4], &e3 = ix[5], &e2 = ix[6];
  EXPECT_EQ(e1.setup_offset, pos[1] + 252);
  EXPECT_EQ(e3.setup_offset, pos[1] + 264);
  EXPECT_EQ(e2.setup_offset, kFirstSensorPosition + 12);  // sensor 2 keeps its first entry
  EXPECT_EQ(e1.units_text, "KPA       ");
  EXPECT_EQ(e3.units_text, "DEGF      ");
  EXPECT_EQ(e2.units_text, "UNIT1     ");
  EXPECT_EQ(e1.impulse_phase, 11);
  EXPECT_EQ(e3.impulse_phase, 33);
  EXPECT_FLOAT_EQ(e1.value1, 2048 * (500.0f / 4095.0f));
  EXPECT_FLOAT_EQ(e1.value2, 500.0f);
  EXPECT_FLOAT_EQ(e3.value1, 16 * 2.0f - 4095.0f);
  EXPECT_FLOAT_EQ(e3.value2, -4095.0f);
  EXPECT_FLOAT_EQ(e2.value1, -20.0f);  // raw 0 is the low end of sensor 2's first entry
  EXPECT_FLOAT_EQ(e2.value2, 200.0f);
  EXPECT_EQ(out.location.index.header.sensor_mask, 0x07);

  // B was not listed in the INITIAL_RMS record: its limits are 0 although the setup has them.
  const IndexRecord &b6 = ix[7], &c6 = ix[8];
  EXPECT_FLOAT_EQ(b6.high_limit, 0.0f);
  EXPECT_FLOAT_EQ(b6.sensitivity, 0.0f);
  EXPECT_FLOAT_EQ(c6.high_limit, 12.02f);
  EXPECT_FLOAT_EQ(c6.low_limit, 8.02f);
  EXPECT_EQ(b6.setup_offset, pos[1] + 188);
  EXPECT_EQ(out.location.index.header.channel_mask, 0x0F);
}

// Previous RMS: a waveform takes it from the header word of the record before (listed or not);
// an RMS record from its own channel block, or with 9999h from the block last converted.
TEST(ConversionLayout, PreviousRmsAcrossWaveformAndRmsRecords) {
  HeaderFields r1 = busy(1);
  set_channels(r1, {0x84, 0x04, 0x04, 0x04});  // A only
  r1.transition_word = 0x0001;
  r1.words[0] = 0xC064;  // A 100
  r1.words[1] = 0xC032;  // B 50: B is not listed
  RmsBlock blocks[4] = {};
  blocks[0].previous = 0xC05A;  // A 90
  blocks[1].previous = 0xC050;  // B 80
  HeaderFields w2 = busy(2);
  set_channels(w2, {0x04, 0x84, 0x04, 0x04});  // B only
  w2.words[0] = 0xC00A;                        // A 10
  w2.words[1] = 0xC014;                        // B 20
  HeaderFields r3 = busy(3);
  set_channels(r3, {0x84, 0x84, 0x04, 0x04});
  r3.transition_word = 0x9999;
  r3.words[0] = 0xC07B;  // A 123
  r3.words[1] = 0x0000;  // B 0
  HeaderFields w4 = busy(4);
  set_channels(w4, {0x84, 0x84, 0x04, 0x04});

  const RmsBlock none[4] = {};
  ConversionOutcome out = convert(test::transfer_file(
      {test::rms(r1, blocks), test::waveform(w2, {0x2001, 0x2002}, {{}}), test::rms(r3, none),
       test::waveform(w4, {0x0001, 0x2001, 0x0002}, {{}, {}})},
      4));
  ASSERT_TRUE(out.ok()) << out.message;
  const auto& ix = out.location.index.records;
  ASSERT_EQ(ix.size(), 6u);
  EXPECT_FLOAT_EQ(ix[0].previous_rms, 90.0f);  // R1 A: its block
  EXPECT_FLOAT_EQ(ix[1].previous_rms, 50.0f);  // W2 B: R1's header word for B
  EXPECT_FLOAT_EQ(ix[2].previous_rms, 90.0f);  // R3 A: R1's block, the last converted
  EXPECT_FLOAT_EQ(ix[3].previous_rms, 80.0f);  // R3 B: R1's block B, converted though unlisted
  EXPECT_FLOAT_EQ(ix[2].rms_value, 123.0f);
  EXPECT_FLOAT_EQ(ix[4].previous_rms, 123.0f);  // W4 A: R3's header word
  EXPECT_FLOAT_EQ(ix[5].previous_rms, 0.0f);    // W4 B: R3's header word for B is 0
}

// Back-fill spans after the first one: opened by a waveform with word 28 FFFFh or a sensor
// event without a "from" value, not closed by a frequency record with a valid "from" count,
// closed by one without; RMS records and the waveform written before the span keep what they had.
TEST(ConversionLayout, BackFillSpansOpenedLater) {
  HeaderFields initial_frequency = busy(1);
  initial_frequency.words[0] = 0xFFFF;
  initial_frequency.words[1] = 2400;
  HeaderFields valid_frequency = initial_frequency;
  valid_frequency.words[0] = 2400;

  HeaderFields plain = busy(2);
  set_channels(plain, {0x84, 0x04, 0x04, 0x04});
  plain.word28 = 0;
  HeaderFields spanning = plain;
  set_channels(spanning, {0x84, 0x81, 0x04, 0x04});
  spanning.word28 = 0xFFFF;
  HeaderFields rms = plain;
  rms.transition_word = 0x0001;
  HeaderFields sensor = busy(3);
  sensor.words[0] = 0x02;
  sensor.words[1] = 0x0100;  // a "from" value: opens no span
  HeaderFields initial_rms = plain;
  set_channels(initial_rms, {0x84, 0x81, 0x04, 0x04});
  initial_rms.transition_word = 0x8888;
  const RmsBlock blocks[4] = {};
  InitialSetup first;
  first.high[0] = 1300;
  first.high[1] = 2000;
  first.low[0] = 1100;
  first.sensor_mask = 0x02;
  first.sensors = {{1000, 0, "KW", 7}};
  HeaderFields initial_rms_a = initial_rms;
  set_channels(initial_rms_a, {0x84, 0x04, 0x04, 0x04});  // B no longer listed
  InitialSetup second;
  second.high[0] = 1400;
  second.high[1] = 1500;
  HeaderFields sensor_none = sensor;
  sensor_none.words[1] = 0xFFFF;  // no "from" value: opens a span
  InitialSetup third;
  third.sensor_mask = 0x02;
  third.sensors = {{2000, 0, "KVAR", 9}};

  std::vector<std::vector<std::uint8_t>> records = {
      test::simple(initial_frequency, 0x01),          // 2: closes the span open from the start
      test::waveform(plain, {0x0001, 0x0002}, {{}}),  // 3
      test::waveform(spanning, {0x0001, 0x2001, 0x0002}, {{}, {}}),  // 4, 5: opens a span at 4
      test::rms(rms, blocks),                                        // 6
      test::simple(sensor, 0x02),                                    // 7
      test::rms(initial_rms, blocks, &first),                        // 8, 9
      test::simple(initial_frequency, 0x01),                         // 10: closes the span 4 to 9
      test::waveform(spanning, {0x0001, 0x0002}, {{}, {}}),          // 11, 12: opens a span at 11
      test::simple(valid_frequency, 0x01),                           // 13: closes nothing
      test::rms(initial_rms_a, blocks, &second),                     // 14
      test::simple(initial_frequency, 0x01),                         // 15: closes the span 11 to 14
      test::simple(sensor_none, 0x02),                               // 16: opens a span at 16
      test::rms(initial_rms_a, blocks, &third),                      // 17: a new entry for sensor 2
      test::simple(initial_frequency, 0x01),                         // 18: closes the span 16 to 17
  };
  // The analyzer numbers its records upward.
  for (std::size_t i = 0; i < records.size(); ++i)
    put_be16(records[i], 0, static_cast<std::uint16_t>(i + 1));
  const auto pos = positions(records);
  ConversionOutcome out =
      convert(test::transfer_file(records, static_cast<std::uint16_t>(records.size())));
  ASSERT_TRUE(out.ok()) << out.message;
  const auto& ix = out.location.index.records;
  ASSERT_EQ(ix.size(), 17u);
  auto record = [&](int n) -> const IndexRecord& { return ix.at(static_cast<std::size_t>(n - 2)); };

  EXPECT_EQ(record(3).setup_offset, kFirstSetupPosition);  // before the span: untouched
  EXPECT_FLOAT_EQ(record(3).high_limit, 0.0f);
  EXPECT_EQ(record(4).raw_word28, -1);
  for (int n : {4, 5}) EXPECT_EQ(record(n).setup_offset, pos[5] + 188) << n;
  EXPECT_FLOAT_EQ(record(4).high_limit, 130.0f);
  EXPECT_FLOAT_EQ(record(4).low_limit, 110.0f);
  EXPECT_FLOAT_EQ(record(5).high_limit, 20.0f);  // B on range 1: limit factor 0.01
  EXPECT_EQ(record(6).type, kTypeRmsBase + 1);   // RMS records are not back-filled
  EXPECT_EQ(record(6).setup_offset, kFirstSetupPosition);
  EXPECT_FLOAT_EQ(record(6).high_limit, 0.0f);
  EXPECT_EQ(record(7).type, kTypeSensor);
  EXPECT_EQ(record(7).setup_offset, pos[5] + 252);  // sensor 2's entry brought by record 8
  // The span from 11 runs past the valid frequency event at 13 to the one at 15.
  for (int n : {11, 12}) EXPECT_EQ(record(n).setup_offset, pos[9] + 188) << n;
  EXPECT_FLOAT_EQ(record(11).high_limit, 140.0f);
  // B is not listed in the second INITIAL_RMS record: its limits become 0, whatever the setup
  // holds.
  EXPECT_FLOAT_EQ(record(12).high_limit, 0.0f);
  EXPECT_EQ(record(16).setup_offset, pos[12] + 252);  // the entry of record 17
}

}  // namespace
}  // namespace qvr::database
