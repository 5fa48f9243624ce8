// ascii43x run as a program on a pseudo-terminal: keys typed as a terminal sends them, the
// screen read back from the ANSI output.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "ascii/test_console.h"
#include "ascii/test_scenarios.h"
#include "testkit/temp_directory.h"

namespace qvr::ascii {
namespace {

namespace fs = std::filesystem;
using test::PtyProgram;

const fs::path kProgram = fs::path(QVR_BINARY_DIR) / "bin" / "ascii43x";

// The fixture gives each test a temporary directory of its own, which the program gets as its
// current directory. Files written there beforehand are found under their bare names, and nothing
// carries over to the next test.
class Ascii43xTest : public ::testing::Test {
 protected:
  Ascii43xTest() : image_(test::build_area(test::kTenEvents)) {}

  // Starts the program; the title is passed with a key.
  std::unique_ptr<PtyProgram> start(const std::vector<std::string>& arguments,
                                    const std::map<std::string, std::string>& environment = {}) {
    auto program = std::make_unique<PtyProgram>(kProgram, arguments, dir(), environment);
    // start() returns a value and gtest's ASSERT_ macros work only in void functions, so a missing
    // title is recorded as a failure and the helper still goes on to type the key.
    EXPECT_TRUE(program->wait_for("PRESS ANY KEY TO CONTINUE  >"));
    program->type("x");
    return program;
  }
  // Transfer-file mode up to the event number prompt, with the default destination.
  std::unique_ptr<PtyProgram> start_transfer_file() {
    // The mixed case also exercises the case folding in source_mode_of().
    auto program = start({"/QvR"});
    EXPECT_TRUE(program->wait_for(" Enter filename:"));
    program->type("TEMP.$$$\r");
    default_destination(*program);
    return program;
  }
  // Three Enter keys: an empty path, an empty file name, then the confirmation. The prompt offers
  // OUT.ASC, but the destination shown afterwards is spelled out.asc, the name the tests look for.
  void default_destination(PtyProgram& program) {
    EXPECT_TRUE(program.wait_for("Default Path:  " + dir().string()));
    program.type("\r");
    EXPECT_TRUE(program.wait_for("Default Filename: OUT.ASC"));
    program.type("\r");
    EXPECT_TRUE(program.wait_for("ASCII output destination: " + (dir() / "out.asc").string()));
    program.type("\r");
  }
  fs::path dir() const { return temp_.path(); }

