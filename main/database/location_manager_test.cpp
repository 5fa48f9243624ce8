/*
 * Exercises LocationDatabase on real files in a temporary directory, from a converted transfer
 * file through listing, renaming and deleting to backup and restore. A typical test writes a
 * synthetic TEMP.$$$, runs an operation and then checks both the returned outcome and what is left
 * on disk. The fixture supplies the paths, the drive map and a free-space probe whose answer a
 * test can change. Refused or failed operations are checked for what they must leave alone: the
 * list, the location files and the received data. The last test kills a process that is creating
 * locations and checks that the list still matches the files.
 */
#include "main/database/location_manager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>

#include "main/database/conversion_test_image.h"
#include "testkit/temp_directory.h"

namespace qvr::database {
namespace {

namespace fs = std::filesystem;
using test::HeaderFields;

// Builds a transfer image with records numbered 1 to events. The same count goes to transfer_file,
// so the count given for the image agrees with the records in it.
std::vector<std::uint8_t> small_transfer(std::uint16_t events = 2) {
  std::vector<std::vector<std::uint8_t>> records;
  for (std::uint16_t n = 1; n <= events; ++n) {
    HeaderFields h;
    h.number = n;
    h.words[0] = 1;
    records.push_back(test::simple(h, 0x00));
  }
  return test::transfer_file(records, events);
}

// Changes the transfer header's date and time (offsets 73 and 81).
std::vector<std::uint8_t> dated(std::vector<std::uint8_t> file, const std::string& date,
                                const std::string& time) {
  // The image came in by value, so the caller's copy is unchanged. Each field is 8 characters
  // wide: "05/01/94" fills offsets 73 to 80 and "08:00:00" fills 81 to 88, so the two writes do
  // not overlap.
  put_text(file, 73, 8, date);
  put_text(file, 81, 8, time);
  return file;
}

// Each db() call builds a new LocationDatabase, so nothing passes from one operation to the next
// in memory; a later check sees only what the earlier operation left on disk. GoogleTest makes a
// new fixture object, and with it a new directory, for each test.
class LocationManagerTest : public ::testing::Test {
 protected:
  // Drive C is the current drive and stands for the program directory itself; drive A is a folder
  // inside it. B has no directory, which the refusal test relies on.
  void SetUp() override {
    fs::create_directories(root_ / "drive_a");
    drives_.current_drive = 'C';
    drives_.directories = {{'A', root_ / "drive_a"}, {'C', root_}};
  }

  LocationPaths paths() const { return LocationPaths(root_); }
  LocationDatabase db() const {
    // The probe captures the fixture and reads free_ when it is asked, so a test can change the
    // free space between two operations. A database returned from here must not outlive the
    // fixture.
    return LocationDatabase(
        paths(), [this](const fs::path&) -> std::optional<std::uintmax_t> { return free_; });
  }
  void put_transfer(const std::vector<std::uint8_t>& bytes) const {
    // A failed ASSERT returns from this helper only, not from the test that called it, so a test
    // goes on after a failed write here.
    ASSERT_TRUE(write_file_atomic(paths().transfer_file(), bytes));
  }
  CreateOutcome create(const std::string& name, const std::vector<std::uint8_t>& transfer) {
    // The transfer file is written afresh before each call because a successful create removes it;
    // without this a second create would have nothing to convert.
    put_transfer(transfer);
    return db().create(name);
  }
  std::vector<std::string> listed_sites() const {
    std::vector<std::string> sites;
    // read_list returns by value. The loop's reference binds to a member of that temporary and so
    // keeps it alive; putting a function call that returns a reference into the chain would lose
    // this.
    for (const auto& e : db().read_list().list.entries) sites.push_back(e.site_id);
    return sites;
  }

