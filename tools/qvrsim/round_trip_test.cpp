// Scenario files built into memory images and read back with the analyzer data-area reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/analyzer/chain_walker.h"
#include "common/analyzer/data_area.h"
#include "common/analyzer/transfer_file.h"
#include "tools/qvrsim/command_line.h"
#include "tools/qvrsim/disk_image.h"
#include "tools/qvrsim/image_builder.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::qvrsim {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::string t = read_text(path);
  return std::vector<std::uint8_t>(t.begin(), t.end());
}
fs::path scenario_path(const std::string& name) {
  return fs::path(QVR_SOURCE_DIR) / "tools/qvrsim/scenarios" / name;
}

// The image and the scenario it was made from, kept together so that tests can compare what was
// read back with what was asked for.
struct Built {
  Scenario scenario;
  DataAreaImage image;
};
// Uses EXPECT because gtest's ASSERT macros need a function that returns void. On failure it
// reports the file and returns an empty Built, so a caller meets an empty image next and has to
// check the parse before using it.
Built build(const std::string& name) {
  auto scenario = parse_scenario(read_text(scenario_path(name)));
  EXPECT_TRUE(scenario.ok()) << name << ": " << scenario.error();
  if (!scenario.ok()) return {};
  auto image = build_data_area(*scenario);
  EXPECT_TRUE(image.ok()) << name << ": " << image.error();
  if (!image.ok()) return {};
  return {*scenario, *image};
}

// Builds each entry of the scenarios directory, so a new scenario is covered as soon as it is put
// there, and a file that is no scenario fails the test.
TEST(RoundTrip, EveryScenarioWalksCleanlyToItsEndAddress) {
  for (const auto& entry : fs::directory_iterator(scenario_path(""))) {
    std::string name = entry.path().filename().string();
    Built b = build(name);
    auto area = analyzer::DataArea::parse(b.image.bytes);
    ASSERT_TRUE(area.ok()) << name;
    // The image begins at address 0x00500100, so 0x1000 bytes would end at 0x00501100.
    EXPECT_EQ(area->end_address(), 0x00500100u + b.image.bytes.size()) << name;
    analyzer::ChainWalk walk = analyzer::walk_chain(*area);
    EXPECT_TRUE(walk.ok()) << name << ": " << (walk.ok() ? "" : walk.error->message);
    // Stops here on a wrong count, because the loop indexes both lists by the same i.
    ASSERT_EQ(walk.records.size(), b.scenario.events.size()) << name;
    for (std::size_t i = 0; i < walk.records.size(); ++i) {
      const analyzer::EventRecord& r = walk.records[i];
      const ScenarioEvent& e = b.scenario.events[i];
      EXPECT_EQ(r.number(), e.number) << name << " record " << i;
      EXPECT_EQ(r.day_number(), e.day) << name << " record " << i;
      EXPECT_EQ(r.time_hundredths(), e.time_hundredths) << name << " record " << i;
      if (r.kind() == analyzer::EventKind::waveform) {
        EXPECT_TRUE(r.waveform().end_word_ok()) << name << " record " << i;
        EXPECT_EQ(r.waveform().summary_count(), r.recorded_channel_count());
      }
    }
  }
}