  testkit::TempDirectory temp_{"a"};  // short: paths shown on the screens fit a row
  qvrsim::DataAreaImage image_;
};

TEST_F(Ascii43xTest, TransferFileModeAllEvents) {
  // The file has to exist before its name is typed: the file name screen tries to open it at once
  // and asks again if that fails.
  test::write_file(dir() / "TEMP.$$$", test::transfer_file(image_.bytes));
  auto program = start_transfer_file();
  ASSERT_TRUE(program->wait_for("Enter event # to convert, <CR> for all :"));
  // The %4u field pads 10 to four places, so two of the blanks before the number belong to the
  // field.
  EXPECT_EQ(program->screen.row(7), "                                10 EVENTS ON DISK");
  program->type("\r");
  ASSERT_TRUE(program->wait_for("<Y>es, <N>o to quit:"));
  EXPECT_TRUE(program->screen.contains("          END OF JOB:FILE " + (dir() / "out.asc").string() +
                                       " CREATED"));
  program->type("n");
  EXPECT_EQ(program->exit_code(), 0);
  EXPECT_EQ(test::read_file(dir() / "out.asc"), test::expected_ascii(image_));
}

TEST_F(Ascii43xTest, DisketteModeReadsTheEighteenSectorDumpThatTheSettingsNameDriveA) {
  test::write_file(dir() / "disk.imd", test::imd_disk(test::flat_disk(image_.bytes), 18));
  const std::string settings = "A:=disk.imd\n";
  // main() loads the settings once at start-up, so PLATFORM.INI must be in place before start().
  test::write_file(dir() / "PLATFORM.INI",
                   std::vector<std::uint8_t>(settings.begin(), settings.end()));
  auto program = start({});
  ASSERT_TRUE(program->wait_for("INSERT 431A/432/433 EVENT DISKETTE INTO SOURCE DRIVE"));
  EXPECT_EQ(program->screen.row(3), "                     CHOOSE SOURCE DRIVE:   *DRIVE A");
  program->type("\r");
  default_destination(*program);
  ASSERT_TRUE(program->wait_for("Enter event # to convert"));
  EXPECT_EQ(program->screen.row(6), "                         DISK FORMAT IS:  18 SECTOR");
  program->type("\r");
  ASSERT_TRUE(program->wait_for("<Y>es, <N>o to quit:"));
  // The image file is gone while the question is still on the screen, because end_screen() runs
  // end_steps() before it asks.
  EXPECT_FALSE(fs::exists(dir() / "ev__temp"));
  program->type("n");
  EXPECT_EQ(program->exit_code(), 0);
  EXPECT_EQ(test::read_file(dir() / "out.asc"), test::expected_ascii(image_));
}

TEST_F(Ascii43xTest, EscOnTheDriveScreenCreatesNoFile) {
  auto program = start({});
  ASSERT_TRUE(program->wait_for("< Press <ESC>   to Exit        >"));
  program->type("\x1b");
  ASSERT_TRUE(program->wait_for("END OF JOB:FILE WAS NOT CREATED"));
  EXPECT_TRUE(program->screen.contains("Would you like to convert another Event diskette?"));
  program->type("n");
  EXPECT_EQ(program->exit_code(), 0);
}

TEST_F(Ascii43xTest, EscAtTheOverwriteQuestionLeavesTheFile) {
  test::write_file(dir() / "TEMP.$$$", test::transfer_file(image_.bytes));
  test::write_file(dir() / "out.asc", {'o', 'l', 'd'});
  auto program = start_transfer_file();
  ASSERT_TRUE(program->wait_for("Selected file exists, overwrite? <Y>es, <N>o, <ESC> to quit:"));
  program->type("\x1b");
  // Esc ends in quiet_end() with kUserQuit. The destination is opened in convert(), which this
  // path does not reach, so the old bytes stay.
  EXPECT_EQ(program->exit_code(), 9);
  EXPECT_EQ(test::read_file(dir() / "out.asc"), "old");
}

TEST_F(Ascii43xTest, EventFiveOfTenThenAnEmptyAnswer) {
  test::write_file(dir() / "TEMP.$$$", test::transfer_file(image_.bytes));
  auto program = start_transfer_file();
  ASSERT_TRUE(program->wait_for("Enter event # to convert"));
  program->type("5\r");
  // Event 5 is not the last of 10, so the program asks for a higher number. The empty answer then
  // counts as a normal end, with the end question and exit code 0.
  ASSERT_TRUE(program->wait_for("Enter next event # to convert, <CR> to quit :"));
  EXPECT_EQ(program->screen.row(7), "                       PROCESSING EVENT:   5 OF 10");
  program->type("\r");
  ASSERT_TRUE(program->wait_for("<Y>es, <N>o to quit:"));
  program->type("n");
  EXPECT_EQ(program->exit_code(), 0);
  // Events 1 to 4 pass through skip_event() without output, and the conversion stops before 6 to
  // 10.
  EXPECT_EQ(test::read_file(dir() / "out.asc"), test::expected_ascii(image_, {5}));
}

TEST_F(Ascii43xTest, ACorruptedLinkEndsWithExitEight) {
  // The damage is applied in place, so it goes into a copy and image_ stays as built.
  qvrsim::DataAreaImage damaged = image_;
  qvrsim::Damage damage;
  damage.bad_link_record = 3;
  ASSERT_TRUE(qvrsim::apply_damage(damaged, damage).ok());
  test::write_file(dir() / "TEMP.$$$", test::transfer_file(damaged.bytes));
  auto program = start_transfer_file();
  ASSERT_TRUE(program->wait_for("Enter event # to convert"));
  program->type("\r");
  ASSERT_TRUE(program->wait_for("Press any key to Continue..."));
  // Row 15 is where error_end() puts its message. It must be read before the key is typed, since
  // end_steps() clears the screen right after.
  EXPECT_EQ(program->screen.row(15),
            "*** Error: TRANSFERRED DATA CORRUPTED, UNABLE TO COMPLETE CONVERSION");
  program->type("k");
  EXPECT_EQ(program->exit_code(), 8);
}

}  // namespace
}  // namespace qvr::ascii
