// The Print button's destination prompt and file name entry on a headless graphics screen,
// the driver calls they make, and the printer setup file.
#include "main/output/print_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "main/output/graphics_test_support.h"
#include "platform/key_codes.h"
#include "testkit/cells.h"
#include "testkit/screen_shot.h"
#include "testkit/temp_directory.h"

namespace qvr::output {
namespace {

namespace fs = std::filesystem;
using testkit::cells_show;

const ui::ColourTable kColour = ui::ColourTable::for_set(ui::ColourSet::Colour);
constexpr std::string_view kName = "Substation 4, feeder B";

// Records each driver request in calls_ instead of carrying it out. Tests queue their keys before
// they call print_screen(), because it waits for input and returns only when the dialogue is over.
class PrintOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_.open_event_screen("Event Display", kName);
    output_.driver_present = true;
    output_.directory = dir_;
    output_.call_driver = [this](const DriverRequest& r) { calls_.push_back(r); };
  }

  void type(std::string_view text) { t_.input->push_text(text); }
  void key(int code) { t_.input->push_key(code); }
  // Binary mode lets the tests compare the exact line ends.
  std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Members are built in the order declared: screen_ needs the console from t_, and dir_ needs
  // temp_.
  testing::TestConsole t_;
  GraphicsScreen screen_{*t_.console, kColour};
  testkit::TempDirectory temp_{"print"};
  fs::path dir_ = temp_.path();
  PrintOutput output_;
  std::vector<DriverRequest> calls_;
};

TEST_F(PrintOutputTest, DestinationKeysMakeTheirDriverCalls) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::vector<DriverRequest> calls;
  };
  // The first key answers the destination prompt and the rest go to the name entry. In "eight
  // characters at most" the 9 finds the field full, which leaves 12345678. In "no path characters"
  // the slashes and the colon are refused, so "a..b" is entered and then cut at its first dot to
  // "a".
  const std::vector<Case> cases = {
      {"Enter prints", {platform::keys::kEnter}, {{0x0600, 1, ""}}},
      {"Space prints", {' '}, {{0x0600, 1, ""}}},
      {"an unlisted key prints", {'x'}, {{0x0600, 1, ""}}},
      {"Esc does nothing", {platform::keys::kEsc}, {}},
      {"B saves black and white",
       {'B', 'P', 'I', 'C', '1', platform::keys::kEnter},
       {{0x0601, 0, "PIC1.PCX"}}},
      {"c saves colour",
       {'c', 'w', 'a', 'v', 'e', platform::keys::kEnter},
       {{0x0601, 2, "wave.PCX"}}},
      {"the part before the dot",
       {'b', 'r', 'e', 'p', 'o', 'r', 't', '.', 't', 'x', platform::keys::kEnter},
       {{0x0601, 0, "report.PCX"}}},
      {"eight characters at most",
       {'C', '1', '2', '3', '4', '5', '6', '7', '8', '9', platform::keys::kEnter},
       {{0x0601, 2, "12345678.PCX"}}},
      {"no path characters",
       {'C', 'a', '.', '.', '/', '\\', ':', 'b', platform::keys::kEnter},
       {{0x0601, 2, "a.PCX"}}},
      {"an empty name saves nothing", {'B', platform::keys::kEnter}, {}},
      {"Esc in the name saves nothing", {'B', 'X', platform::keys::kEsc}, {}},
  };
  for (const Case& c : cases) {
    // The requests of the case before would otherwise be compared again.
    calls_.clear();
    for (int k : c.keys) key(k);
    print_screen(screen_, output_);
    EXPECT_EQ(calls_, c.calls) << c.name;
    // A key left in the queue would answer the prompt of the next case.
    EXPECT_TRUE(t_.input->empty()) << c.name;
    // The location name has 22 characters and 22 blanks follow, so columns 23 to 66 are checked.
    // That is one column past the 43-character texts shown there, so leftovers of the prompt would
    // be noticed.
    EXPECT_TRUE(cells_show(t_.display(), 25, 23, std::string(kName) + std::string(20 + 2, ' '),
                           screen_.colours().status))
        << c.name;
  }
}

// A name with nothing before its dot would be a hidden file (".PCX") that nothing converts.
TEST_F(PrintOutputTest, NameWithoutABaseNameIsRefusedWithAReport) {
  std::vector<bool> report_shown;
  // The report is gone again by the time print_screen() returns, so it has to be looked for from
  // the poll, while the delay is running.
  t_.console->set_driver_poll([&] {
    report_shown.push_back(
        cells_show(t_.display(), 25, 23, std::string(kNoFileNameText), screen_.colours().status));
    return false;
  });
  // "." and ".x" have nothing before the dot, the blanks are trimmed away to nothing, and " .pcx"
  // starts with its dot once it is trimmed.
  for (const char* typed : {".", ".x", "   ", " .pcx"}) {
    calls_.clear();
    report_shown.clear();
    key('C');
    type(typed);
    key(platform::keys::kEnter);
    const double start = t_.clock->seconds();
    print_screen(screen_, output_);
    EXPECT_TRUE(calls_.empty()) << typed;
    // The report's delay is the only time that may pass: the keys are already queued, so the waits
    // for them add nothing.
    EXPECT_NEAR(t_.clock->seconds() - start, kOutputErrorSeconds, 0.01) << typed;
    // One look that saw the report is enough, as the earlier looks still show the prompts.
    EXPECT_TRUE(std::find(report_shown.begin(), report_shown.end(), true) != report_shown.end())
        << typed;
    EXPECT_TRUE(cells_show(t_.display(), 25, 23, std::string(kName), screen_.colours().status))
        << typed;
  }
  EXPECT_EQ(kNoFileNameText.size(), 43u);
  // The opposite case: with a letter before the dot the name is accepted.
  EXPECT_EQ(pcx_file_name(" x.y "), "x.PCX");
}

