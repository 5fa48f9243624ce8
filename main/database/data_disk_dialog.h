// "Read 433 Data Disk": the drive letter dialog and the progress window around the data disk
// reader. The main loop calls run_read_data_disk and, when it returns true, runs the location
// creation on the TEMP.$$$ it left behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "main/database/file_store.h"
#include "main/database/location_paths.h"
#include "main/ui/context.h"
#include "platform/diskette.h"

namespace qvr::database {

// Asks for the source drive (drive_field is the 2-character data disk drive letter kept for
// the run; it is updated with what the user typed), reads the disk into TEMP.$$$ and shows
// every failure as its alert. Returns true only when TEMP.$$$ holds the disk's header and data
// area; false after Cancel, Esc, any failure, and for a disk that holds no cylinders of
// events (nothing is created then, so nothing is to be converted). free_space stands in for
// the drive's free bytes in tests; unset, the system's are used.
// The letter check of the dialog: the typed field without leading blanks, in upper case, and
// the drive it names (0-3 for A-D); nullopt when its first character is not A to D.
struct DriveFieldCheck {
  std::string field;
  std::optional<int> drive;
};
DriveFieldCheck check_drive_field(std::string_view typed);

bool run_read_data_disk(ui::Context& ui, platform::Diskette& diskette, const LocationPaths& paths,
                        std::string& drive_field, const FreeSpaceProbe& free_space = {});

}  // namespace qvr::database
