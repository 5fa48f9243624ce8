#include "launcher/resident_driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/temp_directory.h"

namespace qvr::launcher {
namespace {

namespace fs = std::filesystem;

// Records what the background printer hands over and echoes each run's bytes to the printer,
// so the output path (buffering, a busy printer) is exercised as the real bands will be.
class EchoBandPrinter final : public BandPrinter {
 public:
  void start_picture(PrinterOutput& out) override {
    events.push_back("start");
    out.send(0x1B);
  }
  void add_run(std::uint8_t byte, int count, PrinterOutput& out) override {
    events.push_back(std::to_string(byte) + "x" + std::to_string(count));
    for (int i = 0; i < count; ++i) out.send(byte);
  }
  void finish_picture(PrinterOutput& out) override {
    events.push_back("finish");
    out.send(0x0C);
  }
  void abandon_picture(PrinterOutput& out) override {
    events.push_back("abandon");
    out.send(0x0C);
  }
  std::vector<std::string> events;
};

class DriverTest : public ::testing::Test {
 protected:
  std::uint16_t call(std::uint16_t ax, std::string_view name = {}) {
    std::vector<std::uint8_t> text = zero_terminated(name);
    Registers registers{ax, 0, 0, 0, text};
    return driver_.call(registers);
  }
  std::uint16_t transfer(std::uint16_t ax, std::uint32_t position, std::uint16_t count,
                         std::span<std::uint8_t> buffer) {
    Registers registers{ax, static_cast<std::uint16_t>(position & 0xFFFF), count,
                        static_cast<std::uint16_t>(position >> 16), buffer};
    return driver_.call(registers);
  }
  // A picture file: 128 header bytes (never printed) and the data.
  std::string picture(const std::string& name, const std::vector<std::uint8_t>& data) {
    const std::string path = (dir_ / name).string();
    std::vector<std::uint8_t> bytes(kPictureDataStart + data.size(), 0xAA);
    std::copy(data.begin(), data.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(kPictureDataStart));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return path;
  }
  // Polls until nothing is left to do; fails the test if that never happens.
  void print_everything() {
    for (int i = 0; i < 10000 && driver_.background_printer().state() != PrintState::Idle; ++i) {
      call(kPoll);
    }
    ASSERT_EQ(driver_.background_printer().state(), PrintState::Idle);
  }

