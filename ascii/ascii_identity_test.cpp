// The ASCII file stays byte for byte what it was when its numbers were written with printf:
// the whole output of every shipped simulator scenario and of records of random content is
// held against the length and FNV-1a hash it had then.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ascii/ascii_writer.h"
#include "ascii/number_text.h"
#include "ascii/test_scenarios.h"
#include "common/analyzer/encodings.h"
#include "common/analyzer/test_image.h"

namespace qvr::ascii {
namespace {

namespace fs = std::filesystem;

// The length is kept beside the hash so that a failed comparison also shows whether text was added
// or lost.
struct Digest {
  std::size_t length = 0;
  std::uint64_t hash = 0;
  bool operator==(const Digest&) const = default;
};

// The byte is mixed in before the multiplication, which is what makes this FNV-1a; the other order
// gives other hashes. The product wraps modulo 2^64, as unsigned arithmetic does. An empty text
// gives the starting value.
Digest digest_of(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  // Read as unsigned, since a negative char would be sign-extended and change the upper bits of
  // the hash.
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return {text.size(), h};
}

// Prints the form used in the tables below, so a digest from a failure message can be pasted in.
// The stream is set back to decimal afterwards.
std::ostream& operator<<(std::ostream& os, const Digest& d) {
  return os << "{" << d.length << ", 0x" << std::hex << d.hash << std::dec << "ull}";
}

// One writer takes all records in order, because sensor updates and the block count carry over
// between them.
std::string write_all(const qvrsim::DataAreaImage& image) {
  AsciiWriter writer(SensorTable::from_data_area(image.bytes));
  std::string out;
  for (std::size_t i = 0; i < image.record_addresses.size(); ++i) {
    writer.write_event(test::record_bytes(image, i), out);
  }
  return out;
}

std::string printf_fixed(double value, int decimals) {
  // The largest double has 309 digits before the point; with sign, point, three decimals and the
  // terminator it still fits.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string fixed(double value, int decimals) {
  std::string out;
  append_fixed(out, value, decimals);
  return out;
}

// Ties on the binary value, negative zero, values that round to zero from below, the largest
// magnitudes, and every product the file writes (samples times their scales, point times).
TEST(AsciiNumbers, FixedPointDigitsAreThoseOfPrintf) {
  // With one decimal 0.25 is an exact tie in binary, while 0.15 is not, so the two test different
  // rounding. -0.00049 rounds to zero but keeps its minus sign.
  const double edges[] = {0.0,     -0.0,   0.0005, 0.0015,       0.0025, -0.0005,   -0.00049,
                          0.05,    0.15,   0.25,   0.35,         1e-300, 1e15,      -1e15,
                          1.7e308, -1e300, 2.5e-5, 138.88888888, 0.125,  16383000.0};
  for (const double v : edges) {
    // One decimal is used for point times and three for values.
    for (const int d : {1, 3}) EXPECT_EQ(fixed(v, d), printf_fixed(v, d)) << v;
  }
  const double scales[] = {0.008333333, 0.14142136, 0.01, 0.05,     0.84852815, 0.1,  0.5,
                           8.485281,    1.0,        5.0,  84.85281, 10.0,       12.0, 1.2};
  // These are all the values a signed 12-bit sample can take.
  for (int sample = -2048; sample < 2048; ++sample) {
    for (const double scale : scales) {
      ASSERT_EQ(fixed(sample * scale, 3), printf_fixed(sample * scale, 3)) << sample;
    }
  }
  for (long tick = -1024; tick < 300000; ++tick) {
    // This is the time formula for impulse samples of channel D, whose skew is 257 quarter ticks.
    const double t = static_cast<double>(tick) * 0.5425347222222222 - 257 * 0.13563368055555555;
    ASSERT_EQ(fixed(t, 1), printf_fixed(t, 1)) << tick;
  }
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    // The upper 53 bits divided by 2^53 give a fraction from 0 up to 1. Less one half, it is
    // scaled by a power of two from -40 to 39, so both signs and many magnitudes occur.
    const double v = std::ldexp(static_cast<double>(random() >> 11) / 9007199254740992.0 - 0.5,
                                static_cast<int>(random() % 80) - 40);
    ASSERT_EQ(fixed(v, 3), printf_fixed(v, 3)) << v;
    ASSERT_EQ(fixed(v, 1), printf_fixed(v, 1)) << v;
  }
}

// A scenario missing from the table stops the test and prints the digest to add. A scenario
// removed from the directory shows up in the final count.
TEST(AsciiIdentity, EveryShippedScenarioWritesWhatItWroteBefore) {
  const std::map<std::string, Digest> expected = {
      {"big_numbers.json", {827, 0x24f402bfb8a3fd88ull}},
      {"demo.json", {259794, 0xeac8297ab00603e6ull}},
      {"disk_bad_version.json", {131, 0xae950a0f60cab303ull}},
      // Checked equal to the output of the printf-based writer when the scenario was added.
      {"sags.json", {108343, 0xb572ef262251624full}},
      {"disk_invalid_events.json", {131, 0x56ce56ffcbc4de4full}},
      {"frequency.json", {700, 0x4b16c07f8b2e710ull}},
      {"initial_rms.json", {1188, 0xa41287e999949749ull}},
      {"power_monitor.json", {536, 0x7738f0cfb9a45ccbull}},
      {"rms.json", {2019, 0xf9a7887018459954ull}},
      {"sensor.json", {582, 0x2b23ca2fadd3cd03ull}},
      {"waveform_ac.json", {16686, 0x628ad848dd52ecc5ull}},
      {"waveform_raw.json", {334, 0xaf9e1894d87e9ebbull}},
  };
  const fs::path dir = fs::path(QVR_SOURCE_DIR) / "tools/qvrsim/scenarios";
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    const std::string name = entry.path().filename().string();
    std::ifstream in(entry.path());
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Digest got = digest_of(write_all(test::build_area(json)));
    const auto want = expected.find(name);
    // This has to stop the test, because the next line reads through the iterator.
    ASSERT_NE(want, expected.end()) << "a new scenario: add " << name << " " << got;
    EXPECT_EQ(got, want->second) << name;
    ++seen;
  }
  EXPECT_EQ(seen, static_cast<int>(expected.size()));
}

