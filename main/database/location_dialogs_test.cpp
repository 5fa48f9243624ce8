/*
 * Runs the location screens on scripted input against a LocationDatabase in a temporary directory,
 * then checks screen cells, files, the active location and the counts of beeps and changes. A test
 * queues its keys and clicks first and then calls a screen function, which uses them up in order.
 * Since the windows are gone when that function returns, the script places F1 or an idle second
 * where a picture is needed. The counters run on through a test, so later expectations include
 * earlier steps unless the test resets them.
 */
#include "main/database/location_dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "main/database/conversion_test_image.h"
#include "main/ui/alert.h"
#include "main/ui/canvas.h"
#include "main/ui/ui_test_support.h"
#include "platform/display_adapter.h"
#include "platform/key_codes.h"
#include "platform/png_writer.h"
#include "testkit/cells.h"
#include "testkit/screen_shot.h"
#include "testkit/temp_directory.h"

namespace qvr::database {
namespace {

namespace fs = std::filesystem;
namespace keys = platform::keys;
using test::HeaderFields;

// Events are numbered from 1, so the last event number equals `events`. The date and time end up
// in the location list, where the Select test reads them back.
std::vector<std::uint8_t> small_transfer(std::uint16_t events = 2, const char* date = "07/04/94",
                                         const char* time = "13:45:10") {
  std::vector<std::vector<std::uint8_t>> records;
  for (std::uint16_t n = 1; n <= events; ++n) {
    HeaderFields h;
    h.number = n;
    h.words[0] = 1;
    records.push_back(test::simple(h, 0x00));
  }
  auto file = test::transfer_file(records, events);
  put_text(file, 73, 8, date);  // the transfer header's date and time
  put_text(file, 81, 8, time);
  return file;
}

using testkit::cells;

bool shows(const platform::TextBuffer& screen, std::string_view text) {
  return screen.dump().find(text) != std::string::npos;
}

// The order of the members matters: root_ comes from temp_, db_ from root_, and screens_ keeps
// references to ui_, db_, active_ and drives_, so each must be declared after what it uses.
class LocationDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "drive_a");
    drives_.current_drive = 'C';
    // Drive C is the directory that holds the locations and is also the current drive, which
    // Backup and Restore refuse; drive A is an empty directory below it.
    drives_.directories = {{'A', root_ / "drive_a"}, {'C', root_}};
    ui_.on_beep = [this] { ++beeps_; };
    // F1 and the once-a-second tick take the pictures the tests look at.
    ui_.on_help = [this] {
      // Stores a copy of the screen, which later drawing does not change.
      shots_.push_back(screen());
      // The exchange empties the name, so one request saves one picture even if more F1 keys
      // follow.
      if (!png_on_help_.empty()) save_png(std::exchange(png_on_help_, {}));
    };
    ui_.on_tick = [this] { shots_.push_back(screen()); };
  }

  platform::TextBuffer& screen() { return adapter_.text(); }
  LocationPaths paths() const { return LocationPaths(root_); }
  void put_transfer(const std::vector<std::uint8_t>& bytes) const {
    ASSERT_TRUE(write_file_atomic(paths().transfer_file(), bytes));
  }
  // Goes straight to the database, past the dialog, so active_, changes_ and beeps_ stay as they
  // were. A test that needs the location active assigns the result itself.
  ActiveLocation add_location(const std::string& name, const std::vector<std::uint8_t>& transfer) {
    put_transfer(transfer);
    const CreateOutcome out = db_.create(name);
    EXPECT_EQ(out.result, CreateResult::created);
    return out.active;
  }
  // Names in the order of the list file, which is not the sorted order the Select screen shows.
  std::vector<std::string> listed_names() const {
    std::vector<std::string> names;
    for (const auto& e : db_.read_list().list.entries) names.push_back(e.trimmed_name());
    return names;
  }
  // Gives only the newest picture; a script with several F1 keys or ticks has to read the earlier
  // ones from shots_.
  const platform::TextBuffer& last_shot() const {
    EXPECT_FALSE(shots_.empty());
    return shots_.back();
  }
  void save_png(const std::string& name) { testkit::save_shot(adapter_, name); }

  testkit::TempDirectory temp_{"locdlg"};
  fs::path root_ = temp_.path();
  DriveMap drives_;
  std::uintmax_t free_ = 100'000'000;
  // The free space is read from free_ at each call and is ample by default; the test for a full
  // disk builds its own database.
  LocationDatabase db_{paths(),
                       [this](const fs::path&) -> std::optional<std::uintmax_t> { return free_; }};
  platform::DisplayAdapter adapter_;
  ui::testing::ScriptedInput input_;
  ui::Context ui_{adapter_.text(), input_};
  ActiveLocation active_;
  int changes_ = 0;
  // The last member, `present`, starts empty; tests that watch progress texts set it.
  LocationScreens screens_{ui_, db_, active_, drives_, [this] { ++changes_; }, {}};
  int beeps_ = 0;
  std::vector<platform::TextBuffer> shots_;
  std::string png_on_help_;  // the next F1 also writes this picture
};