  testkit::TempDirectory temp_{"drv"};  // short: the driver takes names of 80 characters
  fs::path dir_ = temp_.path();
  platform::RecordingPrinterPort port_;
  EchoBandPrinter bands_;
  ResidentDriver driver_{port_, bands_};
};

TEST_F(DriverTest, DispatchAnswersEveryCodeOnAFreshDriver) {
  struct Case {
    std::uint16_t ax;
    std::uint16_t expected;
  };
  const Case cases[] = {
      {0x0100, 0x0100}, {0x01FF, 0x01FF},  // clear queue: AX unchanged
      {0x0200, 0},      {0x0300, 0},      {0x0455, 0},
      {0x0500, 0},      {0x0600, 2},                    // no screen to take a picture of
      {0x0601, 0x0601}, {0x0612, 0x0612},               // BL = 34h: no such picture, nothing done
      {0x0700, 1},                                      // no description file "ZZZZ"
      {0x2100, 1},      {0x2200, 1},      {0x2300, 1},  // no client file open
      {0xFF00, 0xFF00},                                 // poll with nothing to do
      {0xFF01, 0x00FF}, {0xFFFF, 0x00FF}, {0x0800, 0x00FF},
      {0x1F00, 0x00FF}, {0x2400, 0x00FF}, {0xFE00, 0x00FF},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> data(4, 0x5A);
    Registers registers{c.ax, 0x1234, 4, 0x0000, data};
    EXPECT_EQ(driver_.call(registers), c.expected) << std::hex << c.ax;
    EXPECT_EQ(registers.ax, c.expected);
    EXPECT_EQ(registers.bx, 0x1234);
    EXPECT_EQ(registers.cx, 4);
    EXPECT_EQ(registers.dx, 0);
    EXPECT_EQ(data, std::vector<std::uint8_t>(4, 0x5A));
  }
  EXPECT_TRUE(port_.bytes().empty());
  EXPECT_TRUE(bands_.events.empty());
}

TEST_F(DriverTest, QueueHoldsNineFilesAndClears) {
  for (int i = 0; i < 9; ++i) EXPECT_EQ(call(0x0000, "F" + std::to_string(i)), 0);
  EXPECT_EQ(call(0x0000, "F9"), 1);
  EXPECT_EQ(call(0x0500), 9);
  EXPECT_EQ(call(0x0200), 1);
  EXPECT_EQ(call(0x0100), 0x0100);
  EXPECT_EQ(call(0x0500), 0);
  EXPECT_EQ(call(0x0300), 0);
  EXPECT_EQ(call(0x0000, ""), 1);  // no name, nothing to print
}

TEST_F(DriverTest, FileNamesEndAtTheZeroByteOrAfterEightyCharacters) {
  std::vector<std::uint8_t> named = {'A', '.', 'P', 'C', 'X', 0, 'J', 'U', 'N', 'K'};
  Registers registers{0x0000, 0, 0, 0, named};
  ASSERT_EQ(driver_.call(registers), 0);
  std::vector<std::uint8_t> long_name(100, 'N');  // no zero byte at all
  registers.es_di = long_name;
  ASSERT_EQ(driver_.call(registers), 0);
  const auto& queue = driver_.background_printer().queue();
  EXPECT_EQ(queue[0], "A.PCX");
  EXPECT_EQ(queue[1], std::string(80, 'N'));
}

TEST_F(DriverTest, PrintsRunsAcrossBlockBoundariesAndDeletesThePicture) {
  // Data byte 5; a run of 3 x 7; then filler so that a count byte (C4h: 4 copies) is the
  // last byte of the first 80-byte block and its data byte 9 the first of the next; C0h is
  // itself a data byte; the file ends with a run of 63 x FFh.
  std::vector<std::uint8_t> data = {0x05, 0xC3, 0x07};
  while (data.size() < kInputBlockBytes - 1) data.push_back(0x01);
  data.insert(data.end(), {0xC4, 0x09, 0xC0, 0xFF, 0xFF});
  const std::string path = picture("~TMP0.PCX", data);
  ASSERT_EQ(call(0x0000, path), 0);
  print_everything();

  std::vector<std::string> expected = {"start", "5x1", "7x3"};
  for (std::size_t i = 3; i < kInputBlockBytes - 1; ++i) expected.push_back("1x1");
  expected.insert(expected.end(), {"9x4", "192x1", "255x63", "finish"});
  EXPECT_EQ(bands_.events, expected);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(port_.bytes().front(), 0x1B);
  EXPECT_EQ(port_.bytes().back(), 0x0C);
  EXPECT_EQ(port_.bytes().size(), 1u + 1 + 3 + (kInputBlockBytes - 4) + 4 + 1 + 63 + 1);
}

TEST_F(DriverTest, BusyPrinterKeepsBytesWaitingAndStatusTwoWinsOverOne) {
  const std::string first = picture("~TMP0.PCX", {0xC5, 0x41});
  const std::string second = picture("~TMP1.PCX", {0x42});
  ASSERT_EQ(call(0x0000, first), 0);
  ASSERT_EQ(call(0x0000, second), 0);
  port_.set_ready(false);
  for (int i = 0; i < 50; ++i) call(kPoll);
  EXPECT_EQ(call(0x0200), 2);  // queue not empty too, but waiting output is reported
  EXPECT_TRUE(port_.bytes().empty());
  // The first poll started the job and decoded one run; later polls only retry the output,
  // so what waits does not grow.
  EXPECT_EQ(driver_.background_printer().waiting_output_bytes(), 6u);

  // A printer that takes a few bytes at a time loses none of them.
  port_.set_ready(true);
  for (int i = 0; i < 10000 && driver_.background_printer().state() != PrintState::Idle; ++i) {
    port_.accept_at_most(2);
    call(kPoll);
  }
  port_.accept_at_most(-1);
  print_everything();
  EXPECT_EQ(port_.bytes(), (std::vector<std::uint8_t>{0x1B, 0x41, 0x41, 0x41, 0x41, 0x41, 0x0C,
                                                      0x1B, 0x42, 0x0C}));
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(call(0x0400), 0);
}

TEST_F(DriverTest, MissingTinyAndDamagedPicturesDoNotStallTheQueue) {
  const std::string tiny = (dir_ / "TINY.PCX").string();
  std::ofstream(tiny) << "short";                                  // not even a header
  const std::string truncated = picture("CUT.PCX", {0x41, 0xC9});  // count without data
  const std::string good = picture("GOOD.PCX", {0x42});
  ASSERT_EQ(call(0x0000, (dir_ / "GONE.PCX").string()), 0);
  ASSERT_EQ(call(0x0000, tiny), 0);
  ASSERT_EQ(call(0x0000, truncated), 0);
  ASSERT_EQ(call(0x0000, good), 0);
  print_everything();
  EXPECT_EQ(bands_.events, (std::vector<std::string>{"start", "finish", "start", "65x1", "finish",
                                                     "start", "66x1", "finish"}));
  EXPECT_FALSE(fs::exists(tiny));
  EXPECT_FALSE(fs::exists(good));
}

TEST_F(DriverTest, ClearingTheQueueStopsTheJobAndKeepsItsFile) {
  std::vector<std::uint8_t> data(200, 0x11);
  const std::string path = picture("~TMP0.PCX", data);
  ASSERT_EQ(call(0x0000, path), 0);
  for (int i = 0; i < 5; ++i) call(kPoll);
  call(0x0100);
  const std::size_t events = bands_.events.size();
  for (int i = 0; i < 20; ++i) call(kPoll);
  EXPECT_EQ(bands_.events.size(), events);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(call(0x0200), 0);
}

TEST_F(DriverTest, ClientFileRoundTripAtBytePositions) {
  const std::string path = (dir_ / "CACHE.DAT").string();
  ASSERT_EQ(call(0x2000, path), 0);
  ASSERT_TRUE(fs::exists(path));
  std::vector<std::uint8_t> record = {'r', 'e', 'c', 0, 0xFF};
  EXPECT_EQ(transfer(0x2200, 42, 5, record), 0);
  EXPECT_EQ(transfer(0x2200, 0x00012345, 3, record), 0);  // DX = 1, BX = 2345h
  EXPECT_EQ(fs::file_size(path), 0x12345u + 3);
  EXPECT_EQ(call(0x2100), 0);

  // Opening an existing file keeps what it holds.
  ASSERT_EQ(call(0x2000, path), 0);
  std::vector<std::uint8_t> back(8, 0x77);
  EXPECT_EQ(transfer(0x2300, 42, 5, back), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.begin() + 5), record);
  EXPECT_EQ(back[5], 0x77);  // beyond CX: untouched
  EXPECT_EQ(transfer(0x2300, 0x00012345, 3, back), 0);
  EXPECT_EQ(back[2], 'c');

