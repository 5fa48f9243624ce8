// End-to-end: the built 433qvr starts the built 433main in a program directory, headless, on
// a virtual clock, driven by an input script whose "dump" commands save the text screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "main/app/program_run_test_support.h"
#include "main/app/program_wiring.h"
#include "main/shell/shell_test_support.h"
#include "testkit/temp_directory.h"

namespace {

namespace fs = std::filesystem;

using qvr::app::test::Finished;
using qvr::app::test::kBin;
using qvr::app::test::read_text;
using qvr::app::test::run_program;

// Each test gets a fresh temporary directory that serves as the program directory: the scripts'
// dumps and the programs' data files land there and are read back once the child process has
// exited.
class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(QVR_BINARY_DIR) / "433QVR.HLP", directory_ / "433QVR.HLP");
  }

  // Runs program with its arguments in the program directory (or dir), with the script.
  Finished run(const fs::path& program, const std::vector<std::string>& arguments,
               const std::string& script, fs::path dir = {}) {
    // An empty dir stands for the fixture's own directory; import_demo_location passes another one
    // when the shell under test keeps its own.
    return run_program(dir.empty() ? directory_ : dir, program, arguments, script);
  }

  // Returns void because ASSERT_EQ needs it. A failed assertion leaves only this helper, so the
  // calling test still goes on to its next step.
  void import_demo_location(const fs::path& dir);
  // A dump that was never written reads as an empty string, so the text checks on it fail instead
  // of throwing.
  std::string dump(const char* name) const { return read_text(directory_ / name); }
  // Line r (1-based) of a dumped screen.
  static std::string line(const std::string& screen, int r) {
    std::size_t start = 0;
    // Each pass moves start just past one newline, so row 25 takes 24 passes. A screen with too
    // few rows leaves start at npos, which gives an empty string.
    for (int i = 1; i < r && start != std::string::npos; ++i) {
      start = screen.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    // On a last row without a newline, find gives npos and the huge length is cut by substr to
    // what remains.
    return screen.substr(start, screen.find('\n', start) - start);
  }

  // Must stay declared before directory_, whose initializer calls temp_.path().
  qvr::testkit::TempDirectory temp_{"e2e"};
  fs::path directory_ = temp_.path();
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(ProgramRun, LauncherStartsMainWhichShowsItsMenuStatusLineAndHelp) {
  const Finished done = run(kBin / "433qvr", {},
                            "wait 1.2\n"
                            "dump start.txt\n"
                            "Alt-L\n"
                            "dump locations.txt\n"
                            "Esc\n"
                            "F1\n"
                            "dump help.txt\n"
                            "Esc\n"
                            "Alt-X\n"
                            "type \"y\"\n");

  EXPECT_EQ(done.exit_code, 0);
  EXPECT_TRUE(has(done.output, "433QVR Support Drivers V1.2 loaded, starting main application ..."))
      << done.output;
  const std::string start = dump("start.txt");
  EXPECT_TRUE(has(line(start, 1), "Locations")) << start;
  EXPECT_TRUE(has(line(start, 1), "Help = F1"));
  EXPECT_TRUE(has(line(start, 25), "Tue 06 Dec 1994"));
  EXPECT_TRUE(has(line(start, 25), "No Active Location"));
  // run_program starts the virtual clock at 12:00:00 and the script waits 1.2 seconds before the
  // dump, so one whole second shows.
  EXPECT_TRUE(has(line(start, 25), "12:00:01")) << "the clock ticked";
  EXPECT_TRUE(has(dump("locations.txt"), "Select Active Location"));
  EXPECT_TRUE(has(dump("help.txt"), "HELP"));
  EXPECT_TRUE(has(dump("help.txt"), "Resume"));
  // SetUp copies only the help file, so the run itself must have written this one; file_size
  // throws if it is missing.
  EXPECT_EQ(fs::file_size(directory_ / "433QVR.CNF"), 422u);
}

TEST_F(ProgramRun, MainStartedDirectlyOnlyTellsToRunTheLauncher) {
  const Finished done = run(kBin / "433main", {"/B"}, "");

  // The whole output is compared, so one extra line from the program fails the test.
  EXPECT_EQ(done.output, "Please run 433QVR.EXE instead !\n");
  EXPECT_FALSE(fs::exists(directory_ / "433QVR.CNF"));
}

TEST_F(ProgramRun, LauncherArgumentReachesMain) {
  const Finished done = run(kBin / "433qvr", {"/F:50"}, "");

  EXPECT_EQ(done.exit_code, 0);
  // The argument 50 is stored in the help file as tenths, 500, padded on the left to four
  // characters at offset 508.
  EXPECT_EQ(read_text(directory_ / "433QVR.HLP").substr(508, 4), " 500");
}

TEST_F(ProgramRun, HelpFileMarkWithBit7SetIsAcceptedAnyOtherEndsTheProgram) {
  for (const auto& [mark, accepted] : {std::pair{"\xC5\xB3\xB0", true}, std::pair{"E31", false}}) {
    // Opening for both input and output keeps the file's contents, so only its first three bytes
    // change. The stream is closed before the run so that the program reads the new mark.
    std::fstream help(directory_ / "433QVR.HLP", std::ios::binary | std::ios::in | std::ios::out);
    help.write(mark, 3);
    help.close();

    const Finished done = run(kBin / "433qvr", {}, "dump screen.txt\nSpace\ndump after.txt\n");

    EXPECT_EQ(done.exit_code, 0);
    const std::string screen = dump("screen.txt");
    EXPECT_EQ(has(line(screen, 1), "Locations"), accepted) << screen;
    EXPECT_EQ(has(line(screen, 12), "File 433QVR.HLP damaged/missing."), !accepted) << screen;
    // After the alert the program has ended: the script's later dump never runs.
    EXPECT_EQ(fs::exists(directory_ / "after.txt"), accepted);
    // Both passes share one directory: an after.txt left by the accepted mark would make the check
    // for the rejected one fail. Removing a file that does not exist is no error.
    fs::remove(directory_ / "after.txt");
  }
}

// A location imported into dir the way ./run makes the demo one.
void ProgramRun::import_demo_location(const fs::path& dir) {
  const fs::path transfer = dir / "DEMO.TRN";
  ASSERT_EQ(
      run(kBin / "qvrsim",
          {QVR_SOURCE_DIR "/tools/qvrsim/scenarios/demo.json", "--transfer", transfer.string()}, "",
          dir)
          .exit_code,
      0);
  // The bare file name works because run_program changes into dir before starting the tool.
  ASSERT_EQ(run(kBin / "qvrtool", {"import", "DEMO.TRN", "Demo feeder"}, "", dir).exit_code, 0);
}

TEST_F(ProgramRun, SelectingALocationPutsItsNameOnTheStatusLine) {
  import_demo_location(directory_);

  const Finished done = run(kBin / "433qvr", {}, R"(Alt-L
type "s"
Enter
dump selected.txt
Alt-X
type "y"
)");

  EXPECT_EQ(done.exit_code, 0) << done.output;
  EXPECT_TRUE(has(line(dump("selected.txt"), 25), "Demo feeder")) << dump("selected.txt");
}

TEST_F(ProgramRun, ViewByNumberOpensTheEventDisplayAndLeavingItGivesBackTheMenu) {
  namespace keys = qvr::platform::keys;
  // This shell runs inside the test process, unlike the fixture's child processes, so the script's
  // callbacks can look at the console between keys.
  qvr::shell::testing::ProgramRun program("wired_events");
  import_demo_location(program.directory);
  // Has to come before program.run, as it fills the hooks that put the event display and the
  // location screens behind the menu.
  qvr::app::wire_subsystems(program.environment);
  bool graphics_shown = false;
  std::string menu_row;
  std::string status_row;
  // These calls only queue the steps. The callbacks write to the locals above by reference while
  // program.run works through the script.
  program.script.key(keys::alt_letter('L'))
      .text("s")
      .key(keys::kEnter)
      .key(keys::alt_letter('E'))
      .text("n7")
      .key(keys::kEnter)
      .then([&] {
        // Sampled while the display is open, since the later "x" leaves it.
        graphics_shown = program.console->display().mode() == qvr::platform::VideoMode::Graphics;
      })
      .text("x")
      .idle(1.0)
      .then([&] {
        menu_row = program.row(1);
        status_row = program.row(25);
      });

  program.run("/PDLOAD");

  EXPECT_TRUE(graphics_shown);
  EXPECT_TRUE(has(menu_row, "Locations")) << menu_row;
  EXPECT_TRUE(has(status_row, "Demo feeder")) << status_row;
}

}  // namespace

