// Printer Setup: the list of printer description files by their printer names, the active
// one marked and preselected, and the choice handed on.
#include "main/output/printer_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "main/ui/context.h"
#include "main/ui/ui_test_support.h"
#include "platform/display_adapter.h"
#include "platform/key_codes.h"
#include "platform/png_writer.h"
#include "testkit/screen_shot.h"
#include "testkit/temp_directory.h"

namespace qvr::output {
namespace {

namespace fs = std::filesystem;

// Runs the dialogs on scripted keys. Asking for help copies the screen into shots_, which lets a
// test see a dialog that is closed by the time the call returns.
class PrinterSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_.on_beep = [this] { ++beeps_; };
    ui_.on_help = [this] { shots_.push_back(adapter_.text()); };
  }
  // Binary mode writes the line ends as given, since "\r\n" is part of what is tested.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  bool shows(const platform::TextBuffer& screen, std::string_view text) const {
    return screen.dump().find(text) != std::string::npos;
  }
  // Runs the item with F1 pressed first, so the screen is taken while it is shown.
  std::vector<std::string> run(std::initializer_list<int> keys) {
    input_.key(platform::keys::kF1);
    input_.keys(keys);
    // Stands in for save_printer_setup(): names are only collected, so 433QVR.PRN stays as the
    // test wrote it.
    std::vector<std::string> saved;
    run_printer_setup(ui_, dir_, [&](std::string_view name) { saved.emplace_back(name); });
    return saved;
  }

  // ui_ refers to adapter_ and input_, so both must be declared before it.
  testkit::TempDirectory temp_{"prnsetup"};
  fs::path dir_ = temp_.path();
  platform::DisplayAdapter adapter_;
  ui::testing::ScriptedInput input_;
  ui::Context ui_{adapter_.text(), input_};
  int beeps_ = 0;
  std::vector<platform::TextBuffer> shots_;
};

TEST_F(PrinterSetupTest, DescriptionsFromTheFiles) {
  struct Case {
    const char* name;
    std::string text;
    std::string description;
  };
  std::string late;
  for (int i = 0; i < 100; ++i) late += "INIT=27\r\n";
  // The cases cover a plain line, a lower-case keyword with a comma, a later line with leading
  // blanks, a keyword without "=", a description too far down and an empty file.
  const Case cases[] = {
      {"EPSON.PDF", "DESCRIPTION=Epson FX\r\n", "Epson FX"},
      {"HPLJ.PDF", "description=LaserJet, 150 dpi\r\n", "LaserJet"},
      {"THIRD.PDF", "// a comment\r\nINIT=27\r\n   DESCRIPTION=Third line\r\n", "Third line"},
      {"NOEQ.PDF", "DESCRIPTION\r\n", "DESCRIPTION"},
      {"LATE.PDF", late + "DESCRIPTION=Too late\r\n", "Description not found in LATE.PDF"},
      {"NONE.PDF", "", "Description not found in NONE.PDF"},
  };
  for (const Case& c : cases) {
    write(c.name, c.text);
    EXPECT_EQ(pdf_description(dir_ / c.name), c.description) << c.name;
  }
}

TEST_F(PrinterSetupTest, ListEntriesAndTheActiveMark) {
  const std::vector<std::string> files{"EPSON.PDF", "HPLJ.PDF"};
  const std::vector<std::string> descriptions{"Epson FX", "LaserJet"};
  // An empty active name matches no file, so the plain title stays and the first entry is
  // preselected.
  const PrinterSetupList none = printer_setup_list(files, descriptions, "");
  EXPECT_EQ(none.title, "Printer Type");
  EXPECT_EQ(none.entries, (std::vector<std::string>{"  1.Epson FX", "  2.LaserJet"}));
  EXPECT_EQ(none.preselected, 1);
  const PrinterSetupList active = printer_setup_list(files, descriptions, "HPLJ.PDF");
  EXPECT_EQ(active.title, "Printer Setup, No 2 is active");
  // The mark replaces the leading blank, so both numbers stay in the same column.
  EXPECT_EQ(active.entries, (std::vector<std::string>{"  1.Epson FX", "\x10 2.LaserJet \x11"}));
  EXPECT_EQ(active.preselected, 2);
  // The name must match exactly.
  EXPECT_EQ(printer_setup_list(files, descriptions, "hplj.pdf").title, "Printer Type");
}

TEST_F(PrinterSetupTest, FilesAndTheActiveName) {
  write("HPLJ.PDF", "");
  write("EPSON.PDF", "");
  write("lower.pdf", "");
  write("TOOLONGNAME.PDF", "");
  write("NOTES.TXT", "");
  write("A.PDF.BAK", "");
  // The name fits the pattern, but a directory is not a regular file and must be left out.
  fs::create_directory(dir_ / "DIR.PDF");
  EXPECT_EQ(find_pdf_files(dir_), (std::vector<std::string>{"EPSON.PDF", "HPLJ.PDF", "lower.pdf"}));
  EXPECT_EQ(active_pdf_name(dir_), "");
  // Leading blanks, text after a comma and a second line must all be ignored.
  write("433QVR.PRN", "  HPLJ.PDF, anything\r\nEPSON.PDF\r\n");
  EXPECT_EQ(active_pdf_name(dir_), "HPLJ.PDF");
  // A directory that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(find_pdf_files(dir_ / "missing").empty());
}

TEST_F(PrinterSetupTest, NoFilesGiveTheAlert) {
  // The queue holds F1 for the picture and then a blank to close the alert.
  EXPECT_TRUE(run({' '}).empty());
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_TRUE(shows(shots_[0], "PDF-files not found."));
  EXPECT_EQ(beeps_, 1);
}

TEST_F(PrinterSetupTest, ListShowsTheActiveFileAndHandsOnTheChoice) {
  write("EPSON.PDF", "DESCRIPTION=Epson FX\r\n");
  write("HPLJ.PDF", "description=LaserJet, 150 dpi\r\n");
  write("433QVR.PRN", "HPLJ.PDF\r\n");
  // Enter alone takes the preselected entry, so getting HPLJ.PDF back proves that the active file,
  // number 2, was preselected.
  EXPECT_EQ(run({platform::keys::kEnter}), std::vector<std::string>{"HPLJ.PDF"});
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_TRUE(shows(shots_[0], "Printer Setup, No 2 is active"));
  EXPECT_TRUE(shows(shots_[0], "  1.Epson FX"));
  EXPECT_TRUE(shows(shots_[0], "\x10 2.LaserJet \x11"));
  platform::DisplayAdapter shot;
  // The copied text is put into a fresh adapter because save_shot() takes an adapter.
  shot.text() = shots_[0];
  testkit::save_shot(shot, "printer_setup_list.png");

  // The setup file still names HPLJ.PDF, so the list opens on entry 2 again and Up moves to entry
  // 1.
  EXPECT_EQ(run({platform::keys::kUp, platform::keys::kEnter}),
            std::vector<std::string>{"EPSON.PDF"});
  // Leaving with Esc must not call save at all.
  EXPECT_TRUE(run({platform::keys::kEsc}).empty());
}

}  // namespace
}  // namespace qvr::output
