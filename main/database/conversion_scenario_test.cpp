// Conversions of transfer files that the analyzer simulator builds from its scenarios.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "common/analyzer/encodings.h"
#include "common/analyzer/transfer_file.h"
#include "main/database/conversion.h"
#include "testkit/scenarios/scenario_locations.h"

namespace qvr::database {
namespace {

// Builds transfer images from named simulator scenarios, converts them in memory with default
// hooks and checks the outcome. The first test works out the expected sample grouping from the raw
// big-endian bytes, independently of the converter, and compares it with the graph and index. The
// others run a list of scenarios through the same call, then feed it randomly damaged copies of
// one image.
std::vector<std::uint8_t> scenario_transfer(const std::string& name) {
  return testkit::scenario_transfer_file(testkit::shipped_scenario(name));
}

TEST(ConversionScenario, WaveformWithChannelsAAndC) {
  const auto file = scenario_transfer("waveform_ac.json");
  ASSERT_FALSE(file.empty());
  ConversionOutcome out = convert_transfer_image(file, {});
  ASSERT_TRUE(out.ok()) << out.message;
  const auto& ix = out.location.index.records;
  ASSERT_EQ(ix.size(), 2u);
  const std::int32_t p = kFirstRecordPosition;
  EXPECT_EQ(ix[0].channel, 'A');
  EXPECT_EQ(ix[1].channel, 'C');
  EXPECT_EQ(ix[0].date, ix[1].date);
  EXPECT_EQ(ix[0].time, ix[1].time);
  EXPECT_EQ(ix[0].event_number, ix[1].event_number);
  const int a_words = ix[0].last_sample_index + 1;
  const int c_words = ix[1].last_sample_index + 1;
  ASSERT_GT(a_words, 0);
  ASSERT_GT(c_words, 0);
  EXPECT_EQ(ix[0].data_offset, p + 90);
  // Offsets are 1-based byte positions. C's run starts right after A's, at two bytes a word.
  EXPECT_EQ(ix[1].data_offset, p + 90 + 2 * a_words);

  // Count the raw words by channel, leaving out the area's last word, and compare the runs.
  const ByteView raw(file);
  const std::size_t link = raw.be32(static_cast<std::size_t>(p - 1 + 4));
  // A zero link marks the last record, whose end comes from the end address in the data area's
  // head. Subtracting 0x4FFFFF turns an address into a 1-based position: 0x500600 gives 1537.
  const std::size_t record_end = (link != 0 ? link : raw.be32(256 + 1132)) - 0x4FFFFF;
  // 92 is the 90 bytes before the samples plus the end word after them; 24 is two 12-byte channel
  // summaries.
  const std::size_t area_words = (record_end - static_cast<std::size_t>(p) - 92 - 24) / 2;
  std::vector<std::uint16_t> a_raw, c_raw;
  for (std::size_t i = 0; i + 1 < area_words; ++i) {
    const std::uint16_t w = raw.be16(static_cast<std::size_t>(p - 1 + 90) + 2 * i);
    // Bits 13 and 14 select the channel. The mask drops bit 15, so an impulse word such as 0xC064
    // still counts as channel 2, C.
    const int channel = (w >> 13) & 3;
    if (channel == 0) a_raw.push_back(w);
    if (channel == 2) c_raw.push_back(w);
  }
  EXPECT_EQ(a_raw.size(), static_cast<std::size_t>(a_words));
  EXPECT_EQ(c_raw.size(), static_cast<std::size_t>(c_words));
  const ByteView graph(out.location.graph);
  const std::size_t area_at = static_cast<std::size_t>(p - 1 + 90);
  for (std::size_t i = 0; i < area_words; ++i) {
    // A's words, then C's, then zeros to the end of the area.
    const std::uint16_t expected = i < a_raw.size()                  ? a_raw[i]
                                   : i < a_raw.size() + c_raw.size() ? c_raw[i - a_raw.size()]
                                                                     : 0;
    ASSERT_EQ(graph.le16(area_at + 2 * i), expected) << "word " << i;
  }
  EXPECT_EQ(out.location.index.header.channel_mask, 0x05);
  EXPECT_EQ(out.location.index.header.frequency_flag, 'N');
}

TEST(ConversionScenario, EveryScenarioConverts) {
  for (const char* name : {"demo.json", "big_numbers.json", "frequency.json", "initial_rms.json",
                           "power_monitor.json", "rms.json", "sensor.json", "waveform_raw.json"}) {
    const auto file = scenario_transfer(name);
    ASSERT_FALSE(file.empty()) << name;
    ConversionOutcome out = convert_transfer_image(file, {});
    EXPECT_TRUE(out.ok()) << name << ": " << out.message;
    EXPECT_EQ(out.location.graph.size(), file.size()) << name;
  }
}

// Damaged copies of a real transfer (bytes changed anywhere, the file cut anywhere) convert or
// fail with a message; none may read outside the file (the sanitizer build checks that).
TEST(ConversionScenario, RandomDamageNeverReadsOutsideTheFile) {
  const auto good = scenario_transfer("demo.json");
  ASSERT_FALSE(good.empty());
  std::mt19937 random(433);
  // The upper bound would wrap on an empty file, hence the assertion above.
  std::uniform_int_distribution<std::size_t> position(0, good.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  int failed = 0;
  for (int round = 0; round < 400; ++round) {
    auto file = good;
    for (int i = 0; i < 1 + round % 8; ++i)
      file[position(random)] = static_cast<std::uint8_t>(byte(random));
    // Cutting comes after the byte changes, because positions are drawn for the full length. The
    // new length may be 0.
    if (round % 5 == 0) file.resize(position(random));
    ConversionOutcome out = convert_transfer_image(file, {});
    if (!out.ok()) {
      ++failed;
      EXPECT_FALSE(out.message.empty());
    } else {
      EXPECT_EQ(out.location.graph.size(), file.size());
    }
  }
  // Shows that the damage really reached the failure branch.
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace qvr::database