  // Must stay above root_: members are initialised in declaration order, and root_ takes its value
  // from temp_.
  testkit::TempDirectory temp_{"locations"};
  fs::path root_ = temp_.path();
  DriveMap drives_;
  std::uintmax_t free_ = 100'000'000;
};

// The full path of a first Create: a new list starts numbering at 1, the leading blanks of the
// name go, and the list ends with 2 as its next site number.
TEST_F(LocationManagerTest, CreateConvertsListsAndActivates) {
  const auto transfer = small_transfer();
  const CreateOutcome out = create("  Plant B", transfer);
  ASSERT_EQ(out.result, CreateResult::created) << (out.alert ? out.alert->text : "");
  EXPECT_EQ(out.entry.site_id, "0001");
  EXPECT_EQ(out.entry.trimmed_name(), "Plant B");
  EXPECT_EQ(out.entry.date, "07/04/94");
  EXPECT_EQ(out.entry.time, "13:45:10");
  EXPECT_EQ(out.entry.last_event_number, 2);
  EXPECT_EQ(out.active, ActiveLocation::of(out.entry));
  EXPECT_TRUE(fs::exists(root_ / "433DAT" / "INDX0001.DTA"));
  EXPECT_TRUE(fs::exists(root_ / "433DAT" / "GRAF0001.DTA"));
  EXPECT_FALSE(fs::exists(paths().transfer_file()));
  EXPECT_EQ(fs::file_size(root_ / "433DAT" / "GRAF0001.DTA"), transfer.size());
  // The index has one record more than there are events: two events give three records.
  EXPECT_EQ(fs::file_size(root_ / "433DAT" / "INDX0001.DTA"), 3 * kIndexRecordSize);
  const ListFileRead read = db().read_list();
  ASSERT_EQ(read.state, ListFileState::valid);
  EXPECT_EQ(read.list.next_site_number, 2);
  // Nothing is left beside the files.
  std::vector<std::string> names;
  for (const auto& f : fs::directory_iterator(root_ / "433DAT"))
    names.push_back(f.path().filename());
  // Directory iteration has no defined order, so the names are sorted before the comparison.
  // Comparing the whole set also catches a temporary file that a write did not rename or remove.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FILELIST.VLM", "GRAF0001.DTA", "INDX0001.DTA"}));
}

// A TEMP.$$$ left by a Create cut off after the list was written is that location already;
// the same data read again later (the same data disk twice) make a second location.
TEST_F(LocationManagerTest, CreateRecognisesATransferFileThatIsAlreadyListed) {
  for (const bool left_behind : {true, false}) {
    // Each pass starts without a list, so the first location is 0001 both times.
    fs::remove_all(root_ / "433DAT");
    const auto transfer = small_transfer();
    ASSERT_EQ(create("Plant B", transfer).result, CreateResult::created);
    put_transfer(transfer);
    const auto graph_time = fs::last_write_time(paths().graph_file("0001"));
    // File times decide between the two cases, as the data are identical. A transfer file no newer
    // than the graph file counts as already converted, and equal times fall on that side; one
    // second newer means it was received again.
    fs::last_write_time(paths().transfer_file(),
                        left_behind ? graph_time : graph_time + std::chrono::seconds(1));
    EXPECT_EQ(db().listed_transfer_file().has_value(), left_behind);

    const CreateOutcome again = db().create("Plant B again");
    EXPECT_FALSE(fs::exists(paths().transfer_file()));
    if (left_behind) {
      EXPECT_EQ(again.result, CreateResult::already_listed);
      EXPECT_EQ(again.active.site_id, "0001");
      ASSERT_TRUE(again.alert);
      // The alert carries the listed name, not the "Plant B again" just typed: the existing entry
      // is kept as it is.
      EXPECT_EQ(again.alert->text, "These data are already the location|Plant B.");
      EXPECT_EQ(listed_sites(), std::vector<std::string>{"0001"});
    } else {
      EXPECT_EQ(again.result, CreateResult::created);
      EXPECT_EQ(listed_sites(), (std::vector<std::string>{"0001", "0002"}));
    }
  }
}

TEST_F(LocationManagerTest, EmptyNameStaysAndKeepsTheTransfer) {
  put_transfer(small_transfer());
  // Blanks alone count as an empty name, since leading blanks are removed before the check. The
  // received data must survive so that the user can type another name, and go only on an explicit
  // discard.
  const CreateOutcome out = db().create("    ");
  EXPECT_EQ(out.result, CreateResult::empty_name);
  EXPECT_TRUE(out.beep);
  EXPECT_TRUE(fs::exists(paths().transfer_file()));
  EXPECT_FALSE(fs::exists(paths().list_file()));
  ASSERT_TRUE(db().discard_transfer_file());
  EXPECT_FALSE(fs::exists(paths().transfer_file()));
}

// Names compare without regard to case, then by date and time. The locations are created as Plant
// B, plant a, Plant A and must come out as plant a (08:00), Plant A (09:30), Plant B; a plain byte
// comparison would put "plant a" last.
TEST_F(LocationManagerTest, NamesDifferingInCaseAreOrderedByDateAndTime) {
  ASSERT_EQ(create("Plant B", dated(small_transfer(), "05/01/94", "08:00:00")).result,
            CreateResult::created);
  ASSERT_EQ(create("plant a", dated(small_transfer(), "05/02/94", "08:00:00")).result,
            CreateResult::created);
  ASSERT_EQ(create("Plant A", dated(small_transfer(), "05/02/94", "09:30:00")).result,
            CreateResult::created);
  const SelectList select = db().select_list();
  ASSERT_FALSE(select.alert);
  ASSERT_EQ(select.lines.size(), 3u);
  // The name is padded to its 42 characters: 7 letters and 35 blanks, then a separating blank
  // before the date.
  EXPECT_EQ(select.lines[0], "plant a" + std::string(35, ' ') + " 05/02/94 08:00:00");
  EXPECT_EQ(select.lines[1].substr(0, 7), "Plant A");
  EXPECT_EQ(select.lines[2].substr(0, 7), "Plant B");
}

// A rename does not sort the list again: "Zulu" stays at place 0, ahead of "Bravo", although a
// newly created "Zulu" would go after it.
TEST_F(LocationManagerTest, RenameKeepsThePlace) {
  ASSERT_EQ(create("Alpha", small_transfer()).result, CreateResult::created);
  ASSERT_EQ(create("Bravo", small_transfer()).result, CreateResult::created);
  const ActiveLocation alpha = ActiveLocation::of(db().read_list().list.entries[0]);
  const DialogOutcome out = db().rename(alpha, "  Zulu");
  ASSERT_TRUE(out.new_active);
  EXPECT_EQ(out.new_active->name, "Zulu" + std::string(38, ' '));
  EXPECT_EQ(out.new_active->site_id, alpha.site_id);
  EXPECT_EQ(listed_sites(), (std::vector<std::string>{"0001", "0002"}));
  EXPECT_EQ(db().read_list().list.entries[0].trimmed_name(), "Zulu");
  // An empty name and an unknown site change nothing.
  EXPECT_FALSE(db().rename(alpha, "   ").new_active);
  ActiveLocation unknown = alpha;
  // This site ID is in no entry of the list, so there is nothing to rename and no new active
  // location is reported.
  unknown.site_id = "0042";
  EXPECT_FALSE(db().rename(unknown, "Other").new_active);
  EXPECT_EQ(db().read_list().list.entries[0].trimmed_name(), "Zulu");
}

TEST_F(LocationManagerTest, DeletingTheOnlyLocationRemovesTheListFile) {
  const CreateOutcome created = create("Only", small_transfer());
  ASSERT_EQ(created.result, CreateResult::created);
  ASSERT_EQ(create("Second", small_transfer()).result, CreateResult::created);
  const ActiveLocation second = ActiveLocation::of(db().read_list().list.entries[1]);

  // Deleting leaves no active location even though another one is still listed, so Select has to
  // run next to choose one.
  DialogOutcome out = db().remove(second);
  EXPECT_EQ(out.new_active, ActiveLocation::none());
  EXPECT_TRUE(out.run_select);
  EXPECT_FALSE(fs::exists(root_ / "433DAT" / "INDX0002.DTA"));
  EXPECT_FALSE(fs::exists(root_ / "433DAT" / "GRAF0002.DTA"));
  EXPECT_EQ(listed_sites(), (std::vector<std::string>{"0001"}));

  // The last entry takes the list file with it. Select must then report an empty database without
  // creating the file again, which is why its absence is checked a second time.
  out = db().remove(created.active);
  EXPECT_TRUE(out.run_select);
  EXPECT_FALSE(fs::exists(paths().list_file()));
  const SelectList select = db().select_list();
  ASSERT_TRUE(select.alert);
  EXPECT_EQ(select.alert->text, "No locations on file.");
  EXPECT_FALSE(fs::exists(paths().list_file()));
  // With the list file gone, numbering starts again from a new header.
  EXPECT_EQ(create("Again", small_transfer()).entry.site_id, "0001");
}

TEST_F(LocationManagerTest, SiteIdsWrapAfter9999AndSkipListedOnes) {
  ASSERT_EQ(create("First", small_transfer()).result, CreateResult::created);  // 0001
  LocationList list = db().read_list().list;
  // Rewriting the header reaches the wrap without creating thousands of locations. The sequence is
  // then 9999, 0000 and, as 0001 is taken, 0002, which leaves 3 as the next number.
  list.next_site_number = 9999;
  ASSERT_TRUE(write_file_atomic(paths().list_file(), list.encode()));
  EXPECT_EQ(create("Last", small_transfer()).entry.site_id, "9999");
  EXPECT_EQ(create("Zero", small_transfer()).entry.site_id, "0000");
  // 0001 is still listed: the next one passes over it, its files are untouched.
  const auto graph_before = read_whole_file(root_ / "433DAT" / "GRAF0001.DTA").value();
  // Five events instead of two make this graph file differ from that of 0001, so an overwrite of
  // 0001 would show in the comparison below.
  EXPECT_EQ(create("Two", small_transfer(5)).entry.site_id, "0002");
  EXPECT_EQ(read_whole_file(root_ / "433DAT" / "GRAF0001.DTA").value(), graph_before);
  EXPECT_EQ(db().read_list().list.next_site_number, 3);
}

// A restore does not reuse the site ID of the location that was backed up. Each one takes the next
// free number and adds an entry, even when name, date and data equal those of a listed location.
TEST_F(LocationManagerTest, RestoringABackupTwiceGivesTwoLocations) {
  const CreateOutcome created = create("Feeder 3", small_transfer(3));
  ASSERT_EQ(created.result, CreateResult::created);
  DialogOutcome out = db().backup(created.active, "a", drives_);
  EXPECT_EQ(out.action, DialogAction::close);
  // The streamed text is evaluated only when the assertion fails, and then the alert exists, so
  // the dereference is valid.
  ASSERT_FALSE(out.alert) << out.alert->text;
  EXPECT_EQ(fs::file_size(root_ / "drive_a" / "SiteIDH"), kListRecordSize);
  EXPECT_EQ(read_whole_file(root_ / "drive_a" / "SiteGRF").value(),
            read_whole_file(root_ / "433DAT" / "GRAF0001.DTA").value());

  for (const char* expected_site : {"0002", "0003"}) {
    out = db().restore("A", drives_);
    ASSERT_FALSE(out.alert) << out.alert->text;
    ASSERT_TRUE(out.new_active);
    EXPECT_EQ(out.new_active->site_id, expected_site);
    EXPECT_EQ(out.new_active->name, created.active.name);
    EXPECT_EQ(out.new_active->last_event_number, 3);
    EXPECT_EQ(
        read_whole_file(root_ / "433DAT" / ("INDX" + std::string(expected_site) + ".DTA")).value(),
        read_whole_file(root_ / "433DAT" / "INDX0001.DTA").value());
  }
  // All three entries share name and date, so the list must accept duplicates; only the site ID
  // tells them apart.
  const auto entries = db().read_list().list.entries;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].date, entries[2].date);
  EXPECT_EQ(entries[1].name, entries[2].name);
}

