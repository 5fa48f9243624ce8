// The data disk reader on simulator images: both layouts, the header checks, the data length,
// read retries, Esc, a full disk, and what is left on the disk after each outcome.
#include "main/database/data_disk_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "common/analyzer/transfer_file.h"
#include "common/time_text.h"
#include "main/database/conversion.h"
#include "testkit/temp_directory.h"
#include "tools/qvrsim/disk_image.h"
#include "tools/qvrsim/image_builder.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::database {
namespace {

namespace fs = std::filesystem;
using platform::drive_status::kOk;

// Returns the whole text of a scenario in the source tree, which the build names through
// QVR_SOURCE_DIR. A file that cannot be opened gives an empty text here, without an error.
std::string scenario_text(const std::string& name) {
  std::ifstream in(std::string(QVR_SOURCE_DIR) + "/tools/qvrsim/scenarios/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A scenario's transfer file (the route through a serial transfer) and its flat disk image.
struct Fixture {
  qvrsim::Scenario scenario;
  std::vector<std::uint8_t> transfer;
  std::vector<std::uint8_t> flat;
};

// Builds both routes' files from one data area, so a transfer file read off the disk can be
// compared with f.transfer byte for byte. Failures are reported with EXPECT because ASSERT needs a
// function that returns void. After a failure the fixture comes back partly filled, so a test that
// needs the image should check flat for being empty.
Fixture build_fixture(const std::string& name,
                      const std::function<void(qvrsim::ScenarioDisk&)>& change_disk = {}) {
  Fixture f;
  Result<qvrsim::Scenario> scenario = qvrsim::parse_scenario(scenario_text(name));
  EXPECT_TRUE(scenario.ok()) << (scenario.ok() ? "" : scenario.error());
  if (!scenario.ok()) return f;
  f.scenario = *scenario;
  // The change has to come before the images are built, since the save date, version bytes and
  // byte 71 are written into the header cylinder at that point.
  if (change_disk) change_disk(f.scenario.disk);
  Result<qvrsim::DataAreaImage> area = qvrsim::build_data_area(f.scenario);
  EXPECT_TRUE(area.ok());
  if (!area.ok()) return f;
  const auto header =
      analyzer::build_transfer_header({f.scenario.first_version, f.scenario.second_version,
                                       f.scenario.transfer_date, f.scenario.transfer_time});
  // Same order as the reader's output: the transfer header first, then the data area without a
  // gap.
  f.transfer.assign(header.begin(), header.end());
  f.transfer.insert(f.transfer.end(), area->bytes.begin(), area->bytes.end());
  auto flat = qvrsim::build_flat_image(area->bytes, area->bytes.size(), f.scenario.disk);
  EXPECT_TRUE(flat.ok());
  if (flat.ok()) f.flat = std::move(*flat);
  return f;
}

// Drive A over an in-memory flat image; a fault hook can fail chosen reads.
class MemoryDiskette final : public platform::Diskette {
 public:
  explicit MemoryDiskette(std::vector<std::uint8_t> flat) : image_(std::move(flat)) {}
  int read_sectors(int drive, const platform::SectorRequest& request,
                   std::span<std::uint8_t> out) override {
    // Counted before the drive check and the fault hook, so failed tries are in the number too.
    // The retry test depends on this.
    ++reads[{request.cylinder, request.head}];
    if (drive != 0) return platform::drive_status::kSeekFailed;
    // A status other than kOk ends the read here and out stays unfilled. With kOk, or with no hook
    // set, the image answers.
    if (fault) {
      if (int status = fault(request); status != kOk) return status;
    }
    return image_.read(request, out);
  }
  std::function<int(const platform::SectorRequest&)> fault;
  // Ask with count() whether a cylinder was read at all, as operator[] would add an entry of zero.
  std::map<std::pair<int, int>, int> reads;  // per cylinder and head

 private:
  platform::FlatDiskImage image_;
};

class DataDiskReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { paths_ = LocationPaths(root_); }

  DiskReadOutcome read(platform::Diskette& diskette, std::string_view field = "A ") {
    return read_data_disk(diskette, field, paths_, hooks_);
  }
  // Unwraps the result without a check, so call it only where TEMP.$$$ must exist.
  std::vector<std::uint8_t> transfer_file() const {
    return read_whole_file(paths_.transfer_file()).value();
  }
  // Looks for the work file beside the target as well as TEMP.$$$ itself, because a failed read
  // has to clean up both names.
  bool no_files_left() const {
    return !fs::exists(paths_.transfer_file()) &&
           !fs::exists(platform::work_path_beside(paths_.transfer_file()));
  }
  void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) const {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read straight away.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // Has to stay ahead of root_, which is initialized from it. The directory is new for each test,
  // so no TEMP.$$$ carries over from another one.
  testkit::TempDirectory temp_{"disk"};
  fs::path root_ = temp_.path();
  LocationPaths paths_{fs::path()};
  DiskReadHooks hooks_;
};

// Reads the same disk as a flat image and as ImageDisk files of 9 and 18 sectors, and expects the
// serial route's bytes each time. TEMP.$$$ is not removed between the cases, so the second and
// third reads also replace an existing file.
TEST_F(DataDiskReaderTest, BothLayoutsGiveTheTransferFileOfTheSerialRoute) {
  const Fixture f = build_fixture("demo.json");
  ASSERT_FALSE(f.flat.empty());
  // demo.json fills four data cylinders, the last one partly.
  ASSERT_EQ(f.flat[170], 4);
  struct Case {
    const char* name;
    bool imd;
    int sectors;
  };
  for (const Case& c : {Case{"flat", false, 18}, Case{"imd9", true, 9}, Case{"imd18", true, 18}}) {
    SCOPED_TRACE(c.name);
    // Each image gets the ending .img, so the file name does not tell which kind it is.
    const fs::path image = root_ / (std::string(c.name) + ".img");
    if (c.imd) {
      auto imd = qvrsim::build_imd_image(f.flat, c.sectors, "01/01/96", "00:00:00", "test");
      ASSERT_TRUE(imd.ok());
      write_file(image, *imd);
    } else {
      write_file(image, f.flat);
    }
    // The four entries are drives A to D; only A has an image.
    platform::ImageDiskette drives({image, {}, {}, {}});
    const DiskReadOutcome out = read(drives);
    ASSERT_TRUE(out.ok()) << (out.alerts.empty() ? "" : out.alerts[0].text);
    EXPECT_TRUE(out.transfer_file_written);
    EXPECT_EQ(out.format.sectors_per_track, c.sectors);
    EXPECT_EQ(transfer_file(), f.transfer);
    EXPECT_FALSE(fs::exists(platform::work_path_beside(paths_.transfer_file())));
  }

  // The events are those of the transfer-file route.
  const ConversionOutcome from_disk = convert_transfer_image(transfer_file(), {});
  const ConversionOutcome from_transfer = convert_transfer_image(f.transfer, {});
  ASSERT_TRUE(from_disk.ok()) << from_disk.message;
  ASSERT_TRUE(from_transfer.ok());
  // Date and time stand side by side without a separator, 8 characters each.
  EXPECT_EQ(from_disk.location.date_time, f.scenario.transfer_date + f.scenario.transfer_time);
  // Keeps the comparisons below from passing on two empty indexes.
  EXPECT_GT(from_disk.location.index.records.size(), 20u);
  EXPECT_EQ(from_disk.location.index.records, from_transfer.location.index.records);
  EXPECT_EQ(from_disk.location.graph, from_transfer.location.graph);

  // The location creation that follows a read takes TEMP.$$$ from where the reader left it.
  LocationDatabase database(paths_);
  const CreateOutcome created = database.create("Disk site");
  ASSERT_EQ(created.result, CreateResult::created);
  // The new location goes on numbering from the events just read, so its last number equals their
  // count.
  EXPECT_EQ(created.active.last_event_number, from_disk.location.event_count);
  EXPECT_EQ(read_whole_file(paths_.graph_file(created.active.site_id)).value(),
            from_disk.location.graph);
}

TEST_F(DataDiskReaderTest, ProgressWindowLines) {
  const Fixture f = build_fixture("power_monitor.json", [](qvrsim::ScenarioDisk& disk) {
    // Day 0 is 01/01/86: the ten years to the end of 1995 have 3652 days, and January and February
    // 1996 add 31 + 29, which makes 3712.
    disk.save_day = 3712;                 // 03/01/96
    // 44450 whole seconds are 12 hours (43200), 20 minutes (1200) and 50 seconds. The 67
    // hundredths are dropped, not rounded up, in the window and in the file.
    disk.save_time_hundredths = 4445067;  // 12:20:50.67
  });
  std::vector<ProgressLine> lines;
  hooks_.show = [&](const ProgressLine& line) { lines.push_back(line); };
  MemoryDiskette disk(f.flat);
  ASSERT_TRUE(read(disk, "A").ok());  // the field is shown as 2 characters
  const std::vector<ProgressLine> expected = {
      {1, 0, "Reading 433 Data Disk"},  {2, 0, "from drive A :"},
      {3, 0, "Format is 18 sector."},   {4, 2, "Date Saved:   03/01/96"},
      {5, 2, "Time Saved:   12:20:50"}, {9, 0, "Press Esc to abort..."},
      {7, 0, "Track 1 of 1"},
  };
  EXPECT_EQ(lines, expected);
  const auto transfer = transfer_file();
  const ByteView header(transfer);
  // Two versions of 4 digits, then the date and the time of the save, 8 characters each.
  EXPECT_EQ(header.text(65, 24), "E300E30003/01/9612:20:50");
}

TEST_F(DataDiskReaderTest, HeaderChecks) {
  struct Case {
    std::array<std::uint8_t, 4> version;
    std::uint8_t byte71;
    DiskReadFailure failure;
  };
  // In the second row the second version reads "137F", whose second digit is 3, and 0xE0 has its
  // low five bits clear, so the disk passes. 0x10 sets just the highest of those five bits and is
  // refused. "E301" fails because the first version must match in full.
  const Case cases[] = {
      {{0xE3, 0x00, 0xE3, 0x00}, 0x00, DiskReadFailure::none},
      {{0xE3, 0x00, 0x13, 0x7F}, 0xE0, DiskReadFailure::none},  // only the low digit and bits count
      {{0xE3, 0x00, 0xE1, 0x00}, 0x00, DiskReadFailure::version},
      {{0xE3, 0x00, 0xE2, 0x00}, 0x00, DiskReadFailure::version},
      {{0xE3, 0x01, 0xE3, 0x00}, 0x00, DiskReadFailure::version},
      {{0xE2, 0x00, 0xE3, 0x00}, 0x00, DiskReadFailure::version},
      {{0xE3, 0x00, 0xE3, 0x00}, 0x05, DiskReadFailure::invalid_events},
      {{0xE3, 0x00, 0xE3, 0x00}, 0x10, DiskReadFailure::invalid_events},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex_byte(c.version[2]) + " " + hex_byte(c.byte71));
    const Fixture f = build_fixture("power_monitor.json", [&](qvrsim::ScenarioDisk& disk) {
      disk.version_bytes = c.version;
      disk.byte71 = c.byte71;
    });
    MemoryDiskette disk(f.flat);
    const DiskReadOutcome out = read(disk);
    EXPECT_EQ(out.failure, c.failure);
    if (c.failure == DiskReadFailure::none) {
      // The version digits reach the transfer header as they are on the disk, even the unusual
      // "137F".
      EXPECT_EQ(ByteView(transfer_file()).text(65, 8),
                hex_byte(c.version[0]) + hex_byte(c.version[1]) + hex_byte(c.version[2]) +
                    hex_byte(c.version[3]));
      // A file left here would make no_files_left() fail in the refused cases that follow.
      fs::remove(paths_.transfer_file());
      continue;
    }
    ASSERT_EQ(out.alerts.size(), 1u);
    const Alert& alert = out.alerts[0];
    EXPECT_EQ(alert.text, c.failure == DiskReadFailure::version ? "Invalid Disk Version."
                                                                : "Invalid Events in Disk.");
    EXPECT_EQ((std::array{alert.top, alert.bottom, alert.left, alert.right}),
              (std::array{10, 12, 24, 55}));
    EXPECT_TRUE(no_files_left());
    EXPECT_EQ(disk.reads.count({1, 0}), 0u);  // refused before any data cylinder
  }
}

TEST_F(DataDiskReaderTest, UnreadableDisksNameTheDrive) {
  const fs::path garbage = root_ / "garbage.imd";
  write_file(garbage, {'I', 'M', 'D', ' ', '1', 0x1A, 0x05, 0x00});  // a track cut short
  // A: no file behind the mapping; B: a damaged ImageDisk file; C: no drive at all.
  platform::ImageDiskette drives({root_ / "missing.img", garbage, {}, {}});
  struct Case {
    const char* field;
    const char* text;
  };
  // A missing image file, a damaged one and a drive without an image end in the same failure and
  // wording. The field may have one character or two; the message pads it to two.
  for (const Case& c : {Case{"A", "Error reading disk format on drive A :"},
                        Case{"B ", "Error reading disk format on drive B :"},
                        Case{"C", "Error reading disk format on drive C :"}}) {
    const DiskReadOutcome out = read(drives, c.field);
    EXPECT_EQ(out.failure, DiskReadFailure::format);
    ASSERT_EQ(out.alerts.size(), 1u);
    EXPECT_EQ(out.alerts[0].text, c.text);
    EXPECT_EQ((std::array{out.alerts[0].top, out.alerts[0].bottom, out.alerts[0].left,
                          out.alerts[0].right}),
              (std::array{10, 12, 18, 61}));
  }
  EXPECT_TRUE(no_files_left());
}

// Five failures are made good by the sixth try, while six end the read. The limit holds for each
// head and each layout separately.
TEST_F(DataDiskReaderTest, EachHeadGetsSixTries) {
  const Fixture f = build_fixture("demo.json");
  struct Case {
    int cylinder, head, failures;
    DiskReadFailure failure;
  };
  const Case cases[] = {
      {2, 1, 5, DiskReadFailure::none},
      {2, 1, 6, DiskReadFailure::drive},
      {4, 0, 6, DiskReadFailure::drive},  // the last cylinder, after TEMP.$$$ was begun
      {0, 0, 99, DiskReadFailure::format},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cylinder) + "/" + std::to_string(c.head) + " x" +
                 std::to_string(c.failures));
    // A new diskette for each case starts the read counters at zero.
    MemoryDiskette disk(f.flat);
    int failed = 0;
    disk.fault = [&](const platform::SectorRequest& r) {
      // Fails just the chosen head, and only until the wanted number of failures is used up; after
      // that the image answers again.
      if (r.cylinder != c.cylinder || r.head != c.head || failed >= c.failures) return kOk;
      ++failed;
      return platform::drive_status::kDataError;
    };
    const DiskReadOutcome out = read(disk);
    EXPECT_EQ(out.failure, c.failure);
    if (c.failure == DiskReadFailure::none) {
      EXPECT_EQ(transfer_file(), f.transfer);
      fs::remove(paths_.transfer_file());
    } else {
      EXPECT_TRUE(no_files_left());
      ASSERT_EQ(out.alerts.size(), 1u);
      if (c.failure == DiskReadFailure::drive) {
        EXPECT_EQ(out.alerts[0].text, "Error reading drive A :");
        EXPECT_EQ(disk.reads[std::pair(c.cylinder, c.head)], 6);
        // The read stops at the failed cylinder instead of going on to the next.
        EXPECT_EQ(disk.reads.count({c.cylinder + 1, 0}), 0u);
      } else {
        EXPECT_EQ(disk.reads[std::pair(0, 0)], 12);  // six tries in each layout
      }
    }
  }
}