// The counts and the records picked by index depend on the order of events in demo.json, so adding
// or moving an event there means changing the numbers here.
TEST(RoundTrip, DemoHoldsEveryKindAndTheDayItDescribes) {
  Built b = build("demo.json");
  auto area = analyzer::DataArea::parse(b.image.bytes);
  ASSERT_TRUE(area.ok());
  EXPECT_EQ(area->event_count(), 26);
  analyzer::ChainWalk walk = analyzer::walk_chain(*area);
  ASSERT_TRUE(walk.ok());
  std::map<analyzer::EventKind, int> kinds;
  bool initial_rms = false, no_blocks = false, impulses = false, backfill = false;
  for (const analyzer::EventRecord& r : walk.records) {
    ++kinds[r.kind()];
    if (r.kind() == analyzer::EventKind::rms) {
      initial_rms = initial_rms || r.rms().is_initial_rms();
      no_blocks = no_blocks || !r.rms().has_channel_blocks();
    }
    if (r.kind() == analyzer::EventKind::waveform) {
      backfill = backfill || r.word28() == 0xFFFF;
      for (std::size_t i = 0; i < r.waveform().sample_count(); ++i) {
        impulses = impulses || r.waveform().sample(i).impulse;
      }
    }
  }
  // The five counts add up to 6 + 4 + 4 + 3 + 9 = 26, the event count checked above.
  EXPECT_EQ(kinds[analyzer::EventKind::power_monitor], 6);
  EXPECT_EQ(kinds[analyzer::EventKind::frequency], 4);
  EXPECT_EQ(kinds[analyzer::EventKind::sensor], 4);
  EXPECT_EQ(kinds[analyzer::EventKind::waveform], 3);
  EXPECT_EQ(kinds[analyzer::EventKind::rms], 9);
  EXPECT_TRUE(initial_rms && no_blocks && impulses && backfill);

  // The motor start: A sags to about 80 % of 277 V, D rises to 2.8 times its current.
  const analyzer::EventRecord& motor = walk.records[6];
  ASSERT_EQ(motor.kind(), analyzer::EventKind::waveform);
  EXPECT_NEAR(motor.waveform().summary(0).rms_max(), 277.4, 1.5);
  // 0.80 * 277.4 is about 221.9 V, with 1.5 V of room; the current below is 2.8 * 212.0 = 593.6 A,
  // with 3.0 A of room.
  EXPECT_NEAR(motor.waveform().summary(0).rms_min(), 0.80 * 277.4, 1.5);
  EXPECT_NEAR(motor.waveform().summary(3).rms_max(), 2.8 * 212.0, 3.0);
  EXPECT_EQ(motor.range(3).units, "Amps");
  // The sensor reading after the initial RMS record is scaled with sensor 1's entry.
  const analyzer::EventRecord& sensor = walk.records[4];
  EXPECT_NEAR(analyzer::sensor_value(sensor.sensor_raw_after(), area->sensor(0)), 72.5, 0.1);
}

TEST(RoundTrip, InitialRmsCarriesItsSetupAndTwoSensorUpdates) {
  Built b = build("initial_rms.json");
  auto area = analyzer::DataArea::parse(b.image.bytes);
  ASSERT_TRUE(area.ok());
  analyzer::ChainWalk walk = analyzer::walk_chain(*area);
  ASSERT_TRUE(walk.ok());
  analyzer::RmsBody body = walk.records[0].rms();
  ASSERT_TRUE(body.is_initial_rms());
  EXPECT_EQ(walk.records[0].transition_word(), 0x8888);
  // 0x12 has bits 1 and 4 set, which are the two sensor indexes read below.
  EXPECT_EQ(body.sensor_update_mask(), 0x12);
  ASSERT_EQ(body.sensor_update_count(), 2);
  EXPECT_EQ(body.sensor_update(0).sensor_index, 1);  // ascending: sensor 2 first
  EXPECT_EQ(body.sensor_update(0).entry.units, "RPM   ");
  EXPECT_EQ(body.sensor_update(1).sensor_index, 4);
  EXPECT_EQ(body.sensor_update(1).entry.full_scale_low, -500);
  EXPECT_EQ(body.setup().high_limit_counts(0), 2640);
  EXPECT_EQ(body.setup().word(4), 0x1234);
  // 2640 counts is 0x0A50, so this word is the limit checked above with the top bit set as well.
  EXPECT_EQ(body.block(0).high_limit_word, 0x8A50);  // 264.0 from the new setup
  EXPECT_EQ(walk.records[0].length(), 252u + 24u);
  // The sensor event after it is scaled with the updated entry (150 .. 50).
  EXPECT_EQ(walk.records[1].sensor_raw_after(), 2048);
}