// Shows which refusals leave the dialog open for another drive letter and which close it. The
// letter is accepted in lower case and shown in upper case, as "c" gives "C:".
TEST_F(LocationManagerTest, BackupAndRestoreRefusals) {
  const CreateOutcome created = create("Feeder", small_transfer());
  ASSERT_EQ(created.result, CreateResult::created);
  struct Case {
    const char* field;
    DialogAction action;
    const char* alert;  // nullptr: none
  };
  const Case backups[] = {
      {"c", DialogAction::stay, "Can't backup to the default drive C:"},
      {"B", DialogAction::stay, "Error reading drive B:"},  // no directory for B
      {"7", DialogAction::close, nullptr},                  // not a letter: the dialog closes
  };
  for (const Case& c : backups) {
    const DialogOutcome out = db().backup(created.active, c.field, drives_);
    EXPECT_EQ(out.action, c.action) << c.field;
    // No alert and an alert with empty text compare alike here, so nullptr in the table is matched
    // by "".
    EXPECT_EQ(out.alert ? out.alert->text : "", c.alert ? c.alert : "") << c.field;
  }
  // The two-event location takes 1716 + 435 = 2151 bytes, so neither 1000 here nor 2000 for the
  // restore below can hold it.
  free_ = 1000;
  DialogOutcome out = db().backup(created.active, "A", drives_);
  EXPECT_EQ(out.alert ? out.alert->text : "", "Not Enough Disk Space!");
  EXPECT_EQ(out.action, DialogAction::stay);
  // The space check comes before the first write, so a refused backup leaves no part of a set on
  // the drive.
  EXPECT_FALSE(fs::exists(root_ / "drive_a" / "SiteIDH"));

  // Restore: nothing on A yet; the current drive is refused with a beep only.
  free_ = 100'000'000;
  out = db().restore("a", drives_);
  EXPECT_EQ(out.alert ? out.alert->text : "", "Unable to restore from drive A:");
  out = db().restore("C", drives_);
  EXPECT_EQ(out.action, DialogAction::stay);
  EXPECT_TRUE(out.beep);
  EXPECT_FALSE(out.alert);
  // A complete set has to be on the drive first; otherwise the restore would stop at the missing
  // files and not reach its space check.
  ASSERT_FALSE(db().backup(created.active, "A", drives_).alert);
  free_ = 2000;
  out = db().restore("A", drives_);
  EXPECT_EQ(out.alert ? out.alert->text : "", "Can't restore! Not Enough Disk Space!");
  EXPECT_EQ(listed_sites(), (std::vector<std::string>{"0001"}));
}