  // Reading across or past the end gives zeros for the missing bytes.
  std::vector<std::uint8_t> tail(6, 0x77);
  EXPECT_EQ(transfer(0x2300, 0x00012345 + 1, 6, tail), 0);
  EXPECT_EQ(tail, (std::vector<std::uint8_t>{'e', 'c', 0, 0, 0, 0}));
  EXPECT_EQ(transfer(0x2300, 0x00100000, 6, tail), 0);
  EXPECT_EQ(tail, std::vector<std::uint8_t>(6, 0));
  EXPECT_EQ(call(0x2100), 0);
  EXPECT_EQ(call(0x2100), 1);  // nothing open any more
}

TEST_F(DriverTest, ClientFileRefusesBadRequests) {
  ASSERT_EQ(call(0x2000, (dir_ / "CACHE.DAT").string()), 0);
  std::vector<std::uint8_t> small(4, 0);
  struct Case {
    const char* what;
    std::uint16_t ax;
    std::uint32_t position;
    std::uint16_t count;
  };
  const Case cases[] = {
      {"write more than the buffer", 0x2200, 0, 5},
      {"read more than the buffer", 0x2300, 0, 0xFFFF},
      {"write at a negative position", 0x2200, 0x80000000, 1},
      {"read at a negative position", 0x2300, 0xFFFFFFFF, 1},
      {"write past 2^31 - 1", 0x2200, 0x7FFFFFFF, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(transfer(c.ax, c.position, c.count, small), 1) << c.what;
  }
  EXPECT_EQ(fs::file_size(dir_ / "CACHE.DAT"), 0u);
  EXPECT_EQ(call(0x2100), 0);
  EXPECT_EQ(transfer(0x2200, 0, 4, small), 1);  // closed
  EXPECT_EQ(transfer(0x2300, 0, 4, small), 1);
  EXPECT_EQ(call(0x2000, ""), 1);
  EXPECT_EQ(call(0x2000, (dir_ / "no" / "such" / "dir" / "X.DAT").string()), 1);
}

// The screen services work in the current directory, as the driver names its pictures
// there: each test runs in a directory of its own, with a small picture on the screen.
class ScreenServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_);
    screen_.set_mode(platform::VideoMode::Graphics);
    for (int x = 0; x < 640; ++x) screen_.write_pixel(x, x % 337, 1 + x % 15);
    screen_.write_row(100, 0, 639, 12);
    driver_.set_screen(&screen_);
  }
  void TearDown() override { fs::current_path(previous_); }
  std::uint16_t call(std::uint16_t ax, std::string_view name = {}, std::uint16_t bx = 0) {
    std::vector<std::uint8_t> text = zero_terminated(name);
    Registers registers{ax, bx, 0, 0, text};
    return driver_.call(registers);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
  }
  std::vector<std::uint8_t> read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
  }
  int polls_until_idle() {
    int polls = 0;
    while (driver_.background_printer().state() != PrintState::Idle && polls < 1000000) {
      call(kPoll);
      ++polls;
    }
    return polls;
  }
  // What a raster printer with BANDBEGIN B and BANDEND E gets for the screen.
  std::vector<std::uint8_t> raster_bytes(std::uint8_t begin, std::uint8_t end) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < 337; ++y) {
      out.push_back(begin);
      for (int i = 0; i < 80; ++i) {
        std::uint8_t b = 0;
        for (int p = 0; p < 4; ++p) b |= screen_.plane_line(p, y)[static_cast<std::size_t>(i)];
        out.push_back(b);
      }
      out.push_back(end);
    }
    return out;
  }

  testkit::TempDirectory temp_{"scr"};
  fs::path dir_ = temp_.path();
  fs::path previous_;
  platform::DisplayAdapter screen_;
  platform::RecordingPrinterPort port_;
  ResidentDriver driver_{port_};
};