// Channels are numbered from 0, so A is 0 and C is 2, while summaries are numbered among the
// recorded channels only: summary 1 below is C.
TEST(RoundTrip, WaveformWithChannelsAAndCHasOnlyTheirWords) {
  Built b = build("waveform_ac.json");
  auto area = analyzer::DataArea::parse(b.image.bytes);
  ASSERT_TRUE(area.ok());
  analyzer::ChainWalk walk = analyzer::walk_chain(*area);
  ASSERT_TRUE(walk.ok());
  const analyzer::EventRecord& r = walk.records[0];
  EXPECT_EQ(r.recorded_channel_count(), 2);
  EXPECT_EQ(r.channel_byte(1), kNotRecordedRange);
  int a = 0, c = 0, fast_a = 0, fast_c = 0;
  for (std::size_t i = 0; i < r.waveform().sample_count(); ++i) {
    analyzer::SampleWord s = r.waveform().sample(i);
    ASSERT_TRUE(s.channel == 0 || s.channel == 2) << i;
    (s.channel == 0 ? a : c) += s.impulse ? 0 : 1;
    (s.channel == 0 ? fast_a : fast_c) += s.impulse ? 1 : 0;
  }
  // 3 cycles at 50 Hz = 432 points a channel, plus one filler after each impulse run.
  EXPECT_EQ(a, 433);
  // The same total as A: 3 cycles of 144 points make 432, and the one filler shows a single
  // impulse run.
  EXPECT_EQ(c, 433);
  EXPECT_EQ(fast_a, 74);  // 40 us = 74 ticks
  EXPECT_GT(fast_c, 50);
  EXPECT_NEAR(r.waveform().summary(0).rms_max(), 230.0, 0.5);
  EXPECT_EQ(r.waveform().summary(0).impulse_count, 1);
  // Read as signed, the word must have its top bit set: 0xFF00 would be -256.
  EXPECT_LT(static_cast<std::int16_t>(r.waveform().summary(1).negative_peak_word), 0);
}

// The last number is 65535, so the area's event count stops at 9999 while the records keep their
// full numbers.
TEST(RoundTrip, EventCountDefaultsToTheLastNumberUpTo9999) {
  Built b = build("big_numbers.json");
  auto area = analyzer::DataArea::parse(b.image.bytes);
  ASSERT_TRUE(area.ok());
  EXPECT_EQ(area->event_count(), 9999);
  analyzer::ChainWalk walk = analyzer::walk_chain(*area);
  ASSERT_TRUE(walk.ok());
  EXPECT_EQ(walk.records.front().number(), 10001);
  EXPECT_EQ(walk.records.back().number(), 65535);
  EXPECT_EQ(walk.records.back().kind(), analyzer::EventKind::other);
}

TEST(Damage, BadLinkAndTruncationStopTheWalk) {
  // Three damaged images, each from a fresh build because apply_damage changes the image in place:
  // a bad link at record 2, a link from record 3 to an earlier address, and a cut of 10 bytes at
  // the end.
  for (int which = 0; which < 3; ++which) {
    Built b = build("power_monitor.json");
    Damage d;
    if (which == 0) d.bad_link_record = 2;
    if (which == 1) {
      d.bad_link_record = 3;
      d.bad_link_address = b.image.record_addresses[0];  // points backwards
    }
    if (which == 2) d.truncate_to = b.image.bytes.size() - 10;
    ASSERT_TRUE(apply_damage(b.image, d).ok());
    auto area = analyzer::DataArea::parse(b.image.bytes);
    // Parsing must still succeed, so the damage has to show up in the walk.
    ASSERT_TRUE(area.ok());
    analyzer::ChainWalk walk = analyzer::walk_chain(*area);
    EXPECT_FALSE(walk.ok()) << which;
  }
  Built b = build("power_monitor.json");
  Damage d;
  d.bad_link_record = 5;
  EXPECT_FALSE(apply_damage(b.image, d).ok());
}