// A backup written over an older set replaces all three files; a set whose files come from
// two locations, or are cut, is refused and restores nothing.
TEST_F(LocationManagerTest, BackupOverAnOldSetAndMixedSetsRefused) {
  // Power records, then an RMS event of channel A at the given time.
  const auto with_rms = [](std::uint16_t events, std::uint32_t time) {
    std::vector<std::vector<std::uint8_t>> records;
    // Stops one short of events, as the RMS record takes the last number: with 3 events, records 1
    // and 2 are power records and 3 is the RMS one.
    for (std::uint16_t n = 1; n < events; ++n) {
      HeaderFields h;
      h.number = n;
      h.words[0] = 1;
      records.push_back(test::simple(h, 0x00));
    }
    HeaderFields h;
    h.number = events;
    h.time_hundredths = time;
    h.channel_bytes[0] = 0x84;
    h.transition_word = 0x0001;
    const test::RmsBlock blocks[4] = {};
    records.push_back(test::rms(h, blocks));
    return test::transfer_file(records, events);
  };
  // The two locations differ in event count and RMS time, so an entry or index of one does not fit
  // the graph file of the other.
  const CreateOutcome first = create("First", with_rms(3, 1000));
  const CreateOutcome second = create("Second", with_rms(5, 2000));
  ASSERT_EQ(first.result, CreateResult::created);
  ASSERT_EQ(second.result, CreateResult::created);
  const fs::path a = root_ / "drive_a";
  ASSERT_FALSE(db().backup(first.active, "A", drives_).alert);
  const auto first_entry = read_whole_file(a / "SiteIDH").value();
  const auto first_index = read_whole_file(a / "SiteIDX").value();
  ASSERT_FALSE(db().backup(second.active, "A", drives_).alert);
  EXPECT_EQ(read_whole_file(a / "SiteGRF").value(),
            read_whole_file(paths().graph_file("0002")).value());
  std::vector<std::string> names;
  for (const auto& f : fs::directory_iterator(a)) names.push_back(f.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SiteGRF", "SiteIDH", "SiteIDX"}));

  const auto second_entry = read_whole_file(a / "SiteIDH").value();
  const auto second_index = read_whole_file(a / "SiteIDX").value();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> entry, index;
  };
  auto cut = second_index;
  // Taking 10 bytes off leaves the last index record incomplete.
  cut.resize(cut.size() - 10);
  auto outside = second_index;  // the RMS record's data offset (the last index record)
  put_le32(outside, outside.size() - kIndexRecordSize + 10, 0x7FFFFFFF);
  const Case cases[] = {
      {"the entry of the first location", first_entry, second_index},
      {"the index of the first location", second_entry, first_index},
      {"a cut index", second_entry, cut},
      {"an index pointing outside the graph file", second_entry, outside},
  };
  // Both files are written again in each case, so damage from the previous one does not carry
  // over. SiteGRF is not touched and stays that of the second location.
  for (const Case& c : cases) {
    ASSERT_TRUE(write_file_atomic(a / "SiteIDH", c.entry));
    ASSERT_TRUE(write_file_atomic(a / "SiteIDX", c.index));
    const DialogOutcome out = db().restore("A", drives_);
    ASSERT_TRUE(out.alert) << c.what;
    // Only the start of the text is compared; what follows the last "|" may differ from case to
    // case.
    EXPECT_EQ(out.alert->text.find("Unable to restore from drive A:|The backup set is not whole:|"),
              0u)
        << c.what << ": " << out.alert->text;
    EXPECT_FALSE(out.new_active) << c.what;
    EXPECT_EQ(listed_sites(), (std::vector<std::string>{"0001", "0002"})) << c.what;
  }
}