TEST_F(ScreenServicesTest, TwoPrintedScreensArePrintedByPollsAndDeleted) {
  write("RASTER.PDF",
        "DESCRIPTION=Raster\nINIT=27,'E'\nBANDBEGIN='B'\nBANDEND='E'\nPICTUREEND=12\n");
  ASSERT_EQ(call(0x0700, "RASTER.PDF"), 0);
  EXPECT_EQ(call(0x0600, {}, 1), 0);
  EXPECT_TRUE(fs::exists("~TMP0.PCX"));
  EXPECT_EQ(call(0x0600, {}, 1), 0);
  EXPECT_TRUE(fs::exists("~TMP1.PCX"));
  EXPECT_EQ(driver_.background_printer().queue(),
            (std::deque<std::string>{"~TMP0.PCX", "~TMP1.PCX"}));
  EXPECT_EQ(call(0x0200), 1);
  EXPECT_TRUE(port_.bytes().empty());  // nothing happens between polls

  // Printing advances one bounded step a poll: many polls, none of them doing it all.
  call(kPoll);
  EXPECT_EQ(port_.bytes(), (std::vector<std::uint8_t>{27, 'E'}));
  const int polls = polls_until_idle();
  EXPECT_GT(polls, 2 * 337);
  EXPECT_FALSE(fs::exists("~TMP0.PCX"));
  EXPECT_FALSE(fs::exists("~TMP1.PCX"));

  std::vector<std::uint8_t> one{27, 'E'};
  const std::vector<std::uint8_t> lines = raster_bytes('B', 'E');
  one.insert(one.end(), lines.begin(), lines.end());
  one.push_back(12);
  std::vector<std::uint8_t> both = one;
  both.insert(both.end(), one.begin(), one.end());
  EXPECT_EQ(port_.bytes(), both);
}