TEST_F(LocationDialogsTest, CreateShowsProgressThenCreatedMessage) {
  put_transfer(small_transfer(3));
  std::vector<std::string> progress;
  screens_.present = [&] { progress.push_back(cells(screen(), 14, 16, 48)); };
  const platform::TextBuffer before = screen();
  png_on_help_ = "location_create.png";
  // The leading blanks stay visible in the field but are dropped from the stored name, as the
  // checks on active_ show.
  input_.text("  Plant B");
  input_.key(keys::kF1);
  input_.key(keys::kEnter);
  input_.idle(1.0);  // the tick's picture shows the created message
  input_.key('x');
  run_create_location(screens_);

  ASSERT_EQ(shots_.size(), 2u);
  const platform::TextBuffer& dialog = shots_[0];
  EXPECT_EQ(cells(dialog, 11, 18, 13), "Location name");
  EXPECT_EQ(cells(dialog, 11, 33, 28), "  Plant B" + std::string(19, ' '));
  EXPECT_EQ(cells(dialog, 13, 25, 10), "< Create >");
  EXPECT_EQ(cells(dialog, 13, 44, 10), "< Cancel >");
  // The frame is drawn one cell outside the window's rectangle, hence 9, 15 and 15, 64.
  EXPECT_EQ(dialog.cell(9, 15).character, ui::box::kDoubleTopLeft);
  EXPECT_EQ(dialog.cell(15, 64).character, ui::box::kDoubleBottomRight);
  EXPECT_EQ(progress.size(), 3u);
  EXPECT_EQ(progress.back(), "            Processing event 3 of 3             ");
  const platform::TextBuffer& created = shots_[1];
  EXPECT_EQ(cells(created, 14, 16, 48), "       Location created, press any key...       ");
  // Column 27 is the C of Create, two cells into the button at 25. The buttons stay disabled once
  // the conversion has started.
  EXPECT_EQ(created.cell(13, 27).attribute, ui_.theme().dialog.button_disabled);

  EXPECT_EQ(active_.site_id, "0001");
  EXPECT_EQ(active_.name.substr(0, 8), "Plant B ");
  EXPECT_EQ(active_.last_event_number, 3);
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(beeps_, 1);
  // Compares with the picture taken before the dialog opened, so the window must have restored all
  // the text it covered.
  EXPECT_EQ(screen().dump(), before.dump());  // the window is gone
  EXPECT_FALSE(fs::exists(paths().transfer_file()));
  EXPECT_TRUE(input_.done());
}

TEST_F(LocationDialogsTest, CreateKeepsTheDataUntilDiscardIsChosen) {
  const auto transfer = small_transfer();
  put_transfer(transfer);
  // The dialog turns off cancelling by Esc, because TEMP.$$$ is the only copy of the data.
  input_.key(keys::kEsc);  // ignored
  input_.text("   ");
  input_.key(keys::kEnter);  // blank name: beep, stay
  // Row 13, column 46 lies on the Cancel button, which starts at column 44.
  input_.click(13, 46);      // Cancel
  input_.key(keys::kF1);
  input_.key(keys::kEnter);  // RETRY
  input_.click(13, 46);
  input_.key(keys::kEsc);  // Esc in the warning is RETRY too
  input_.click(13, 46);
  // Right moves to the second button; 2 is the only answer of the warning that deletes the file.
  input_.keys({keys::kRight, keys::kEnter});  // DISCARD DATA
  run_create_location(screens_);

  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_EQ(cells(last_shot(), 10, 20, 40), "    WARNING:  DATA IN THE TEMPORARY     ");
  EXPECT_EQ(cells(last_shot(), 11, 20, 40), "         FILE WILL BE LOST !!!          ");
  EXPECT_TRUE(shows(last_shot(), "< RETRY >"));
  EXPECT_TRUE(shows(last_shot(), "< DISCARD DATA >"));
  // One beep for the blank name and one for each of the three warnings.
  EXPECT_EQ(beeps_, 4);
  EXPECT_TRUE(input_.done());
  EXPECT_FALSE(fs::exists(paths().transfer_file()));
  EXPECT_FALSE(fs::exists(paths().list_file()));
  EXPECT_EQ(changes_, 0);

  // Closing the program in the dialog keeps the received data.
  put_transfer(transfer);
  input_.text("Half typed");
  // Quitting returns before the Cancel branch is reached, so neither the warning nor the discard
  // runs.
  input_.quit();
  run_create_location(screens_);
  EXPECT_EQ(read_whole_file(paths().transfer_file()).value(), transfer);
}