// Cylinder 0 holds the disk's own fields, and the data area starts at byte 9216, the start of
// cylinder 1.
TEST(DiskImage, HeaderAndCylindersHoldTheDataArea) {
  Built b = build("demo.json");
  const std::size_t n_bytes = b.image.bytes.size();
  auto flat = build_flat_image(b.image.bytes, n_bytes, b.scenario.disk);
  ASSERT_TRUE(flat.ok());
  ASSERT_EQ(flat->size(), 80u * 9216u);
  ByteView disk(*flat);
  EXPECT_EQ(disk.be16(64), 0xE300);
  EXPECT_EQ(disk.u8(66) & 0x0F, 3);
  EXPECT_EQ(disk.u8(71) & 0x1F, 0);
  // Hundredths of a second since midnight: 2880000 + 180000 = 3060000.
  EXPECT_EQ(disk.be32(128), 8u * 360000u + 30u * 6000u);  // 08:30:00
  EXPECT_EQ(disk.be32(132), *analyzer_day_from_text("06/15/94"));
  EXPECT_EQ(disk.text(144, 26), "NUMBER OF TRACK WRITTEN IS");
  // The count stands right behind the 26 characters, at 144 + 26 = 170.
  int n = disk.u8(170);
  EXPECT_EQ(n, 4);
  // What a disk reader assembles from cylinders 1..N, cut at the end address, is the data area.
  std::uint32_t end = disk.be32(9216 + 1132);
  std::size_t length = end - 0x00500100u;
  ASSERT_EQ(length, n_bytes);
  std::vector<std::uint8_t> assembled(flat->begin() + 9216,
                                      flat->begin() + 9216 + static_cast<std::ptrdiff_t>(length));
  EXPECT_EQ(assembled, b.image.bytes);
  // Three cylinders hold 27648 bytes; the data must be longer than that for the count of 4 above
  // to be right.
  EXPECT_EQ(length > 3 * 9216u, true);
}

TEST(DiskImage, RefusalFieldsComeFromTheScenario) {
  Built bad_version = build("disk_bad_version.json");
  auto flat = build_flat_image(bad_version.image.bytes, bad_version.image.bytes.size(),
                               bad_version.scenario.disk);
  ASSERT_TRUE(flat.ok());
  EXPECT_EQ(ByteView(*flat).be32(64), 0xE300E100u);
  Built invalid = build("disk_invalid_events.json");
  flat = build_flat_image(invalid.image.bytes, invalid.image.bytes.size(), invalid.scenario.disk);
  ASSERT_TRUE(flat.ok());
  EXPECT_EQ((*flat)[71], 0x05);
  EXPECT_EQ(ByteView(*flat).be32(128), 11u * 360000u + 22u * 6000u + 3300u);
}

TEST(DiskImage, ExactMultipleOfACylinderUsesWholeCylindersAndTooLargeIsRefused) {
  std::vector<std::uint8_t> data(2 * 9216, 0xAB);
  auto flat = build_flat_image(data, data.size(), ScenarioDisk{});
  ASSERT_TRUE(flat.ok());
  EXPECT_EQ((*flat)[170], 2);
  // Cylinder 0 comes first, so the data fills bytes 9216 to 27647; the byte after it must be zero.
  EXPECT_EQ((*flat)[3 * 9216 - 1], 0xAB);
  EXPECT_EQ((*flat)[3 * 9216], 0);
  // 80 cylinders of data and cylinder 0 would need 81, one more than the disk has.
  std::vector<std::uint8_t> huge(80 * 9216, 0);
  EXPECT_FALSE(build_flat_image(huge, huge.size(), ScenarioDisk{}).ok());
}