TEST_F(ScreenServicesTest, FullQueueStillWritesTheNinthPictureAndNamesAreNeverReused) {
  for (int i = 0; i < 9; ++i) ASSERT_EQ(call(0x0000, "Q" + std::to_string(i)), 0);
  EXPECT_EQ(call(0x0600), 1);
  EXPECT_TRUE(fs::exists("~TMP9.PCX"));
  EXPECT_EQ(call(0x0500), 9);
  call(0x0100);

  // ~TMP0 prints and is gone; ~TMP1 still waits. The next picture, with one file queued,
  // would be ~TMP1 by the queue length: it takes ~TMP2 so the waiting one is not lost.
  ASSERT_EQ(call(0x0600), 0);
  ASSERT_EQ(call(0x0600), 0);
  const std::vector<std::uint8_t> waiting = read("~TMP1.PCX");
  for (int i = 0; i < 100000 && call(0x0500) == 2; ++i) call(kPoll);
  ASSERT_EQ(call(0x0500), 1);
  screen_.clear_graphics(4);
  ASSERT_EQ(call(0x0600), 0);
  EXPECT_EQ(driver_.background_printer().queue(),
            (std::deque<std::string>{"~TMP1.PCX", "~TMP2.PCX"}));
  EXPECT_EQ(read("~TMP1.PCX"), waiting);
}

TEST_F(ScreenServicesTest, SavedPicturesByModeAndTheirFailures) {
  struct Case {
    std::uint16_t bx;
    PcxMode mode;
  };
  for (const Case& c : {Case{0x0000, PcxMode::BlackAndWhite}, Case{0x0001, PcxMode::FourPlanes},
                        Case{0xFF02, PcxMode::WhiteBackground}}) {
    EXPECT_EQ(call(0x0601, "SAVED.PCX", c.bx), 0x0601) << c.bx;
    EXPECT_EQ(read("SAVED.PCX"), encode_screen_pcx(screen_, c.mode)) << c.bx;
  }
  fs::remove("SAVED.PCX");
  EXPECT_EQ(call(0x0601, "SAVED.PCX", 3), 0x0601);  // no such picture
  EXPECT_FALSE(fs::exists("SAVED.PCX"));
  EXPECT_EQ(call(0x0601, "NO/SUCH/DIR.PCX", 0), 2);
  EXPECT_EQ(call(0x0601, "", 0), 2);
  EXPECT_EQ(call(0x0500), 0);  // saving queues nothing

  fs::create_directory("~TMP0.PCX");  // the print picture cannot be written
  EXPECT_EQ(call(0x0600), 2);
  EXPECT_EQ(call(0x0500), 0);
  driver_.set_screen(nullptr);
  EXPECT_EQ(call(0x0601, "SAVED.PCX", 1), 2);
}

TEST_F(ScreenServicesTest, LoadingADescriptionReplacesTheOldOne) {
  write("A.PDF", "DESCRIPTION=A\nBANDHEIGHT=8\nINIT=1");
  ASSERT_EQ(call(0x0700, "A.PDF"), 0);
  EXPECT_EQ(driver_.printer_description().description, "A");
  EXPECT_EQ(driver_.printer_description().band_height, 8);
  EXPECT_EQ(call(0x0700, "MISSING.PDF"), 1);
  EXPECT_EQ(driver_.printer_description(), PrinterDescription{});
}

TEST(DriverInstallation, CallsReachTheDriverOnlyWhileInstalled) {
  platform::RecordingPrinterPort port;
  remove_driver();
  Registers registers{0x0500, 0, 0, 0, {}};
  EXPECT_EQ(call_installed_driver(registers), 0x0500);  // no driver: AX stays as it was
  EXPECT_EQ(installed_driver(), nullptr);
  ResidentDriver& driver = install_driver(std::make_unique<ResidentDriver>(port));
  EXPECT_EQ(installed_driver(), &driver);
  EXPECT_EQ(call_installed_driver(registers), 0);
  // Reinstalling replaces the driver; this one owns its port.
  install_driver(
      std::make_unique<ResidentDriver>(std::make_unique<platform::RecordingPrinterPort>()));
  std::vector<std::uint8_t> name = zero_terminated("X.PCX");
  Registers queue{0x0000, 0, 0, 0, name};
  EXPECT_EQ(call_installed_driver(queue), 0);
  EXPECT_EQ(call_installed_driver(registers), 1);
  remove_driver();
  EXPECT_EQ(installed_driver(), nullptr);
}

}  // namespace
}  // namespace qvr::launcher