TEST_F(LocationDialogsTest, FailedConversionSaysTheDataAreKept) {
  const ActiveLocation earlier = add_location("Earlier", small_transfer());
  active_ = earlier;
  const auto transfer = small_transfer(20);
  put_transfer(transfer);
  // Uses the same files as db_ but reports 900 free bytes for any path, so converting 20 events
  // runs out of space while the list stays readable through db_.
  LocationDatabase filling(paths(),
                           [&](const fs::path&) -> std::optional<std::uintmax_t> { return 900; });
  // Shares ui_ and active_ with the fixture, so beeps, pictures and changes are still recorded
  // there.
  LocationScreens screens{ui_, filling, active_, drives_, [this] { ++changes_; }};
  input_.text("Full disk");
  input_.key(keys::kEnter);
  // Arrives while the alert is up, since Enter has already run the conversion and closed the
  // dialog.
  input_.key(keys::kF1);
  input_.key(keys::kSpace);
  run_create_location(screens);

  const platform::TextBuffer& shot = last_shot();
  EXPECT_EQ(cells(shot, 10, 22, 41), "         Not Enough Disk Space!          ");
  EXPECT_EQ(cells(shot, 11, 22, 41), " The received data are kept in TEMP.$$$. ");
  EXPECT_TRUE(shows(shot, "< Press space bar >"));
  EXPECT_FALSE(shows(shot, "Location name"));  // the dialog closed before the alert
  // A failed conversion clears the active location, even though the earlier one is still listed.
  EXPECT_EQ(active_, ActiveLocation::none());
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(read_whole_file(paths().transfer_file()).value(), transfer);
  EXPECT_EQ(listed_names(), std::vector<std::string>{"Earlier"});

  // A damaged transfer: the alert grows to show the whole reason and the kept-data line.
  auto damaged = small_transfer();
  // The position constant counts from 1, so 1 is taken off to index the vector; 4 more bytes lead
  // to the link.
  put_be32(damaged, kFirstRecordPosition - 1 + 4, 0x00400000);  // a link below the data area
  put_transfer(damaged);
  // A direct call first, to learn the message. It leaves the transfer file in place, so the dialog
  // then fails for the same reason.
  const CreateOutcome expected = db_.create("Broken");
  ASSERT_TRUE(expected.alert);
  ASSERT_GT(expected.alert->text.size(), 41u);  // longer than its window is wide
  input_.text("Broken");
  input_.key(keys::kEnter);
  input_.key(keys::kF1);
  input_.key(keys::kSpace);
  run_create_location(screens_);
  std::string shown;
  // The alert may break the message at any blank, so the rows are joined and the words looked up
  // one after another. The blank between rows keeps neighbouring words apart.
  for (int row = 1; row <= 25; ++row) shown += last_shot().row_text(row) + " ";
  std::size_t at = 0;
  std::istringstream words(expected.alert->text + " The received data are kept in TEMP.$$$.");
  for (std::string word; words >> word;) {
    at = shown.find(word, at);
    ASSERT_NE(at, std::string::npos) << word;
  }
  EXPECT_EQ(read_whole_file(paths().transfer_file()).value(), damaged);
  EXPECT_TRUE(input_.done());
}