namespace {

// Print an event display to a PBM file on LPT1, then leave at once or after a pause: the
// picture under way is finished either way, and nothing is left behind.
TEST_F(ProgramRun, ExitWhilePrintingSendsTheWholePicture) {
  import_demo_location(directory_);
  fs::copy_file(QVR_SOURCE_DIR "/launcher/pdf/PBM.PDF", directory_ / "PBM.PDF");
  std::ofstream(directory_ / "433QVR.PRN") << "PBM.PDF\r\n";
  std::ofstream(directory_ / "PLATFORM.INI") << "LPT1=file:PRINT.PBM\n";
  const std::string print =
      "Alt-L\ntype \"s\"\nEnter\nAlt-E\ntype \"n7\"\nEnter\ntype \"p\"\nEnter\n";
  const std::string leave = "type \"x\"\nAlt-X\ntype \"y\"\n";

  std::vector<std::string> pictures;
  // With no pause the exit itself must finish the picture; with 60 seconds of waiting the
  // background polling can send it first.
  for (const std::string& pause : {std::string(), std::string("wait 60\n")}) {
    // Keeps the second pass from reading the first pass's picture.
    fs::remove(directory_ / "PRINT.PBM");
    const Finished done = run(kBin / "433qvr", {}, print + pause + leave);
    EXPECT_EQ(done.exit_code, 0) << done.output;
    // Added even after a failed check, so both entries exist below; a missing file gives an empty
    // string.
    pictures.push_back(read_text(directory_ / "PRINT.PBM"));
    EXPECT_FALSE(fs::exists(directory_ / "~TMP0.PCX")) << (pause.empty() ? "at once" : "later");
  }
  // The header takes 3 + 8 = 11 bytes, and 640 pixels at one bit each make 80 bytes a row, so 337
  // rows give 26960 bytes and the file 26971.
  EXPECT_EQ(pictures[0].size(), 11u + 80u * 337u);
  EXPECT_EQ(pictures[0], pictures[1]);
  EXPECT_TRUE(pictures[0].starts_with("P4\n640 337\n"));
}

}  // namespace