// A hand-made disk: header with n data cylinders, cylinder 1 starting with the end address,
// every data byte a pattern so that cutting shows.
std::vector<std::uint8_t> pattern_disk(int n, std::uint32_t end_address) {
  std::vector<std::uint8_t> flat = qvrsim::disk_header(qvrsim::ScenarioDisk{}, n);
  // Room for cylinders 0 to 9, so there are bytes behind the data cylinders that a read going too
  // far would pick up.
  flat.resize(kCylinderImageBytes * 10);
  for (std::size_t i = kCylinderImageBytes; i < flat.size(); ++i)
    flat[i] = static_cast<std::uint8_t>(i * 7 + 1);
  // Both fields are written after the pattern, which would otherwise overwrite them. The address
  // takes 4 bytes from 1132, so the count follows directly at 1136.
  put_be32(flat, kCylinderImageBytes + 1132, end_address);
  put_be16(flat, kCylinderImageBytes + 1136, 42);
  return flat;
}

// The kept size comes from the number of cylinders and the remainder of the data length, not from
// the length alone. For 9217 bytes on two cylinders the remainder is 1, so one full cylinder and 1
// byte are kept. For 9216 bytes on three cylinders the remainder is 0, so the third is kept whole:
// 27648 bytes.
TEST_F(DataDiskReaderTest, DataLengthDecidesWhatOfTheLastCylinderIsKept) {
  const std::uint32_t base = analyzer::kDataAreaBaseAddress;
  struct Case {
    int n;
    std::uint32_t end_address;
    DiskReadFailure failure;
    std::size_t data_bytes;
  };
  const Case cases[] = {
      {2, base + 2 * 9216, DiskReadFailure::none, 2 * 9216},  // an exact multiple keeps it all
      {2, base + 9216 + 1, DiskReadFailure::none, 9216 + 1},
      {1, base + 1280, DiskReadFailure::none, 1280},
      {3, base + 9216, DiskReadFailure::none, 3 * 9216},  // all of the last (third) cylinder
      {2, base + 2 * 9216 + 1, DiskReadFailure::data_length, 0},  // more than was written
      {2, base - 1, DiskReadFailure::data_length, 0},             // before the data area
  };
  for (const Case& c : cases) {
    // The subtraction is unsigned, so the last case is traced as 4294967295 and not as -1.
    SCOPED_TRACE(c.end_address - base);
    const std::vector<std::uint8_t> flat = pattern_disk(c.n, c.end_address);
    MemoryDiskette disk(flat);
    const DiskReadOutcome out = read(disk);
    EXPECT_EQ(out.failure, c.failure);
    if (c.failure != DiskReadFailure::none) {
      EXPECT_TRUE(no_files_left());
      continue;
    }
    const auto file = transfer_file();
    ASSERT_EQ(file.size(), 256 + c.data_bytes);
    // The 256 bytes skipped are the transfer header. What follows must equal one unbroken piece of
    // the disk from cylinder 1 on, which shows that the cylinders are joined without gaps.
    EXPECT_TRUE(std::equal(file.begin() + 256, file.end(), flat.begin() + 9216));
    fs::remove(paths_.transfer_file());
  }
}