TEST_F(PrintOutputTest, PromptAndNameEntryOnRowTwentyFive) {
  // The driver's poll runs at every key look: it takes the pictures.
  std::vector<platform::DisplayAdapter::Planes> looks;
  t_.console->set_driver_poll([&] {
    looks.push_back(t_.display().planes());
    return false;
  });
  key('B');
  type("AB");
  key(platform::keys::kEnter);
  print_screen(screen_, output_);
  // The first picture is taken at the destination prompt and the last in the name entry, so fewer
  // than two could not show both.
  ASSERT_GE(looks.size(), 2u);

  // The planes go into an adapter of their own, since the live display has moved on to the
  // restored status line.
  platform::DisplayAdapter prompt;
  prompt.set_mode(platform::VideoMode::Graphics);
  prompt.restore_planes(looks.front());
  const int status = screen_.colours().status;
  const int highlight = screen_.colours().highlight;
  // The columns are running sums of the piece lengths: 3 + 16 = 19, + 5 = 24, + 12 = 36, + 1 = 37,
  // + 17 = 54, + 1 = 55. A change to one piece moves those after it.
  EXPECT_TRUE(cells_show(prompt, 25, 3, " Destination : [", status));
  EXPECT_TRUE(cells_show(prompt, 25, 19, "ENTER", highlight));
  EXPECT_TRUE(cells_show(prompt, 25, 24, "]=Printer, [", status));
  EXPECT_TRUE(cells_show(prompt, 25, 36, "B", highlight));
  EXPECT_TRUE(cells_show(prompt, 25, 37, "]=B/W PCX file, [", status));
  EXPECT_TRUE(cells_show(prompt, 25, 54, "C", highlight));
  EXPECT_TRUE(cells_show(prompt, 25, 55, "]=Color PCX file       ", status));
  testkit::save_shot(prompt, "print_output_prompt.png");

  platform::DisplayAdapter entry;
  entry.set_mode(platform::VideoMode::Graphics);
  entry.restore_planes(looks.back());
  // The destination prompt began at column 3, so blanks here prove that the row was cleared before
  // the name was asked for. The bars at 20 and 68 must have been drawn again.
  EXPECT_TRUE(cells_show(entry, 25, 1, std::string(19, ' '), screen_.colours().text));
  EXPECT_TRUE(cells_show(entry, 25, 20, "\xB3", status));
  EXPECT_TRUE(cells_show(entry, 25, 23, "Enter file name:", screen_.colours().prompt));
  EXPECT_TRUE(cells_show(entry, 25, 68, "\xB3", status));
  testkit::save_shot(entry, "print_output_file_name.png");
  EXPECT_EQ(calls_, (std::vector<DriverRequest>{{0x0601, 0, "AB.PCX"}}));
}

TEST_F(PrintOutputTest, WithoutTheDriverThePromptRunsButNothingIsCalledOrWritten) {
  // The callback stays set, so it is the flag alone that must hold the requests back.
  output_.driver_present = false;
  key(platform::keys::kEnter);
  print_screen(screen_, output_);
  key('C');
  type("A");
  key(platform::keys::kEnter);
  print_screen(screen_, output_);
  EXPECT_TRUE(t_.input->empty());
  // Written by hand so that both setup functions have something to act on. Loading would make a
  // request and saving would change the text, and the checks below rule out both.
  std::ofstream(dir_ / "433QVR.PRN", std::ios::binary) << "EPSON.PDF\r\n";
  load_printer_setup(output_);
  save_printer_setup(output_, "HPLJ.PDF");
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(read(dir_ / "433QVR.PRN"), "EPSON.PDF\r\n");
}

TEST_F(PrintOutputTest, PrinterSetupFileIsWrittenAndLoaded) {
  load_printer_setup(output_);  // no file: nothing to load
  EXPECT_TRUE(calls_.empty());

  save_printer_setup(output_, "HPLJ.PDF");
  EXPECT_EQ(read(dir_ / "433QVR.PRN"), "HPLJ.PDF\r\n");
  save_printer_setup(output_, "EPSON.PDF");
  EXPECT_EQ(read(dir_ / "433QVR.PRN"), "EPSON.PDF\r\n");
  load_printer_setup(output_);
  // Each save makes one request of its own, and the load after them adds the third from the file.
  EXPECT_EQ(calls_,
            (std::vector<DriverRequest>{
                {0x0700, 0, "HPLJ.PDF"}, {0x0700, 0, "EPSON.PDF"}, {0x0700, 0, "EPSON.PDF"}}));
  // The whole first line goes to the driver, as it stands.
  calls_.clear();
  // Here the line ends in "\n" alone, and the comma does not end the text as it does for
  // active_pdf_name().
  std::ofstream(dir_ / "433QVR.PRN", std::ios::binary | std::ios::trunc)
      << "EPSON.PDF, second field\nOTHER\n";
  load_printer_setup(output_);
  EXPECT_EQ(calls_, (std::vector<DriverRequest>{{0x0700, 0, "EPSON.PDF, second field"}}));
}

TEST_F(PrintOutputTest, ErrorReportShowsForTwoSeconds) {
  const double start = t_.clock->seconds();
  show_output_error(screen_, kDiskErrorText);
  EXPECT_NEAR(t_.clock->seconds() - start, 2.0, 0.01);
  // Equal widths let one report fully cover another text in the same place.
  EXPECT_EQ(kDeviceErrorText.size(), 43u);
  EXPECT_EQ(kDiskErrorText.size(), 43u);
  EXPECT_TRUE(cells_show(t_.display(), 25, 23, std::string(kName), screen_.colours().status));
}

}  // namespace
}  // namespace qvr::output