TEST_F(LocationDialogsTest, SelectListsByKeyAndSetsTheActiveLocation) {
  // Created first but listed last below: the screen sorts by name and does not let capitals
  // separate names, while site IDs follow the order of creation.
  add_location("Plant B", small_transfer(2, "05/01/94", "08:00:00"));
  add_location("plant a", small_transfer(2, "05/02/94", "08:00:00"));
  add_location("Plant A", small_transfer(4, "05/02/94", "09:30:00"));
  png_on_help_ = "location_select.png";
  // One step down from the first row reaches "Plant A", the second entry of the sorted list.
  input_.key(keys::kDown);
  input_.key(keys::kF1);
  input_.key(keys::kEnter);
  run_select_location(screens_);

  const platform::TextBuffer& shot = last_shot();
  EXPECT_TRUE(shows(shot, "L O C A T I O N S"));
  // Seven letters and 35 blanks fill the 42-character name; with a blank and the 17 characters of
  // date and time, a row has the 60 characters cut out below.
  const std::string blanks(35, ' ');
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) {
    const std::string text = shot.row_text(row);
    for (const char* name : {"plant a", "Plant A", "Plant B"}) {
      const auto at = text.find(std::string(name) + blanks);
      if (at != std::string::npos) rows.push_back(text.substr(at, 60));
    }
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"plant a" + blanks + " 05/02/94 08:00:00",
                                            "Plant A" + blanks + " 05/02/94 09:30:00",
                                            "Plant B" + blanks + " 05/01/94 08:00:00"}));

  EXPECT_EQ(active_.name.substr(0, 7), "Plant A");
  EXPECT_EQ(active_.site_id, "0003");
  EXPECT_EQ(active_.last_event_number, 4);
  EXPECT_EQ(changes_, 1);

  // Esc changes nothing; picking the active location again still tells the shell.
  input_.key(keys::kEsc);
  run_select_location(screens_);
  EXPECT_EQ(changes_, 1);
  // The list opens on its first row again, so a single Down reaches the same location as before.
  input_.keys({keys::kDown, keys::kEnter});
  run_select_location(screens_);
  EXPECT_EQ(active_.site_id, "0003");
  EXPECT_EQ(changes_, 2);
}

TEST_F(LocationDialogsTest, SelectWithoutAUsableList) {
  active_ = add_location("Kept", small_transfer());
  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  const Case cases[] = {
      {"no list file", [&] { fs::remove(paths().list_file()); }},
      {"garbage count",
       [&] {
         auto bytes = read_whole_file(paths().list_file()).value();
         put_le_f32(bytes, 262, -3.0f);  // the header's record count
         ASSERT_TRUE(write_file_atomic(paths().list_file(), bytes));
       }},
  };
  // The intact list is written back before each case, so one damage does not carry over into the
  // next.
  const auto list = read_whole_file(paths().list_file()).value();
  for (const Case& c : cases) {
    ASSERT_TRUE(write_file_atomic(paths().list_file(), list));
    c.damage();
    // Asks the database for the message that the screen is then expected to show unchanged.
    const SelectList expected = db_.select_list();
    ASSERT_TRUE(expected.alert) << c.what;
    // Pictures and beeps start afresh, so the checks below concern this case alone.
    shots_.clear();
    beeps_ = 0;
    input_.keys({keys::kF1, keys::kSpace});
    run_select_location(screens_);
    // Every line of the message is on the screen in full.
    for (const std::string& line : ui::alert_lines(expected.alert->text)) {
      EXPECT_TRUE(shows(last_shot(), line)) << c.what << ": " << line;
    }
    EXPECT_EQ(beeps_, 1) << c.what;
    EXPECT_EQ(active_.name.substr(0, 4), "Kept") << c.what;
  }
  fs::remove(paths().list_file());
  input_.keys({keys::kF1, keys::kSpace});
  run_select_location(screens_);
  EXPECT_EQ(cells(last_shot(), 12, 23, 35), "       No locations on file.       ");
  // Looking for locations must not create a list file.
  EXPECT_FALSE(fs::exists(paths().list_file()));
}

TEST_F(LocationDialogsTest, RenameKeepsThePlace) {
  active_ = add_location("Alpha", small_transfer());
  add_location("Bravo", small_transfer());
  input_.text("  Zulu");
  input_.key(keys::kF1);
  input_.key(keys::kEnter);
  run_rename_location(screens_);
  EXPECT_EQ(cells(last_shot(), 11, 21, 8), "New name");
  EXPECT_TRUE(shows(last_shot(), "< Rename >"));
  // The new name stands in the old place: the list file is not sorted again after a rename.
  EXPECT_EQ(listed_names(), (std::vector<std::string>{"Zulu", "Bravo"}));
  EXPECT_EQ(active_.name, "Zulu" + std::string(38, ' '));
  EXPECT_EQ(active_.site_id, "0001");
  EXPECT_EQ(changes_, 1);

  // A blank name or Cancel closes without a change.
  input_.text("   ");
  // The Rename dialog runs once without a loop, so a blank name ends it, whereas Create beeps and
  // waits for another.
  input_.key(keys::kEnter);
  run_rename_location(screens_);
  input_.text("Other");
  input_.key(keys::kEsc);
  run_rename_location(screens_);
  EXPECT_EQ(listed_names(), (std::vector<std::string>{"Zulu", "Bravo"}));
  EXPECT_EQ(changes_, 1);
}

