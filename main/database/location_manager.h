// Location management without screens: create, select, backup, restore, rename, delete and
// the size report of the Locations menu. Each operation returns what its dialog has to do next
// (stay or close, beep, which alert to show, the new active location), so that the text-mode
// dialogs are thin layers over this class.
//
// Every change of FILELIST.VLM writes the whole list beside it and renames it into place, and
// the location files are put in place before the list names them and removed only after the
// list no longer does. A crash at any moment leaves a valid list that names only locations
// whose two files exist.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "main/database/conversion.h"
#include "main/database/file_store.h"
#include "main/database/location_list_file.h"
#include "main/database/location_paths.h"

namespace qvr::database {

// The location the Summaries, Events and location commands work on.
struct ActiveLocation {
  std::string name = std::string(kLocationNameWidth, ' ');  // 42 characters
  std::string site_id = "    ";                             // blank when there is none
  int last_event_number = 0;

  bool present() const { return site_id != "    "; }
  static ActiveLocation none() { return {}; }
  static ActiveLocation of(const LocationEntry& entry);
  bool operator==(const ActiveLocation&) const = default;
};

// Which directory each DOS drive letter stands for, and which letter is the current drive
// (the program directory's). Filled by the shell from the settings file.
struct DriveMap {
  char current_drive = 'C';
  std::map<char, std::filesystem::path> directories;

  std::optional<std::filesystem::path> directory_of(char letter) const;
};

// An alert to show: its text ("|" breaks lines) and its window (rows and columns, 1-based).
struct Alert {
  std::string text;
  int top = 0, bottom = 0, left = 0, right = 0;
};

enum class DialogAction {
  stay,   // the dialog stays open for another try
  close,  // the dialog closes
};

// What a dialog does after an operation.
struct DialogOutcome {
  DialogAction action = DialogAction::close;
  bool beep = false;
  std::optional<Alert> alert;
  // Set when the active location changed (to a location, or to none).
  std::optional<ActiveLocation> new_active;
  // Delete: Select runs next.
  bool run_select = false;
};

// The Select window's content.
struct SelectList {
  std::optional<Alert> alert;          // "No locations on file." (or why the list is unusable)
  std::vector<LocationEntry> entries;  // in file order
  std::vector<std::string> lines;      // name (42) + " " + date + " " + time
  static constexpr const char* kTitle = "L O C A T I O N S";
  static constexpr int kWidth = 59;
};

// Result of Create.
enum class CreateResult {
  created,
  empty_name,         // beep and stay in the dialog
  conversion_failed,  // alert shown; no location, no active location; TEMP.$$$ kept
  list_unusable,      // the list file is damaged; nothing was changed
  // TEMP.$$$ is a listed location already (left by a Create that was cut off after the list
  // was written): it has been removed, and that location is the active one.
  already_listed,
};

struct CreateOutcome {
  CreateResult result = CreateResult::created;
  bool beep = false;
  std::optional<Alert> alert;
  ActiveLocation active;       // the new location (or the one already listed), none on failure
  LocationEntry entry;         // the entry written (or found: already_listed)
  std::size_t list_place = 0;  // its 0-based place in the list
  ConversionFailure failure = ConversionFailure::none;
  bool transfer_file_kept = false;  // TEMP.$$$ still holds the received data
};

struct SizeReport {
  int event_count = 0;
  int percent = 0;   // of the analyzer's memory, 1 to 100
  float size = 0;    // in the unit, cut to two decimals
  std::string unit;  // " megabytes" or " kilobytes"
  Alert alert;       // the report's window and text
  static constexpr const char* kButton = "Press space bar to continue...";
};

class LocationDatabase {
 public:
  static constexpr const char* kNoLocations = "No locations on file.";
  static constexpr const char* kCancelWarning =
      "WARNING:  DATA IN THE TEMPORARY|FILE WILL BE LOST !!!";
  static constexpr const char* kRetryButton = "RETRY";
  static constexpr const char* kDiscardButton = "DISCARD DATA";
  static constexpr const char* kCreatedMessage = "Location created, press any key...";
  static constexpr const char* kDeleteQuestion = "Delete active location: Are you sure ?";

  explicit LocationDatabase(LocationPaths paths,
                            FreeSpaceProbe free_space = system_free_space_probe());

  const LocationPaths& paths() const { return paths_; }

  // The list as the file holds it.
  ListFileRead read_list() const;

  // Select: the lines to choose from, or the alert when there is no list.
  SelectList select_list() const;

  // Create: converts TEMP.$$$ into a new location named typed_name (leading blanks removed,
  // cut to 42 characters). progress receives "Processing event n of m".
  CreateOutcome create(std::string_view typed_name,
                       const std::function<void(const std::string&)>& progress = {});
  // The listed location TEMP.$$$ already is (see CreateResult::already_listed), if any.
  std::optional<LocationEntry> listed_transfer_file() const;
  // Alert for Cancel in the Create dialog (buttons kRetryButton and kDiscardButton).
  static Alert cancel_warning();
  // "DISCARD DATA": deletes TEMP.$$$.
  Status discard_transfer_file();

  // Backup of the active location to the drive named by the dialog field. Once every check
  // has passed and just before the files are written, working receives "Backing up to drive
  // X:..." for the dialog's line 5.
  DialogOutcome backup(const ActiveLocation& active, std::string_view drive_field,
                       const DriveMap& drives,
                       const std::function<void(const std::string&)>& working = {});
  // Restore of the backup set on the drive named by the dialog field; it becomes a new location.
  // working receives "Restoring from drive X:..." just before the files are copied.
  DialogOutcome restore(std::string_view drive_field, const DriveMap& drives,
                        const std::function<void(const std::string&)>& working = {});
  // Rename the active location's entry in place.
  DialogOutcome rename(const ActiveLocation& active, std::string_view typed_name);
  // Delete the active location: its entry and both files; the list file with its last entry.
  DialogOutcome remove(const ActiveLocation& active);
  // The Location Size report of the active location.
  Result<SizeReport> size_report(const ActiveLocation& active) const;

  // The site ID a new location gets, and the next site number after it: the list's next site
  // number, passing over numbers a listed location still uses (after the wrap from 9999 to 0).
  static std::optional<std::pair<std::string, int>> allocate_site_id(const LocationList& list);

 private:
  // The list to add to: the file's, or a new one when there is none (or no validity mark).
  Result<LocationList> list_for_adding() const;
  Status write_list(const LocationList& list) const;
  // The listed location whose graph file is the converted TEMP.$$$ and was written after it.
  std::optional<std::size_t> location_holding(const LocationList& list,
                                              const ConvertedLocation& converted) const;

  LocationPaths paths_;
  FreeSpaceProbe free_space_;
};

// "Can't backup to the default drive A:" and the other texts built from a drive letter.
std::string drive_message(std::string_view before, char letter);

// The report text for its numbers.
std::string size_report_text(int event_count, int percent, float size, const std::string& unit);

}  // namespace qvr::database