// The read succeeds although there is no file, so a caller has to look at transfer_file_written
// and not just at ok().
TEST_F(DataDiskReaderTest, NoDataCylindersCreatesNothing) {
  std::vector<std::uint8_t> flat = pattern_disk(0, 0);
  MemoryDiskette disk(flat);
  const DiskReadOutcome out = read(disk);
  EXPECT_TRUE(out.ok());
  EXPECT_FALSE(out.transfer_file_written);
  EXPECT_TRUE(out.alerts.empty());
  EXPECT_TRUE(no_files_left());
}

TEST_F(DataDiskReaderTest, FailuresAfterTheFirstCylinderKeepAnEarlierTransferFile) {
  const Fixture f = build_fixture("demo.json");
  const std::vector<std::uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

  // Esc after the second cylinder.
  write_file(paths_.transfer_file(), earlier);
  int polls = 0;
  // Esc is polled once for each cylinder written, so the second poll aborts after cylinder 2 and
  // cylinder 3 stays unread.
  hooks_.escape_pressed = [&] { return ++polls == 2; };
  MemoryDiskette disk(f.flat);
  DiskReadOutcome out = read(disk);
  EXPECT_EQ(out.failure, DiskReadFailure::escape);
  ASSERT_EQ(out.alerts.size(), 1u);
  EXPECT_EQ(out.alerts[0].text, "<ESC> was hit!");
  EXPECT_EQ((std::array{out.alerts[0].top, out.alerts[0].bottom, out.alerts[0].left,
                        out.alerts[0].right}),
            (std::array{10, 12, 26, 53}));
  EXPECT_EQ(disk.reads.count({3, 0}), 0u);
  EXPECT_EQ(transfer_file(), earlier);
  EXPECT_FALSE(fs::exists(platform::work_path_beside(paths_.transfer_file())));

  // Without an earlier file, Esc leaves none.
  fs::remove(paths_.transfer_file());
  // Without the reset the count would go on from 3, never equal 2 again, and the read would run to
  // its end.
  polls = 0;
  EXPECT_EQ(read(disk).failure, DiskReadFailure::escape);
  EXPECT_TRUE(no_files_left());
  hooks_.escape_pressed = {};

  // Not enough room for the location: the space alert, then the work file alert.
  write_file(paths_.transfer_file(), earlier);
  // Too little for this disk, whose data reaches into a fourth cylinder and so exceeds 3 x 9216 =
  // 27648 bytes.
  hooks_.free_space = [](const fs::path&) -> std::optional<std::uintmax_t> { return 10000; };
  out = read(disk);
  EXPECT_EQ(out.failure, DiskReadFailure::work_file);
  // The order counts, because the alerts are shown in turn: the cause first, then its effect.
  ASSERT_EQ(out.alerts.size(), 2u);
  EXPECT_EQ(out.alerts[0].text, "Not Enough Disk Space!");
  EXPECT_EQ((std::array{out.alerts[0].top, out.alerts[0].bottom, out.alerts[0].left,
                        out.alerts[0].right}),
            (std::array{10, 12, 22, 62}));
  EXPECT_EQ(out.alerts[1].text, "Error creating work file!");
  EXPECT_EQ((std::array{out.alerts[1].top, out.alerts[1].bottom, out.alerts[1].left,
                        out.alerts[1].right}),
            (std::array{10, 12, 23, 56}));
  EXPECT_EQ(transfer_file(), earlier);
  EXPECT_FALSE(fs::exists(platform::work_path_beside(paths_.transfer_file())));

  // A successful read replaces it.
  hooks_.free_space = {};
  // The same diskette object serves again after the aborted reads, now with the system's own free
  // space.
  ASSERT_TRUE(read(disk).ok());
  EXPECT_EQ(transfer_file(), f.transfer);
}

}  // namespace
}  // namespace qvr::database
