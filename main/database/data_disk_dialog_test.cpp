// The Read 433 Data Disk dialog on a scripted keyboard: the letter check, the progress window,
// the alerts of a failed read and Esc during the read.
#include "main/database/data_disk_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "main/database/data_disk_reader.h"
#include "main/ui/ui_test_support.h"
#include "platform/display_adapter.h"
#include "platform/headless_presenter.h"
#include "testkit/cells.h"
#include "testkit/screen_shot.h"
#include "testkit/temp_directory.h"
#include "tools/qvrsim/disk_image.h"
#include "tools/qvrsim/image_builder.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::database {
namespace {

namespace fs = std::filesystem;
namespace keys = platform::keys;

// Passes reads on and lets the test look at the screen while a chosen cylinder is read.
class WatchedDiskette final : public platform::Diskette {
 public:
  // Keeps a reference, so the wrapped diskette must outlive this object.
  explicit WatchedDiskette(platform::Diskette& inner) : inner_(inner) {}
  int read_sectors(int drive, const platform::SectorRequest& request,
                   std::span<std::uint8_t> out) override {
    ++reads;
    // Runs before the inner read, so the screen is seen as it stands while the sectors are still
    // awaited. It runs once per request: at least twice for a cylinder, once per head, and again
    // for each retry.
    if (on_read) on_read(request);
    return inner_.read_sectors(drive, request, out);
  }
  std::function<void(const platform::SectorRequest&)> on_read;
  int reads = 0;

 private:
  platform::Diskette& inner_;
};

class DataDiskDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_.on_beep = [this] { ++beeps_; };
    // F1 in a script serves as a camera: the help hook copies the screen into seen_, so a test
    // places F1 where it wants the picture.
    ui_.on_help = [this] { seen_ = adapter_.text(); };
  }

  // demo.json as a flat data disk image (four data cylinders).
  fs::path demo_image() {
    std::ifstream in(std::string(QVR_SOURCE_DIR) + "/tools/qvrsim/scenarios/demo.json");
    std::stringstream text;
    text << in.rdbuf();
    auto scenario = qvrsim::parse_scenario(text.str());
    EXPECT_TRUE(scenario.ok());
    auto area = qvrsim::build_data_area(*scenario);
    EXPECT_TRUE(area.ok());
    auto flat = qvrsim::build_flat_image(area->bytes, area->bytes.size(), scenario->disk);
    EXPECT_TRUE(flat.ok());
    const fs::path path = root_ / "demo.img";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(flat->data()),
               static_cast<std::streamsize>(flat->size()));
    return path;
  }

  // Members are built in declaration order: temp_ must come before root_, which asks it for the
  // path, and adapter_ and input_ before ui_, which is constructed from them.
  testkit::TempDirectory temp_{"diskdlg"};
  fs::path root_ = temp_.path();
  platform::DisplayAdapter adapter_;
  ui::testing::ScriptedInput input_;
  ui::Context ui_{adapter_.text(), input_};
  int beeps_ = 0;
  std::optional<platform::TextBuffer> seen_;
};

TEST(DataDiskLetterCheck, FirstCharacterAfterBlanksInEitherCase) {
  struct Case {
    const char* typed;
    const char* field;
    std::optional<int> drive;
  };
  // Both results are checked, since a refused letter still yields its upper-case text: "E" keeps
  // field "E" with no drive, while blanks alone leave an empty field.
  const Case cases[] = {
      {"a", "A", 0},
      {"B", "B", 1},
      {" c", "C", 2},
      {"d ", "D ", 3},
      {"E", "E", std::nullopt},
      {"", "", std::nullopt},
      {"  ", "", std::nullopt},
      {"1", "1", std::nullopt},
  };
  for (const Case& c : cases) {
    const DriveFieldCheck check = check_drive_field(c.typed);
    EXPECT_EQ(check.field, c.field) << '"' << c.typed << '"';
    EXPECT_EQ(check.drive, c.drive) << '"' << c.typed << '"';
  }
}