TEST_F(LocationManagerTest, SizeReport) {
  struct Case {
    std::uint32_t end_address;
    int percent;
  };
  // The percentage is the distance of the end address from 0x00500600 in steps of 4587, held
  // between 1 and 100. 57 steps and 12 give 57, as 12 is less than a step; no distance gives 1,
  // not 0; 300 steps give 100.
  const Case cases[] = {
      {0x00500600 + 4587 * 57 + 12, 57}, {0x00500600, 1}, {0x00500600 + 4587 * 300, 100}};
  const CreateOutcome created = create("Sized", small_transfer());
  ASSERT_EQ(created.result, CreateResult::created);
  const fs::path graph = root_ / "433DAT" / "GRAF0001.DTA";
  auto bytes = read_whole_file(graph).value();
  for (const Case& c : cases) {
    // The constant counts from 1 and the buffer from 0, hence the - 1. Only the address changes,
    // so the file keeps its size.
    put_le32(bytes, kEndAddressPosition - 1, c.end_address);
    ASSERT_TRUE(write_file_atomic(graph, bytes));
    Result<SizeReport> report = db().size_report(created.active);
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->percent, c.percent);
  }
  // The file still holds the last case of the loop, which is why the text below says 100%.
  Result<SizeReport> report = db().size_report(created.active);
  const std::uintmax_t total = bytes.size() + 3 * kIndexRecordSize;  // 1716 + 435 bytes
  EXPECT_EQ(report->unit, " kilobytes");
  // 2151 bytes give about 2.1006; times 100 and cut that is 210, so the size is 2.1. The text
  // shows it without a trailing zero.
  EXPECT_FLOAT_EQ(report->size,
                  std::floor(static_cast<float>(total) / 1024000.0f * 1000.0f * 100.0f) / 100.0f);
  EXPECT_EQ(report->event_count, 2);
  EXPECT_EQ(report->alert.text,
            "|There are 2 events in the active location.|They occupied 100% of the 433 memory."
            "|The file uses 2.1 kilobytes of disk space.");
  EXPECT_EQ(size_report_text(1200, 57, 1.23f, " megabytes"),
            "|There are 1200 events in the active location.|They occupied 57% of the 433 memory."
            "|The file uses 1.23 megabytes of disk space.");
}