TEST_F(LocationDialogsTest, DeletingTheOnlyLocationThenSelectFindsNone) {
  active_ = add_location("Only", small_transfer());
  input_.key(keys::kF1);
  input_.key(keys::kEnter);                // Delete
  // Deleting leads on to Select, which finds no list and answers with an alert instead.
  input_.keys({keys::kF1, keys::kSpace});  // Select's alert
  run_delete_location(screens_);

  ASSERT_EQ(shots_.size(), 2u);
  EXPECT_EQ(cells(shots_[0], 11, 19, 42), "  Delete active location: Are you sure ?  ");
  EXPECT_EQ(cells(shots_[0], 13, 26, 10), "< Delete >");
  EXPECT_EQ(cells(shots_[0], 13, 43, 10), "< Cancel >");
  EXPECT_TRUE(shows(shots_[1], "No locations on file."));
  // The question's window is closed before Select starts, so it must not show behind the alert.
  EXPECT_FALSE(shows(shots_[1], "Are you sure"));
  EXPECT_EQ(beeps_, 2);  // the question and the alert
  EXPECT_FALSE(fs::exists(paths().list_file()));
  EXPECT_FALSE(fs::exists(paths().graph_file("0001")));
  EXPECT_EQ(active_, ActiveLocation::none());
  // Only the deletion reports a change; Select returns after its alert without touching the active
  // location.
  EXPECT_EQ(changes_, 1);
  EXPECT_TRUE(input_.done());

  // Without an active location the screens offer Select, and do nothing when it gives none.
  input_.key(keys::kSpace);
  run_delete_location(screens_);
  input_.key(keys::kSpace);
  run_location_size(screens_);
  // Two beeps from before and one for each of the two alerts that Select has just shown.
  EXPECT_EQ(beeps_, 4);
  EXPECT_TRUE(input_.done());
}

TEST_F(LocationDialogsTest, CancelledDeleteKeepsTheLocation) {
  active_ = add_location("Stays", small_transfer());
  // Tab moves from the default Delete button to Cancel, and Enter presses it.
  input_.keys({keys::kTab, keys::kEnter});
  run_delete_location(screens_);
  EXPECT_EQ(listed_names(), std::vector<std::string>{"Stays"});
  EXPECT_EQ(active_.site_id, "0001");
  EXPECT_EQ(changes_, 0);
}

TEST_F(LocationDialogsTest, RestoringABackupTwiceGivesTwoSiteIds) {
  active_ = add_location("Feeder 3", small_transfer(3));
  std::vector<std::string> working;
  // Row 14 is the drive dialog's status line, where the working text is drawn just before
  // `present` is called.
  screens_.present = [&] { working.push_back(screen().row_text(14)); };
  input_.key(keys::kF1);
  input_.key(keys::kEnter);  // "A" as preset
  run_backup_location(screens_);
  EXPECT_EQ(cells(last_shot(), 11, 21, 30), "Enter destination drive letter");
  EXPECT_EQ(cells(last_shot(), 11, 53, 2), "A ");
  EXPECT_TRUE(fs::exists(root_ / "drive_a" / "SiteIDH"));
  EXPECT_TRUE(fs::exists(root_ / "drive_a" / "SiteGRF"));

  // The original keeps 0001, so each restore of the same backup gets the next ID instead of
  // replacing a location.
  for (const char* site : {"0002", "0003"}) {
    // The preset letter is selected, so typing replaces it; the small letter is accepted as drive
    // A.
    input_.text("a");
    input_.key(keys::kEnter);
    run_restore_location(screens_);
    EXPECT_EQ(active_.site_id, site);
    EXPECT_EQ(active_.name.substr(0, 9), "Feeder 3 ");
  }
  // One working text for the backup and one for each of the two restores.
  ASSERT_EQ(working.size(), 3u);
  EXPECT_NE(working[0].find("Backing up to drive A:..."), std::string::npos);
  EXPECT_NE(working[1].find("Restoring from drive A:..."), std::string::npos);
  EXPECT_EQ(listed_names(), (std::vector<std::string>{"Feeder 3", "Feeder 3", "Feeder 3"}));
  // Only the restores set an active location; a backup leaves it alone.
  EXPECT_EQ(changes_, 2);
  EXPECT_EQ(beeps_, 0);
}