TEST_F(DataDiskDialogTest, RefusedLetterThenAReadWithItsProgressWindow) {
  // The image sits in the second place, drive number 1, so the read succeeds only if the typed b
  // is really turned into drive B.
  platform::ImageDiskette drives({fs::path(), demo_image(), fs::path(), fs::path()});
  WatchedDiskette disk(drives);
  const LocationPaths paths(root_);
  std::optional<platform::TextBuffer> progress;
  disk.on_read = [&](const platform::SectorRequest& r) {
    // Layout probing touches cylinder 0 alone, so the first request for cylinder 3 comes from the
    // copy loop, just after the track line was drawn. The test on progress keeps a repeated read
    // from replacing the picture.
    if (r.cylinder == 3 && r.head == 0 && !progress) {
      progress = adapter_.text();
      testkit::save_shot(adapter_, "data_disk_progress.png");
    }
  };
  // The e is refused with a beep and the field goes back to A; F1 then records that state before b
  // and Enter start the read.
  input_.text("e");
  input_.keys({keys::kEnter, keys::kF1});
  input_.text("b");
  input_.key(keys::kEnter);
  input_.idle(60);  // no key is waiting while the disk is read
  // Compared with the screen after the call, this shows that both the dialog and the progress
  // window restored what they covered.
  const platform::TextBuffer before = adapter_.text();
  std::string drive_field = "A";

  EXPECT_TRUE(run_read_data_disk(ui_, disk, paths, drive_field));
  EXPECT_EQ(drive_field, "B");
  EXPECT_EQ(beeps_, 1);  // the refused E
  EXPECT_TRUE(fs::exists(paths.transfer_file()));
  EXPECT_EQ(adapter_.text().dump(), before.dump());

  // The dialog after E: the field set back to A.
  ASSERT_TRUE(seen_);
  EXPECT_EQ(testkit::cells(*seen_, 11, 21, 35), "Enter source drive letter (A - D)  ");
  EXPECT_EQ(testkit::cells(*seen_, 11, 56, 2), "A ");
  EXPECT_NE(seen_->row_text(13).find("< Read >"), std::string::npos);
  EXPECT_NE(seen_->row_text(13).find("< Cancel >"), std::string::npos);

  // The progress window, rows 8 to 16 and columns 28 to 51, while cylinder 3 is read.
  ASSERT_TRUE(progress);
  const std::string blank(24, ' ');
  const std::vector<std::string> lines = {
      " Reading 433 Data Disk  ", "     from drive B :     ",
      "  Format is 18 sector.  ", " Date Saved:   06/15/94 ",
      " Time Saved:   08:30:00 ", blank,
      "      Track 3 of 4      ", blank,
      " Press Esc to abort...  ",
  };
  // The window's nine rows start at screen row 8, so line i is expected on row 8 + i; the track
  // line, i = 6, is on row 14.
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(testkit::cells(*progress, 8 + i, 28, 24), lines[static_cast<std::size_t>(i)]) << i;
}

TEST_F(DataDiskDialogTest, CancelAndEscReadNothing) {
  platform::ImageDiskette drives({demo_image(), {}, {}, {}});
  WatchedDiskette disk(drives);
  const LocationPaths paths(root_);
  std::string drive_field = "A";
  input_.key(keys::kEsc);
  EXPECT_FALSE(run_read_data_disk(ui_, disk, paths, drive_field));
  input_.keys({keys::kTab, keys::kTab, keys::kEnter});  // field, Read, Cancel
  EXPECT_FALSE(run_read_data_disk(ui_, disk, paths, drive_field));
  // Both ways out return before read_data_disk is called, so not even the layout probe has reached
  // the drive.
  EXPECT_EQ(disk.reads, 0);
  EXPECT_EQ(beeps_, 0);
}

TEST_F(DataDiskDialogTest, FailuresCloseTheProgressWindowAndShowTheirAlert) {
  struct Case {
    const char* name;
    bool image_present;
    std::vector<int> keys_after_enter;
    std::string text;  // on row 10, centred between the alert's columns
    int left, right;
  };
  const std::vector<Case> cases = {
      {"missing image", false, {}, "Error reading disk format on drive A :", 18, 61},
      {"Esc during the read", true, {keys::kEsc}, "<ESC> was hit!", 26, 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // none.img does not exist in the temporary directory, so the probe of cylinder 0 fails with
    // both layouts.
    platform::ImageDiskette drives(
        {c.image_present ? demo_image() : root_ / "none.img", {}, {}, {}});
    const LocationPaths paths(root_);
    std::string drive_field = "A";
    beeps_ = 0;
    seen_.reset();
    // Enter accepts the A already in the field.
    input_.key(keys::kEnter);
    for (int k : c.keys_after_enter) input_.key(k);
    // F1 and Space are meant for the alert: one takes the picture, the other closes it. They
    // survive the read because escape_waiting stops at Esc and leaves later keys queued, and
    // because the missing image fails before the keyboard is polled at all.
    input_.keys({keys::kF1, keys::kSpace});
    const platform::TextBuffer before = adapter_.text();

    EXPECT_FALSE(run_read_data_disk(ui_, drives, paths, drive_field));
    // The letter A is accepted without a beep, so the single one counted belongs to the alert.
    EXPECT_EQ(beeps_, 1);
    // In the Esc case cylinder 1 has already been written when the key is seen, so this also
    // checks that the work file was discarded and not turned into the transfer file.
    EXPECT_FALSE(fs::exists(paths.transfer_file()));
    EXPECT_EQ(adapter_.text().dump(), before.dump());
    ASSERT_TRUE(seen_);
    const std::string row = testkit::cells(*seen_, 10, c.left, c.right - c.left + 1);
    const std::size_t at = row.find(c.text);
    ASSERT_NE(at, std::string::npos) << row;
    // Left blanks may equal the right ones or be one fewer. The format message has 38 characters
    // in the 44 columns from 18 to 61, which leaves 3 on each side.
    EXPECT_LE(at, row.size() - c.text.size() - at);  // centred, the odd blank on the right
    EXPECT_GE(at + 1, row.size() - c.text.size() - at);
    // 0xBA is the double vertical line of code page 437. The frame stands just outside the alert's
    // columns, hence left - 1 and right + 1.
    EXPECT_EQ(seen_->cell(10, c.left - 1).character, 0xBA);  // the alert's frame
    EXPECT_EQ(seen_->cell(10, c.right + 1).character, 0xBA);
    EXPECT_NE(seen_->row_text(12).find("Press space bar"), std::string::npos);
    EXPECT_EQ(seen_->row_text(8).find("Reading 433 Data Disk"),
              std::string::npos);  // window closed
  }
}

}  // namespace
}  // namespace qvr::database