TEST_F(LocationManagerTest, ConversionAsksForTheFreeSpaceOnceAndWritesNothingWithoutRoom) {
  // The local variable hides the member function of the same name, so the call needs this->.
  const LocationPaths paths = this->paths();
  const auto file = small_transfer(3);
  ASSERT_TRUE(write_file_atomic(paths.transfer_file(), file));
  ConversionOutcome converted = read_and_convert_transfer_file(paths, {});
  ASSERT_TRUE(converted.ok());
  // The index file, the graph file, and the reserve the drive must keep.
  const std::uintmax_t needed =
      converted.location.index.encode().size() + file.size() + kMinimumFreeBytes;
  // The limit is inclusive: exactly the needed bytes are enough, one fewer is not. The refusal has
  // to run first, because the successful pass creates the graph file whose absence the refusal
  // checks.
  for (const std::uintmax_t free : {needed - 1, needed}) {
    int asked = 0;
    const ConversionOutcome out =
        write_location_files(paths, "0001", converted, [&](const std::filesystem::path&) {
          ++asked;
          return std::optional<std::uintmax_t>(free);
        });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(out.ok(), free == needed);
    EXPECT_EQ(std::filesystem::exists(paths.graph_file("0001")), free == needed);
    if (!out.ok()) {
      EXPECT_EQ(out.message, "Not Enough Disk Space!");
    }
  }
}