TEST_F(LocationDialogsTest, DriveRefusalsStayInTheDialog) {
  active_ = add_location("Feeder", small_transfer());
  // Backup to the current drive: its alert, then the dialog again until Cancel.
  input_.text("c");
  input_.key(keys::kEnter);
  input_.key(keys::kF1);
  input_.key(keys::kSpace);
  // The refusal left the dialog open, so the script needs Esc to leave it.
  input_.key(keys::kEsc);
  run_backup_location(screens_);
  EXPECT_EQ(cells(last_shot(), 12, 17, 46), "     Can't backup to the default drive C:     ");
  // The Backup window starts at row 10, column 19, so its frame corner is at 9, 18.
  EXPECT_EQ(last_shot().cell(9, 18).character, ui::box::kDoubleTopLeft);  // the dialog under it
  EXPECT_FALSE(fs::exists(root_ / "drive_a" / "SiteIDH"));
  EXPECT_EQ(beeps_, 1);

  // Restore from the current drive beeps and stays; from an empty drive it alerts; a field
  // that is not a letter closes the dialog.
  input_.text("C");
  input_.key(keys::kEnter);
  input_.text("A");
  input_.key(keys::kEnter);
  input_.key(keys::kF1);
  input_.key(keys::kSpace);
  input_.text("7");
  input_.key(keys::kEnter);
  run_restore_location(screens_);
  EXPECT_EQ(cells(last_shot(), 12, 23, 35), "  Unable to restore from drive A:  ");
  // One beep from the backup refusal, one for the current drive and one with the alert for drive
  // A; the 7 closes the dialog silently.
  EXPECT_EQ(beeps_, 3);
  EXPECT_TRUE(input_.done());
  EXPECT_EQ(listed_names(), std::vector<std::string>{"Feeder"});
  EXPECT_EQ(changes_, 0);
}

TEST_F(LocationDialogsTest, SizeReportPercentOfTheAnalyzerMemory) {
  active_ = add_location("Sized", small_transfer());
  const fs::path graph = paths().graph_file("0001");
  auto bytes = read_whole_file(graph).value();
  struct Case {
    std::uint32_t end_address;
    const char* line;
  };
  // The first address lies 57 steps of 4587 and 12 bytes above 0x00500600 and gives 57%, so the
  // remainder does not round up. The second lies no step above it and still reports 1%, not 0%.
  const Case cases[] = {
      {0x00500600 + 4587 * 57 + 12, "They occupied 57% of the 433 memory."},
      {0x00500600, "They occupied 1% of the 433 memory."},
  };
  for (const Case& c : cases) {
    // Patches the stored graph file directly, so that the report can be checked without building a
    // large transfer.
    put_le32(bytes, kEndAddressPosition - 1, c.end_address);
    ASSERT_TRUE(write_file_atomic(graph, bytes));
    input_.keys({keys::kF1, keys::kSpace});
    run_location_size(screens_);
    const platform::TextBuffer& shot = last_shot();
    // Index 16 is column 17, the first inside the frame at column 16; the first line of the report
    // is blank.
    EXPECT_EQ(shot.row_text(9).substr(16, 48), std::string(48, ' '));
    EXPECT_NE(shot.row_text(10).find("There are 2 events in the active location."),
              std::string::npos);
    EXPECT_NE(shot.row_text(11).find(c.line), std::string::npos);
    EXPECT_NE(shot.row_text(12).find("The file uses 2.1 kilobytes of disk space."),
              std::string::npos);
    EXPECT_EQ(cells(shot, 15, 24, 34), "< Press space bar to continue... >");
    EXPECT_EQ(shot.cell(8, 16).character, ui::box::kDoubleTopLeft);
  }
  // The size report asks for its alert without a beep, unlike the other alerts.
  EXPECT_EQ(beeps_, 0);
  EXPECT_TRUE(input_.done());
}

}  // namespace
}  // namespace qvr::database