// Reads an ImageDisk file back into a flat image, checking each track's layout.
std::vector<std::uint8_t> read_imd(const std::vector<std::uint8_t>& imd, int sectors) {
  std::vector<std::uint8_t> flat;
  std::size_t at = 0;
  while (at < imd.size() && imd[at] != 0x1A) ++at;
  // Steps over the 0x1A that ends the text header, to the first track.
  ++at;
  int expected_cylinder = 0, expected_head = 0;
  while (at < imd.size()) {
    EXPECT_EQ(imd[at], 5);
    EXPECT_EQ(imd[at + 1], expected_cylinder);
    EXPECT_EQ(imd[at + 2], expected_head);
    EXPECT_EQ(imd[at + 3], sectors);
    // The size code doubles 128: code 2 gives 512 bytes, 9 to a track, and code 1 gives 256 bytes,
    // 18 to a track; both make 4608.
    std::size_t size = 128u << imd[at + 4];
    EXPECT_EQ(size * static_cast<std::size_t>(sectors), 4608u);
    // In the 18-sector layout the second side goes on from 19 to 36; otherwise each side starts at
    // 1.
    int first = (sectors == 18 && expected_head == 1) ? 19 : 1;
    for (int s = 0; s < sectors; ++s)
      EXPECT_EQ(imd[at + 5 + static_cast<std::size_t>(s)], first + s);
    at += 5 + static_cast<std::size_t>(sectors);
    for (int s = 0; s < sectors; ++s) {
      // Type 1 is followed by the sector's bytes, type 2 by a single byte that fills the whole
      // sector.
      std::uint8_t type = imd[at++];
      if (type == 1) {
        flat.insert(flat.end(), imd.begin() + static_cast<std::ptrdiff_t>(at),
                    imd.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
      } else {
        EXPECT_EQ(type, 2);
        flat.insert(flat.end(), size, imd[at++]);
      }
    }
    // Goes before the flip of the head: the cylinder rises only after head 1, giving 0/0, 0/1,
    // 1/0, 1/1.
    expected_cylinder += expected_head;
    expected_head ^= 1;
  }
  return flat;
}

TEST(DiskImage, ImageDiskRecordsBothLayoutsWithTheSameBytes) {
  Built b = build("demo.json");
  auto flat = build_flat_image(b.image.bytes, b.image.bytes.size(), b.scenario.disk);
  ASSERT_TRUE(flat.ok());
  for (int sectors : {9, 18}) {
    auto imd = build_imd_image(*flat, sectors, "06/15/94", "08:30:00", "test");
    ASSERT_TRUE(imd.ok());
    // These 29 characters cover the version, date and time; the date goes in as month/day/year and
    // comes out as day/month with a four-digit year.
    std::string head(imd->begin(), imd->begin() + 29);
    EXPECT_EQ(head, "IMD 1.18: 15/06/1994 08:30:00");
    EXPECT_EQ(read_imd(*imd, sectors), *flat) << sectors;
  }
}

TEST(CommandLine, WritesTheTransferFileAndRejectsBadArguments) {
  fs::path dir = fs::path(QVR_BINARY_DIR) / "qvrsim_test_out";
  fs::create_directories(dir);
  std::ostringstream out, err;
  std::string transfer = (dir / "TEMP.$$$").string();
  std::string disk = (dir / "DEMO.IMG").string();
  ASSERT_EQ(
      run_command_line(
          {scenario_path("demo.json").string(), "--transfer", transfer, "--disk", disk}, out, err),
      0)
      << err.str();
  std::vector<std::uint8_t> file = read_bytes(transfer);
  auto parsed = analyzer::TransferFile::parse(file);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->header.first_version, "E300");
  EXPECT_EQ(parsed->header.second_version, "E304");
  EXPECT_EQ(parsed->header.date_text, "06/15/94");
  EXPECT_EQ(parsed->header.time_text, "08:30:00");
  std::vector<std::uint8_t> image = read_bytes(disk);
  ASSERT_EQ(image.size(), 80u * 9216u);
  // The disk copy is compared from byte 9216, behind cylinder 0, and only over the length of the
  // data area.
  EXPECT_TRUE(std::equal(parsed->data_area.span().begin(), parsed->data_area.span().end(),
                         image.begin() + 9216));

  // Truncated output keeps the end address of the whole chain.
  ASSERT_EQ(run_command_line(
                {scenario_path("demo.json").string(), "--transfer", transfer, "--truncate", "2000"},
                out, err),
            0);
  // 256 bytes come before the data area in the transfer file, so the file is 2256 bytes long.
  EXPECT_EQ(read_bytes(transfer).size(), 256u + 2000u);

  // Bad command lines must give 2; a well-formed one that names a missing scenario, below, gives
  // 1, so a caller can tell the two apart.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {scenario_path("demo.json").string()},
      {scenario_path("demo.json").string(), "--transfer", transfer, "--format", "10"},
      {scenario_path("demo.json").string(), "--transfer", transfer, "--imd"},
      {scenario_path("demo.json").string(), "--transfer", transfer, "--bad-link", "x"},
      {scenario_path("demo.json").string(), "--transfer", transfer, "--bogus"},
  };
  for (const auto& args : bad) EXPECT_EQ(run_command_line(args, out, err), 2);
  EXPECT_EQ(run_command_line({(dir / "missing.json").string(), "--transfer", transfer}, out, err),
            1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qvr::qvrsim
