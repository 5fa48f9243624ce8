// Printed pictures as print jobs: each picture ends its job once the printer has its last
// byte, a spooler command runs once a picture, the program's end finishes (or gives up) the
// picture under way, and the files a user saves or prints reach today's tools (PBM, PNG).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/resident_driver.h"
#include "platform/child_process.h"
#include "testkit/temp_directory.h"

namespace qvr::launcher {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Runs a standard tool, its output (standard output and error) as text.
std::string tool_output(const std::string& program, const std::vector<std::string>& arguments,
                        const fs::path& output_file) {
  platform::ChildOptions options;
  options.output = platform::ChildOutput::File;
  options.output_file = output_file;
  const Result<int> ran = platform::run_child({program, arguments}, options);
  EXPECT_TRUE(ran.ok() && *ran == 0) << program << (ran.ok() ? "" : ": " + ran.error());
  return text_of(read_file(output_file));
}

constexpr const char* kRaster =
    "DESCRIPTION=Raster\nINIT=27,'E'\nBANDBEGIN='B'\nBANDEND='E'\nPICTUREEND=12\n";

// The driver's screen services work in the current directory: each test runs in a
// directory of its own with a small picture on the screen.
class PrintJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_);
    screen_.set_mode(platform::VideoMode::Graphics);
    for (int x = 0; x < 640; ++x) screen_.write_pixel(x, x % 337, 1 + x % 15);
    screen_.write_row(100, 0, 639, 12);
  }
  void TearDown() override { fs::current_path(previous_); }

  static std::uint16_t call(ResidentDriver& driver, std::uint16_t ax, std::string_view name = {},
                            std::uint16_t bx = 0) {
    std::vector<std::uint8_t> text = zero_terminated(name);
    Registers registers{ax, bx, 0, 0, text};
    return driver.call(registers);
  }
  // Polls until the printer has everything, waiting for it (a real command) when it is busy.
  static void print_everything(ResidentDriver& driver) {
    for (int i = 0; i < 1'000'000 && driver.background_printer().state() != PrintState::Idle; ++i) {
      if (driver.background_printer().state() == PrintState::OutputWaiting)
        driver.background_printer().wait_for_printer(1.0);
      call(driver, kPoll);
    }
    ASSERT_EQ(driver.background_printer().state(), PrintState::Idle);
  }
  // What the raster description above prints for the screen as it is now.
  Bytes raster_picture() const {
    Bytes out{27, 'E'};
    for (int y = 0; y < 337; ++y) {
      out.push_back('B');
      for (std::size_t i = 0; i < 80; ++i) {
        std::uint8_t b = 0;
        for (int p = 0; p < 4; ++p) b |= screen_.plane_line(p, y)[i];
        out.push_back(b);
      }
      out.push_back('E');
    }
    out.push_back(12);
    return out;
  }

  testkit::TempDirectory temp_{"jobs"};
  fs::path dir_ = temp_.path();
  fs::path previous_;
  platform::DisplayAdapter screen_;
};

TEST_F(PrintJobsTest, EachPictureEndsItsJobOnceThePrinterHasItsLastByte) {
  platform::RecordingPrinterPort port;
  ResidentDriver driver(port);
  driver.set_screen(&screen_);
  std::ofstream("RASTER.PDF") << kRaster;
  ASSERT_EQ(call(driver, 0x0700, "RASTER.PDF"), 0);
  const std::size_t picture = raster_picture().size();
  ASSERT_EQ(call(driver, 0x0600), 0);
  ASSERT_EQ(call(driver, 0x0600), 0);

  // A printer that stops taking bytes near the end of the first picture: no job end yet.
  port.accept_at_most(static_cast<long>(picture) - 1);
  for (int i = 0; i < 100000 && port.bytes().size() < picture - 1; ++i) call(driver, kPoll);
  for (int i = 0; i < 100; ++i) call(driver, kPoll);
  EXPECT_TRUE(driver.background_printer().picture_under_way());
  EXPECT_TRUE(port.job_ends().empty());

  port.accept_at_most(-1);
  print_everything(driver);
  EXPECT_EQ(port.job_ends(), (std::vector<std::size_t>{picture, 2 * picture}));
  EXPECT_FALSE(driver.background_printer().picture_under_way());
}

TEST_F(PrintJobsTest, AtTheEndThePictureUnderWayFinishesOrGivesUpAndQueuedOnesStay) {
  std::ofstream("RASTER.PDF") << kRaster;
  const Bytes whole = raster_picture();
  for (const bool give_up : {false, true}) {
    SCOPED_TRACE(give_up ? "given up" : "finished");
    platform::RecordingPrinterPort port;
    ResidentDriver driver(port);
    driver.set_screen(&screen_);
    ASSERT_EQ(call(driver, 0x0700, "RASTER.PDF"), 0);
    ASSERT_EQ(call(driver, 0x0600), 0);
    ASSERT_EQ(call(driver, 0x0600), 0);
    for (int i = 0; i < 300; ++i) call(driver, kPoll);
    BackgroundPrinter& printer = driver.background_printer();
    ASSERT_TRUE(printer.picture_under_way());
    ASSERT_LT(port.bytes().size(), whole.size() / 2);

    printer.hold_queue();
    if (give_up) printer.abandon_picture();
    for (int i = 0; i < 100000 && printer.picture_under_way(); ++i) call(driver, kPoll);
    ASSERT_FALSE(printer.picture_under_way());

    const Bytes& sent = port.bytes();
    if (give_up) {
      // Whole raster lines, then the end of the picture.
      ASSERT_GE(sent.size(), 3u);
      EXPECT_EQ((sent.size() - 3) % 82, 0u);
      EXPECT_EQ(sent.back(), 12);
      EXPECT_TRUE(std::equal(sent.begin(), sent.end() - 1, whole.begin()));
    } else {
      EXPECT_EQ(sent, whole);
    }
    EXPECT_EQ(port.job_ends(), std::vector<std::size_t>{sent.size()});
    EXPECT_FALSE(fs::exists("~TMP0.PCX"));
    // The queued picture has not started and stays on disk.
    for (int i = 0; i < 100; ++i) call(driver, kPoll);
    EXPECT_EQ(port.bytes().size(), sent.size());
    EXPECT_EQ(printer.queue(), std::deque<std::string>{"~TMP1.PCX"});
    EXPECT_TRUE(fs::exists("~TMP1.PCX"));
    fs::remove("~TMP1.PCX");
  }
}