TEST_F(LocationManagerTest, DiskFillingDuringConversionLeavesNoLocationAndKeepsTheTransfer) {
  const auto transfer = small_transfer(20);
  put_transfer(transfer);
  // Uses its own probe with a fixed 900 bytes, while create() at the end goes through the
  // fixture's probe, which has room.
  LocationDatabase filling(paths(),
                           [&](const fs::path&) -> std::optional<std::uintmax_t> { return 900; });
  const CreateOutcome out = filling.create("Full disk");
  EXPECT_EQ(out.result, CreateResult::conversion_failed);
  EXPECT_EQ(out.failure, ConversionFailure::disk_full);
  ASSERT_TRUE(out.alert);
  EXPECT_EQ(out.alert->text, "Not Enough Disk Space!");
  EXPECT_EQ(out.active, ActiveLocation::none());
  EXPECT_TRUE(out.transfer_file_kept);
  EXPECT_EQ(read_whole_file(paths().transfer_file()).value(), transfer);
  EXPECT_FALSE(fs::exists(root_ / "433DAT" / "INDX0001.DTA"));
  EXPECT_FALSE(fs::exists(root_ / "433DAT" / "GRAF0001.DTA"));
  EXPECT_FALSE(fs::exists(paths().list_file()));
  // Once there is room again the same transfer becomes the location.
  EXPECT_EQ(create("Full disk", transfer).result, CreateResult::created);
}

