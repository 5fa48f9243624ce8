// The data disk reader: an analyzer's own diskette read cylinder by cylinder with raw sector
// reads into the transfer file TEMP.$$$, without any screen.
//
// A data disk has two heads and 9216 bytes a cylinder (head 0's 4608, then head 1's), written
// in one of two layouts: 18 sectors of 256 bytes a track (numbered 1-18 on head 0, 19-36 on
// head 1) or 9 sectors of 512 bytes (1-9 on both heads). Cylinder 0 is the disk header;
// cylinders 1 to N hold the analyzer's data area back to back.
//
// The new TEMP.$$$ is written beside the old one and renamed into place only once every
// cylinder is in it, so an earlier TEMP.$$$ stays as it was after any failure and no
// half-written file is ever left under that name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/analyzer/encodings.h"
#include "common/analyzer/transfer_file.h"
#include "main/database/file_store.h"
#include "main/database/location_manager.h"
#include "main/database/location_paths.h"
#include "platform/diskette.h"

namespace qvr::database {

inline constexpr std::size_t kCylinderImageBytes = 9216;
inline constexpr std::size_t kHeadImageBytes = 4608;
// Tries per head before a cylinder read counts as failed.
inline constexpr int kHeadReadTries = 6;

// One of the two layouts a data disk is written in.
struct DiskFormat {
  int sectors_per_track = 0;
  int sector_bytes = 0;
  int head1_first_sector = 0;  // the number of head 1's first sector
};
inline constexpr DiskFormat kEighteenSectorFormat{18, 256, 19};
inline constexpr DiskFormat kNineSectorFormat{9, 512, 1};

// Reads the 9216-byte image of one cylinder in format into image: head 0 then head 1, each
// tried up to kHeadReadTries times. Returns drive_status::kOk or the last failed read's status.
int read_cylinder_image(platform::Diskette& diskette, int drive, int cylinder,
                        const DiskFormat& format, std::span<std::uint8_t> image);

// What cylinder 0 tells about the disk.
struct DataDiskHeader {
  std::string first_version;     // bytes 64 and 65 as four hexadecimal digits ("E300")
  std::string second_version;    // bytes 66 and 67
  std::uint8_t events_byte = 0;  // byte 71
  std::uint32_t save_hundredths = 0;
  std::uint32_t save_day = 0;  // analyzer day number
  int data_cylinders = 0;      // N, the cylinders written after cylinder 0

  // The version this reader knows: "E300", and a second text whose second digit is 3.
  bool version_known() const;
  // The low five bits of byte 71 are clear.
  bool events_valid() const;
  // "mm/dd/yy" and "hh:mm:ss" of the save.
  std::string date_saved() const;
  std::string time_saved() const;
};

// Reads the header fields from the image of cylinder 0 (kCylinderImageBytes bytes).
DataDiskHeader parse_data_disk_header(std::span<const std::uint8_t> cylinder0);

// The event count and data length cylinder 1 holds at the head of the data area.
struct DataAreaSize {
  int event_count = 0;            // BE16 at 1136
  std::uint32_t end_address = 0;  // BE32 at 1132
  // end address - the data area's first address; nullopt when the end address lies before the data
  // area.
  std::optional<std::uint32_t> data_bytes() const;
};
DataAreaSize parse_data_area_size(std::span<const std::uint8_t> cylinder1);

// Bytes of the last cylinder that belong to the data area: data_bytes mod 9216, or the whole
// cylinder when that is 0.
std::size_t last_cylinder_bytes(std::uint32_t data_bytes);

// Texts of the reader's alerts and progress lines.
inline constexpr const char* kNotEnoughMemory = "Not Enough Memory!";
inline constexpr const char* kInvalidDiskVersion = "Invalid Disk Version.";
inline constexpr const char* kInvalidEventsInDisk = "Invalid Events in Disk.";
inline constexpr const char* kInvalidDataLength = "Invalid Data Length in Disk.";
inline constexpr const char* kErrorCreatingWorkFile = "Error creating work file!";
inline constexpr const char* kEscapeWasHit = "<ESC> was hit!";
inline constexpr const char* kReadingTitle = "Reading 433 Data Disk";
inline constexpr const char* kPressEscToAbort = "Press Esc to abort...";

// The 2-character drive field for messages: the text blank-padded (or cut) to 2 characters.
std::string drive_field_text(std::string_view field);

// A line of the progress window; column 0 centres it.
struct ProgressLine {
  int line = 0;
  int column = 0;
  std::string text;
  bool operator==(const ProgressLine&) const = default;
};

struct DiskReadHooks {
  // Receives each progress window line as it changes.
  std::function<void(const ProgressLine&)> show;
  // Looked at once after each cylinder is written, without waiting: true aborts the read.
  std::function<bool()> escape_pressed;
  // Free bytes of the program directory's drive for the space check; unset: the system's.
  FreeSpaceProbe free_space;
};

enum class DiskReadFailure {
  none,
  no_memory,       // "Not Enough Memory!"
  format,          // "Error reading disk format on drive A :"
  drive,           // "Error reading drive A :" (cylinder 0 again, or a data cylinder)
  version,         // "Invalid Disk Version."
  invalid_events,  // "Invalid Events in Disk."
  data_length,     // the end address in cylinder 1 does not fit the cylinders written
  work_file,       // the transfer file could not be prepared or written
  escape,          // "<ESC> was hit!"
};

struct DiskReadOutcome {
  DiskReadFailure failure = DiskReadFailure::none;
  // The alerts to show, in turn, once the progress window is closed (each after a beep).
  std::vector<Alert> alerts;
  // Set on success when TEMP.$$$ holds the disk's events; a disk without data cylinders
  // succeeds without creating anything.
  bool transfer_file_written = false;
  DiskFormat format;
  DataDiskHeader header;
  DataAreaSize data_area;
  bool ok() const { return failure == DiskReadFailure::none; }
};

// Reads the data disk in the drive named by drive_field (its first character, A to D) into
// TEMP.$$$ of paths. On any failure TEMP.$$$ is as it was before.
DiskReadOutcome read_data_disk(platform::Diskette& diskette, std::string_view drive_field,
                               const LocationPaths& paths, const DiskReadHooks& hooks);

}  // namespace qvr::database
