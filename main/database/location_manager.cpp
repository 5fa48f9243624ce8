/*
 * Carries out the work behind the location dialogs: listing, creating, backing up, restoring,
 * renaming and removing locations, and reporting their size. No list is kept between calls:
 * methods that need it read the file afresh, and those that change it write it back whole. A new
 * location gets its index and graph files before the list names them, and a removed one leaves the
 * list before its files go, so an interruption leaves unlisted files rather than an entry without
 * data. Outcomes carry alerts and the new active location for the caller to show and adopt.
 */
#include "main/database/location_manager.h"

#include <algorithm>
#include <cmath>

#include "common/analyzer/encodings.h"
#include "common/basic_text.h"
#include "main/database/backup_set.h"

namespace qvr::database {

namespace fs = std::filesystem;

namespace {

// Only the blank character is dropped, not tabs. A text of blanks only becomes empty, which create
// and rename take as no name typed.
std::string without_leading_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string padded_name(std::string_view name) {
  std::string out(name.substr(0, kLocationNameWidth));
  out.resize(kLocationNameWidth, ' ');
  return out;
}

// Disk space is counted in whole units of 512 bytes: 1 gives 512, 512 stays 512, 513 gives 1024
// and 0 stays 0.
std::uintmax_t round_up_512(std::uintmax_t bytes) { return (bytes + 511) / 512 * 512; }

// The drive letter typed into a one-character field, upper-cased; 0 when it is not A to Z.
char drive_letter(std::string_view field) {
  const std::string text = without_leading_blanks(field);
  if (text.empty()) return 0;
  char c = text[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return (c >= 'A' && c <= 'Z') ? c : 0;
}

Alert alert_at(std::string text, int top, int bottom, int left, int right) {
  return Alert{std::move(text), top, bottom, left, right};
}

// For problems the user can answer inside the open dialog, such as by choosing another drive.
DialogOutcome stay_with(Alert alert) {
  DialogOutcome outcome;
  outcome.action = DialogAction::stay;
  outcome.beep = true;
  outcome.alert = std::move(alert);
  return outcome;
}

// For problems another try in the same dialog would not cure.
DialogOutcome close_with(Alert alert) {
  DialogOutcome outcome;
  outcome.action = DialogAction::close;
  outcome.beep = true;
  outcome.alert = std::move(alert);
  return outcome;
}

}  // namespace

std::string drive_message(std::string_view before, char letter) {
  return std::string(before) + letter + ":";
}

// The name is padded again, so it has its 42 characters even if the entry was not built by make or
// decode.
ActiveLocation ActiveLocation::of(const LocationEntry& entry) {
  ActiveLocation active;
  active.name = padded_name(entry.name);
  active.site_id = entry.site_id;
  active.last_event_number = entry.last_event_number;
  return active;
}

// A letter without a directory gives nullopt, which backup and restore report as a drive they
// cannot use.
std::optional<fs::path> DriveMap::directory_of(char letter) const {
  const auto found = directories.find(letter);
  if (found == directories.end()) return std::nullopt;
  return found->second;
}

LocationDatabase::LocationDatabase(LocationPaths paths, FreeSpaceProbe free_space)
    : paths_(std::move(paths)), free_space_(std::move(free_space)) {
  // An empty probe is replaced here, so backup and restore can call free_space_ without testing
  // it.
  if (!free_space_) free_space_ = system_free_space_probe();
}

ListFileRead LocationDatabase::read_list() const {
  Result<std::vector<std::uint8_t>> file = read_whole_file(paths_.list_file());
  if (!file) return ListFileRead{};
  return decode_location_list(*file);
}

SelectList LocationDatabase::select_list() const {
  SelectList select;
  const ListFileRead read = read_list();
  // Damage has its own message, so the user is not told that there are no locations while the file
  // still holds some.
  if (read.state == ListFileState::damaged) {
    select.alert =
        alert_at("The location list file is damaged:|" + read.problem + ".", 11, 15, 14, 66);
    return select;
  }
  if (read.state == ListFileState::absent || read.list.entries.empty()) {
    select.alert = alert_at(kNoLocations, 12, 14, 23, 57);
    return select;
  }
  select.entries = read.list.entries;
  // Lines and entries run in step: the index of a chosen line is also the index of its entry.
  for (const auto& entry : select.entries) select.lines.push_back(entry.list_line());
  return select;
}

// Common start of create and restore. The directory is made first because both go on to write
// files into it. A damaged list is refused, since writing a new one would replace whatever it
// still holds; an absent one starts empty with next site number 1.
Result<LocationList> LocationDatabase::list_for_adding() const {
  if (Status made = paths_.ensure_database_directory(); !made) return make_error(made.error());
  ListFileRead read = read_list();
  if (read.state == ListFileState::damaged) {
    return make_error("The location list file is damaged (" + read.problem +
                      "); it was left as it is.");
  }
  if (read.state == ListFileState::absent) return LocationList{};
  return std::move(read.list);
}

Status LocationDatabase::write_list(const LocationList& list) const {
  return write_file_atomic(paths_.list_file(), list.encode());
}

// Finds the first free number from next_site_number on and returns its ID with the number to try
// next time. With 9999 as the start and already in use, the search goes on at 0000. The list is
// not changed: the caller stores the second value once the location's files exist.
std::optional<std::pair<std::string, int>> LocationDatabase::allocate_site_id(
    const LocationList& list) {
  auto advance = [](int number) { return number < 9999 ? number + 1 : 0; };
  int number = list.next_site_number;
  for (int tries = 0; tries < kSiteNumberCount; ++tries) {
    // Dereferencing relies on a number from 0 to 9999. decode_location_list lets no other start
    // through, and advance stays in that range.
    const std::string site_id = *site_id_text(number);
    if (!list.find_site(site_id)) return std::make_pair(site_id, advance(number));
    number = advance(number);
  }
  return std::nullopt;
}

CreateOutcome LocationDatabase::create(std::string_view typed_name,
                                       const std::function<void(const std::string&)>& progress) {
  CreateOutcome outcome;
  const std::string name = without_leading_blanks(typed_name);
  // Checked before anything is read or written, so the transfer file is untouched and the user can
  // type a name again.
  if (name.empty()) {
    outcome.result = CreateResult::empty_name;
    outcome.beep = true;
    outcome.transfer_file_kept = true;
    return outcome;
  }
  // Fills in the shared outcome, so a failure kind set before the call is kept. Whether the
  // transfer file is still there is asked of the disk, not assumed from the step that failed.
  auto failed = [&](CreateResult result, std::string message) {
    outcome.result = result;
    outcome.beep = true;
    outcome.alert = alert_at(std::move(message), 10, 12, 22, 62);
    outcome.active = ActiveLocation::none();
    outcome.transfer_file_kept = regular_file_size(paths_.transfer_file()).has_value();
    return outcome;
  };

  // The list and a free site ID are settled before the conversion, so an unusable list ends the
  // work early.
  Result<LocationList> list = list_for_adding();
  if (!list) return failed(CreateResult::list_unusable, list.error());
  const auto site = allocate_site_id(*list);
  if (!site)
    return failed(CreateResult::list_unusable, "Every site ID from 0000 to 9999 is in use.");
  const auto& [site_id, next_site_number] = *site;

  // A failure is not answered here: the outcome goes on through write_location_files, and one test
  // after that covers both steps.
  ConversionOutcome converted = read_and_convert_transfer_file(paths_, progress);
  if (converted.ok()) {
    if (const std::optional<std::size_t> listed = location_holding(*list, converted.location)) {
      // A Create that was cut off after the list named the new location left TEMP.$$$
      // behind: these data are that location already, and a second one would be a copy.
      const LocationEntry& entry = list->entries[*listed];
      // Nothing is lost: location_holding has found the same bytes in the graph file of the listed
      // location.
      remove_file_if_exists(paths_.transfer_file());
      outcome.result = CreateResult::already_listed;
      outcome.beep = true;
      outcome.alert = alert_at("These data are already the location|" + entry.trimmed_name() + ".",
                               10, 13, 16, 64);
      outcome.entry = entry;
      outcome.list_place = *listed;
      outcome.active = ActiveLocation::of(entry);
      return outcome;
    }
  }
  converted = write_location_files(paths_, site_id, std::move(converted), free_space_);
  if (!converted.ok()) {
    outcome.failure = converted.failure;
    return failed(CreateResult::conversion_failed, converted.message);
  }

  // Date and time stand back to back: "07/04/9413:45:10" gives "07/04/94" and "13:45:10". The
  // event count is narrowed to the signed 16 bits of the list field, so 40000 becomes -25536;
  // location_holding narrows the same way before it compares.
  const std::string& date_time = converted.location.date_time;
  LocationEntry entry =
      LocationEntry::make(name, date_time.substr(0, 8), date_time.substr(8, 8),
                          static_cast<std::int16_t>(converted.location.event_count), site_id);
  // Only the copy in memory moves on. If a later step fails, the file still has the old number and
  // the ID is not used up.
  list->next_site_number = next_site_number;
  // The entry is passed as a copy, because the outcome and the active location need it below.
  const std::size_t place = list->insert_sorted(entry);
  if (Status written = write_list(*list); !written) {
    // No list names these files now, so they are taken away. The transfer file stays, and the same
    // data can be tried again.
    remove_file_if_exists(paths_.index_file(site_id));
    remove_file_if_exists(paths_.graph_file(site_id));
    outcome.failure = ConversionFailure::file_error;
    return failed(CreateResult::conversion_failed, written.error());
  }
  // The location is listed: the transfer file has become its graph file.
  remove_file_if_exists(paths_.transfer_file());

  outcome.result = CreateResult::created;
  outcome.beep = true;
  outcome.entry = entry;
  outcome.list_place = place;
  outcome.active = ActiveLocation::of(entry);
  return outcome;
}

// Tells whether the waiting transfer file has already become a location, as after a create that
// was interrupted before deleting it. An empty or unreadable list, or a failed conversion, counts
// as no. The list is tested first, which spares the conversion when nothing could match.
std::optional<LocationEntry> LocationDatabase::listed_transfer_file() const {
  const ListFileRead read = read_list();
  if (read.state != ListFileState::valid || read.list.entries.empty()) return std::nullopt;
  const ConversionOutcome converted = read_and_convert_transfer_file(paths_, {});
  if (!converted.ok()) return std::nullopt;
  const std::optional<std::size_t> place = location_holding(read.list, converted.location);
  if (!place) return std::nullopt;
  return read.list.entries[*place];
}

std::optional<std::size_t> LocationDatabase::location_holding(
    const LocationList& list, const ConvertedLocation& converted) const {
  const std::string& date_time = converted.date_time;
  // Without the time of the transfer file the test below has nothing to compare, so no entry can
  // match.
  if (!converted.transfer_written) return std::nullopt;
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    const LocationEntry& entry = list.entries[i];
    // The cheap tests on the entry come first, and files are opened only for those that pass. The
    // site ID must be a proper number because the path of the graph file is built from it.
    if (entry.date != date_time.substr(0, 8) || entry.time != date_time.substr(8, 8) ||
        entry.last_event_number != static_cast<std::int16_t>(converted.event_count) ||
        !site_number_of(entry.site_id)) {
      continue;
    }
    // The graph file carries the time of the TEMP.$$$ it was made from: the same data read
    // again later (the same data disk twice) are a new TEMP.$$$ and a new location.
    const fs::path graph = paths_.graph_file(entry.site_id);
    // With an error code a graph file that cannot be examined just rules out its entry; the other
    // overload would throw.
    std::error_code error;
    const auto graph_written = fs::last_write_time(graph, error);
    if (error || graph_written != *converted.transfer_written) continue;
    const Result<std::vector<std::uint8_t>> bytes = read_whole_file(graph);
    // Equal times alone do not settle it; the contents must agree byte for byte.
    if (bytes && *bytes == converted.graph) return i;
  }
  return std::nullopt;
}

Alert LocationDatabase::cancel_warning() { return alert_at(kCancelWarning, 10, 13, 20, 59); }

Status LocationDatabase::discard_transfer_file() {
  if (!remove_file_if_exists(paths_.transfer_file())) {
    return make_error("Cannot delete " + paths_.transfer_file().string());
  }
  return Status::success();
}

// Copies the active location to another drive. The checks go from the drive letter to the drive,
// the list and the free space, and nothing is written until all have passed. Without an active
// location or a proper letter there is nothing to do, and a plain outcome is returned.
DialogOutcome LocationDatabase::backup(const ActiveLocation& active, std::string_view drive_field,
                                       const DriveMap& drives,
                                       const std::function<void(const std::string&)>& working) {
  if (!active.present()) return DialogOutcome{};
  const char letter = drive_letter(drive_field);
  if (letter == 0) return DialogOutcome{};
  if (letter == drives.current_drive) {
    return stay_with(
        alert_at(drive_message("Can't backup to the default drive ", letter), 12, 14, 17, 62));
  }
  const std::optional<fs::path> target = drives.directory_of(letter);
  // A letter without a directory and a probe without an answer both end as nullopt and share one
  // message.
  const std::optional<std::uintmax_t> free = target ? free_space_(*target) : std::nullopt;
  if (!free)
    return stay_with(alert_at(drive_message("Error reading drive ", letter), 12, 14, 24, 55));

  // The entry is taken from the list by site ID, so the backup gets the listed name, date and time
  // rather than what the caller holds.
  const ListFileRead read = read_list();
  const std::optional<std::size_t> place =
      read.state == ListFileState::valid ? read.list.find_site(active.site_id) : std::nullopt;
  if (!place || !site_number_of(active.site_id)) {
    return close_with(alert_at("The active location is not in the location list.", 12, 14, 14, 66));
  }
  const LocationEntry& entry = read.list.entries[*place];
  const fs::path index = paths_.index_file(active.site_id);
  const fs::path graph = paths_.graph_file(active.site_id);
  // One unit for the entry record plus each file rounded up: an index of 1000 bytes and a graph of
  // 5000 need 512 + 1024 + 5120 = 6656. A file whose size cannot be read counts as 0.
  const std::uintmax_t needed = 512 + round_up_512(regular_file_size(index).value_or(0)) +
                                round_up_512(regular_file_size(graph).value_or(0));
  if (needed > *free) return stay_with(alert_at("Not Enough Disk Space!", 12, 14, 15, 65));

  // The callback may be empty, and calling an empty std::function throws.
  if (working) working(drive_message("Backing up to drive ", letter) + "...");
  const Alert write_error =
      alert_at(drive_message("Error writing to drive ", letter), 12, 14, 24, 56);
  // The copies are checked too: a backup that silently lacks its data is worse than none.
  if (!write_backup_set(*target, entry, index, graph)) return close_with(write_error);
  return DialogOutcome{};
}

// Adds the location of a backup set to the list under a new site ID. The three files are read into
// memory and checked before the database is touched, so a bad set changes nothing.
DialogOutcome LocationDatabase::restore(std::string_view drive_field, const DriveMap& drives,
                                        const std::function<void(const std::string&)>& working) {
  const char letter = drive_letter(drive_field);
  if (letter == 0) return DialogOutcome{};
  if (letter == drives.current_drive) {
    DialogOutcome outcome;
    outcome.action = DialogAction::stay;
    outcome.beep = true;
    return outcome;
  }
  // Built early because several failures below share it, and the message for an incomplete set
  // begins with its text.
  const Alert unable =
      alert_at(drive_message("Unable to restore from drive ", letter), 12, 14, 23, 57);
  const std::optional<fs::path> source = drives.directory_of(letter);
  if (!source) return stay_with(unable);
  const Result<std::vector<std::uint8_t>> entry_file = read_whole_file(*source / kBackupEntryName);
  const Result<std::vector<std::uint8_t>> index_file = read_whole_file(*source / kBackupIndexName);
  const Result<std::vector<std::uint8_t>> graph_file = read_whole_file(*source / kBackupGraphName);
  if (!entry_file || entry_file->size() < kListRecordSize || !index_file || !graph_file) {
    return stay_with(unable);
  }
  const std::uintmax_t needed =
      300 + round_up_512(index_file->size()) + round_up_512(graph_file->size());
  // The space is needed where the database lives, not on the drive being read.
  const std::optional<std::uintmax_t> free = free_space_(paths_.program_directory());
  if (!free || needed > *free) {
    return stay_with(alert_at("Can't restore! Not Enough Disk Space!", 12, 14, 20, 61));
  }
  // The size was tested above, so a whole record is there; bytes after the first 270 are ignored.
  const LocationEntry saved = LocationEntry::decode(ByteView(*entry_file).sub(0, kListRecordSize));
  if (const auto problem = backup_set_problem(saved, *index_file, *graph_file)) {
    return stay_with(
        alert_at(unable.text + "|The backup set is not whole:|" + *problem + ".", 11, 15, 17, 64));
  }

  if (working) working(drive_message("Restoring from drive ", letter) + "...");
  Result<LocationList> list = list_for_adding();
  if (!list) return close_with(alert_at(list.error(), 11, 15, 10, 70));
  // The ID saved in the backup is not used again, so a listed location is not replaced; restoring
  // the same set twice lists it twice.
  const auto site = allocate_site_id(*list);
  if (!site)
    return close_with(alert_at("Every site ID from 0000 to 9999 is in use.", 12, 14, 17, 62));
  const auto& [site_id, next_site_number] = *site;

  const LocationEntry entry =
      LocationEntry::make(saved.name, saved.date, saved.time, saved.last_event_number, site_id);
  const fs::path index = paths_.index_file(site_id);
  const fs::path graph = paths_.graph_file(site_id);
  // The files go in place first (one directory sync for both); the list names them only once
  // both are complete.
  Status copied = write_file_atomic(index, *index_file, platform::DirectorySync::by_caller);
  // Each step runs only if the one before succeeded, so copied holds the first error.
  if (copied) copied = write_file_atomic(graph, *graph_file, platform::DirectorySync::by_caller);
  // Has to come before write_list: otherwise the list could reach the disk while the names of the
  // new files had not.
  if (copied) copied = platform::sync_directory(paths_.database_directory());
  if (!copied) {
    // Either file may exist at this point, depending on the step that failed, so both are removed.
    remove_file_if_exists(index);
    remove_file_if_exists(graph);
    return close_with(unable);
  }
  // Stored only now that the files are in place, as in create.
  list->next_site_number = next_site_number;
  list->insert_sorted(entry);
  if (Status written = write_list(*list); !written) {
    remove_file_if_exists(index);
    remove_file_if_exists(graph);
    return close_with(alert_at(written.error(), 11, 15, 10, 70));
  }
  DialogOutcome outcome;
  outcome.new_active = ActiveLocation::of(entry);
  return outcome;
}

// Changes the name in the list and in the active location; the files are found by site ID and need
// no change. An empty name, no active location or one that is not listed leaves everything as it
// is.
DialogOutcome LocationDatabase::rename(const ActiveLocation& active, std::string_view typed_name) {
  const std::string name = without_leading_blanks(typed_name);
  if (name.empty() || !active.present()) return DialogOutcome{};
  ListFileRead read = read_list();
  if (read.state != ListFileState::valid) return DialogOutcome{};
  const std::optional<std::size_t> place = read.list.find_site(active.site_id);
  if (!place) return DialogOutcome{};
  // The entry keeps its place even if the new name sorts elsewhere, so the list can be out of
  // order afterwards; insert_sorted allows for that.
  read.list.entries[*place].name = padded_name(name);
  if (Status written = write_list(read.list); !written) {
    return close_with(alert_at(written.error(), 11, 15, 10, 70));
  }
  DialogOutcome outcome;
  ActiveLocation renamed = active;
  renamed.name = padded_name(name);
  outcome.new_active = renamed;
  return outcome;
}

DialogOutcome LocationDatabase::remove(const ActiveLocation& active) {
  if (!active.present()) return DialogOutcome{};
  ListFileRead read = read_list();
  if (read.state != ListFileState::valid) return DialogOutcome{};
  const std::optional<std::size_t> place = read.list.find_site(active.site_id);
  if (!place) return DialogOutcome{};
  read.list.entries.erase(read.list.entries.begin() + static_cast<std::ptrdiff_t>(*place));
  // The list stops naming the location before its files go.
  if (read.list.entries.empty()) {
    if (!remove_file_if_exists(paths_.list_file())) {
      return close_with(alert_at("Cannot delete the location list file.", 12, 14, 20, 60));
    }
  } else if (Status written = write_list(read.list); !written) {
    return close_with(alert_at(written.error(), 11, 15, 10, 70));
  }
  // Paths are built only from a proper site number; with any other ID just the entry goes.
  if (site_number_of(active.site_id)) {
    remove_file_if_exists(paths_.index_file(active.site_id));
    remove_file_if_exists(paths_.graph_file(active.site_id));
  }
  DialogOutcome outcome;
  outcome.new_active = ActiveLocation::none();
  outcome.run_select = true;
  return outcome;
}

// No blank is written before the numbers, so the spacing there rests on what number_text puts in
// front of them.
std::string size_report_text(int event_count, int percent, float size, const std::string& unit) {
  return "|There are" + number_text(static_cast<long>(event_count)) +
         " events in the active location.|They occupied" + number_text(static_cast<long>(percent)) +
         "% of the 433 memory.|The file uses" + number_text(static_cast<double>(size)) + unit +
         " of disk space.";
}

Result<SizeReport> LocationDatabase::size_report(const ActiveLocation& active) const {
  if (!active.present() || !site_number_of(active.site_id)) {
    return make_error("There is no active location.");
  }
  const fs::path graph_path = paths_.graph_file(active.site_id);
  const fs::path index_path = paths_.index_file(active.site_id);
  const auto index_size = regular_file_size(index_path);
  Result<std::vector<std::uint8_t>> graph = read_whole_file(graph_path);
  if (!graph || !index_size) return make_error("The files of the active location cannot be read.");
  const ByteView bytes(*graph);
  // The position constants count from 1 and ByteView from 0, hence the - 1 here and below.
  if (!bytes.has(kEventCountPosition - 1, 2)) {
    return make_error("The event graph file of the active location is damaged.");
  }
  SizeReport report;
  report.event_count = bytes.le16s(kEventCountPosition - 1);
  const std::int64_t end_address = bytes.le32s(kEndAddressPosition - 1);
  // Whole percents, cut and not rounded: 10000 past the first record address gives 10000 / 4587 =
  // 2. The clamp makes a nearly empty memory show as 1 and keeps the figure from passing 100.
  const std::int64_t used = (end_address - analyzer::kFirstRecordAddress) / 4587;
  report.percent = static_cast<int>(std::clamp<std::int64_t>(used, 1, 100));

  // A megabyte here is 1000 kilobytes of 1024 bytes, so the factor 1000 below turns the fraction
  // into kilobytes: 512000 bytes give 0.5, shown as 500 kilobytes.
  float size = static_cast<float>(graph->size() + *index_size) / 1024000.0f;
  if (size >= 1.0f) {
    report.unit = " megabytes";
  } else {
    size *= 1000.0f;
    report.unit = " kilobytes";
  }
  // Cut to two decimals rather than rounded: 1.239 becomes 1.23.
  report.size = std::floor(size * 100.0f) / 100.0f;
  report.alert =
      alert_at(size_report_text(report.event_count, report.percent, report.size, report.unit), 9,
               15, 17, 64);
  return report;
}

}  // namespace qvr::database