// Records of every kind with random fields and samples, as damaged or unusual memory holds
// them: every number format meets values of every size and sign.
std::string random_records_output(std::uint32_t seed) {
  // The standard fixes the number sequence of mt19937, but not that of its distributions, so plain
  // remainders are used. One more draw anywhere, or a changed order of draws, alters all digests.
  std::mt19937 engine(seed);
  auto random = [&] { return static_cast<std::uint32_t>(engine()); };
  auto word = [&] { return static_cast<std::uint16_t>(random() & 0xFFFF); };
  std::vector<std::uint8_t> table(kSensorTableSize);
  for (auto& b : table) b = static_cast<std::uint8_t>(random());
  AsciiWriter writer(SensorTable::from_data_area(table));
  std::string out;
  // The choices reach the power, frequency, sensor, RMS and waveform branches. 0x14 also carries
  // the RMS bit, but the waveform bit is tested first.
  const std::uint8_t flag_choices[] = {0x00, 0x01, 0x09, 0x02, 0x10, 0x04, 0x0C, 0x14};
  for (int n = 0; n < 400; ++n) {
    analyzer::test::HeaderFields h;
    h.number = word();
    h.day_number = random() % 40000;
    // A day has 8640000 hundredths of a second, so hours stay within 0 to 23.
    h.time_hundredths = random() % 8640000;
    h.flags = flag_choices[random() % std::size(flag_choices)];
    h.channel_mask = static_cast<std::uint8_t>(random() & 0x0F);
    // The low three bits are the range code, and 6 and 7 are included so that channels without a
    // recording occur too.
    for (auto& b : h.channel_bytes) b = static_cast<std::uint8_t>(0x80 | (random() % 8));
    for (auto& w : h.words) w = word();
    h.transition_word = word();
    ByteWriter w;
    analyzer::test::write_header(w, h);
    if (h.flags & 0x04) {
      const int words = static_cast<int>(random() % 900);
      for (int i = 0; i < words; ++i) {
        std::uint16_t s = word();
        // Three of four words with the top bit set lose it, which leaves about one word in eight
        // as a fast sample.
        if ((s & 0x8000) && random() % 4 != 0) s &= 0x7FFF;  // runs of a few fast samples
        // A random word equal to the end marker would cut the stream short, so it becomes 0.
        w.be16(s == analyzer::kSampleEndWord ? 0 : s);
      }
      w.be16(analyzer::kSampleEndWord);
    }
    while (w.size() < 300) w.be16(word());
    // The same writer sees all 400 records, so a sensor table changed by one record affects those
    // after it.
    writer.write_event(w.take(), out);
  }
  return out;
}

TEST(AsciiIdentity, RecordsOfRandomContentWriteWhatTheyWroteBefore) {
  const std::pair<std::uint32_t, Digest> cases[] = {
      {1, {1071493, 0xbf32fa9dee9de0dfull}},
      {2, {1016412, 0xb3271aba7435d742ull}},
      {3, {1021864, 0x952c503c6f59a980ull}},
  };
  for (const auto& [seed, want] : cases) {
    EXPECT_EQ(digest_of(random_records_output(seed)), want) << "seed " << seed;
  }
}

}  // namespace
}  // namespace qvr::ascii