TEST_F(LocationManagerTest, DamagedTransferOrListChangesNothing) {
  ASSERT_EQ(create("Kept", small_transfer()).result, CreateResult::created);
  const auto list_before = read_whole_file(paths().list_file()).value();
  auto damaged = small_transfer();
  // Offset 4 within the first record; the position constant counts from 1. The value is stored
  // high byte first, unlike the end address in the size test.
  put_be32(damaged, kFirstRecordPosition - 1 + 4, 0x00400000);  // link below the data area
  CreateOutcome out = create("Broken", damaged);
  EXPECT_EQ(out.result, CreateResult::conversion_failed);
  EXPECT_EQ(out.failure, ConversionFailure::damaged_transfer);
  EXPECT_EQ(read_whole_file(paths().list_file()).value(), list_before);
  EXPECT_FALSE(fs::exists(root_ / "433DAT" / "INDX0002.DTA"));
  EXPECT_TRUE(fs::exists(paths().transfer_file()));

  // A list whose count is garbage is never overwritten.
  auto bad_list = list_before;
  // The count is stored as a floating-point number, so a damaged file can hold a negative one.
  put_le_f32(bad_list, 262, -3.0f);
  ASSERT_TRUE(write_file_atomic(paths().list_file(), bad_list));
  // The transfer written here is sound, so the list is the only reason for the refusal.
  out = create("Another", small_transfer());
  EXPECT_EQ(out.result, CreateResult::list_unusable);
  EXPECT_EQ(read_whole_file(paths().list_file()).value(), bad_list);
}

// A child process creates locations one after another and is killed at a random moment, many
// times over. Whatever the moment, the list stays readable and names only complete locations.
TEST_F(LocationManagerTest, KilledWhileCreatingLeavesAConsistentList) {
  const auto transfer = small_transfer(200);
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_microseconds(0, 40000);
  int kills = 0;
  int rounds_with_locations = 0;
  for (int round = 0; round < 30; ++round) {
    // The child gets a copy of the fixture and so works in the same directory as the parent.
    // SIGKILL cannot be caught, so it has no chance to finish or tidy up a write.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      LocationDatabase child_db(paths(), system_free_space_probe());
      for (int i = 0;; ++i) {
        // _exit ends the child without running destructors or GoogleTest's own code, which belong
        // to the parent. The codes tell the failures apart: 2 for writing the transfer file, 3 for
        // a create that did not succeed.
        if (!write_file_atomic(paths().transfer_file(), transfer)) ::_exit(2);
        const CreateOutcome out =
            child_db.create("Round " + std::to_string(round) + "." + std::to_string(i));
        if (out.result != CreateResult::created) ::_exit(3);
        // Every third location is removed again, so a kill can also fall within a removal. Two out
        // of three stay, so the list is not emptied.
        if (i % 3 == 2) child_db.remove(out.active);
      }
    }
    ::usleep(static_cast<useconds_t>(delay_microseconds(random)));
    ::kill(child, SIGKILL);
    // The wait ends only when the child is gone, so the checks below do not race with a write
    // still in progress. It also tells a killed child from one that gave up by itself.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);
    ++kills;

    const ListFileRead read = db().read_list();
    // No list file is a valid state: the child was killed before its first create had written one.
    // Locations are not cleared between rounds, so later rounds go on from the list left by
    // earlier ones.
    if (!fs::exists(paths().list_file())) continue;
    if (!read.list.entries.empty()) ++rounds_with_locations;
    ASSERT_EQ(read.state, ListFileState::valid) << "round " << round;
    for (const auto& entry : read.list.entries) {
      EXPECT_TRUE(fs::exists(paths().index_file(entry.site_id))) << entry.site_id;
      EXPECT_TRUE(fs::exists(paths().graph_file(entry.site_id))) << entry.site_id;
      // Comparing sizes shows that a listed graph file is complete, not merely present.
      EXPECT_EQ(fs::file_size(paths().graph_file(entry.site_id)), transfer.size());
    }
  }
  EXPECT_EQ(kills, 30);
  EXPECT_GT(rounds_with_locations, 0);  // the children got far enough to list locations
}

}  // namespace
}  // namespace qvr::database