TEST_F(PrintJobsTest, PrinterCommandRunsOncePerPictureWithExactlyThatPicturesBytes) {
  // Each run of the spooler keeps its input in the next free file job0, job1, ...
  std::ofstream("spool") << "#!/bin/sh\ni=0\nwhile [ -e \"job$i\" ]; do i=$((i+1)); done\n"
                            "cat > \"job$i\"\n";
  fs::permissions("spool", fs::perms::owner_all);
  std::ofstream("RASTER.PDF") << kRaster;
  platform::CommandPrinterPort port({dir_ / "spool", {}});
  ResidentDriver driver(port);
  driver.set_screen(&screen_);
  ASSERT_EQ(call(driver, 0x0700, "RASTER.PDF"), 0);

  const Bytes first = raster_picture();
  ASSERT_EQ(call(driver, 0x0600), 0);
  screen_.clear_graphics(0);
  screen_.write_row(5, 0, 639, 15);
  const Bytes second = raster_picture();
  ASSERT_NE(first, second);
  ASSERT_EQ(call(driver, 0x0600), 0);
  print_everything(driver);
  EXPECT_TRUE(port.finish());

  EXPECT_EQ(port.jobs_started(), 2);
  EXPECT_EQ(read_file("job0"), first);
  EXPECT_EQ(read_file("job1"), second);
  EXPECT_FALSE(fs::exists("job2"));
}

TEST_F(PrintJobsTest, PbmDescriptionWritesAPictureStandardReadersOpen) {
  platform::DevicePrinterPort port("PRINT.PBM", platform::DevicePrinterPort::Kind::File);
  ResidentDriver driver(port);
  driver.set_screen(&screen_);
  ASSERT_EQ(call(driver, 0x0700, QVR_SOURCE_DIR "/launcher/pdf/PBM.PDF"), 0);
  ASSERT_EQ(call(driver, 0x0600), 0);
  print_everything(driver);

  EXPECT_EQ(tool_output("/usr/bin/pnmfile", {"PRINT.PBM"}, "pnmfile.txt"),
            "PRINT.PBM:\tPBM raw, 640 by 337\n");
  const Bytes pbm = read_file("PRINT.PBM");
  ASSERT_EQ(pbm.size(), 11u + 80u * 337u);
  // Drawn dots are black (1): the red line 100 across, the dots of the diagonal.
  EXPECT_EQ(pbm[11 + 100 * 80], 0xFF);
  EXPECT_EQ(pbm[11 + 200 * 80 + 25], 0x80);  // x = 200 lies on line 200
  EXPECT_EQ(pbm[11 + 200 * 80 + 30], 0x00);
}

TEST_F(PrintJobsTest, SavedPictureGetsTheSamePictureAsPngPrintPicturesNone) {
  platform::RecordingPrinterPort port;
  ResidentDriver driver(port);
  driver.set_screen(&screen_);
  for (const auto& [bx, mode] :
       {std::pair{0, PcxMode::BlackAndWhite}, std::pair{2, PcxMode::WhiteBackground}}) {
    ASSERT_EQ(call(driver, 0x0601, "saved.PCX", static_cast<std::uint16_t>(bx)), 0x0601);
    ASSERT_TRUE(fs::exists("saved.PNG"));
    // Decoded by a standard reader, the PNG holds the picture's colours.
    tool_output("/usr/bin/pngtopam", {"saved.PNG"}, "saved.ppm");
    const Bytes ppm = read_file("saved.ppm");
    const std::string header = "P6\n640 337\n255\n";
    ASSERT_EQ(text_of(Bytes(ppm.begin(), ppm.begin() + static_cast<long>(header.size()))), header);
    const std::vector<std::uint32_t> pixels = picture_pixels(screen_, mode);
    int wrong = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const std::size_t at = header.size() + 3 * i;
      const std::uint32_t rgb = static_cast<std::uint32_t>(ppm[at]) << 16 |
                                static_cast<std::uint32_t>(ppm[at + 1]) << 8 | ppm[at + 2];
      wrong += rgb != pixels[i];
    }
    EXPECT_EQ(wrong, 0) << bx;
    fs::remove("saved.PNG");
  }
  ASSERT_EQ(call(driver, 0x0600), 0);
  EXPECT_TRUE(fs::exists("~TMP0.PCX"));
  EXPECT_FALSE(fs::exists("~TMP0.PNG"));
}

}  // namespace
}  // namespace qvr::launcher
