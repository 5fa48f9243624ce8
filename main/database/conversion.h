// Conversion of a transfer file (header + analyzer data area, big-endian) into a location:
// the event index file and the event graph file.
//
// convert_transfer_image does the whole conversion in memory and touches no file: it walks the
// event chain (every link checked), builds one index record per event (per recorded channel
// for waveform and RMS events), and returns the graph file image: the transfer file with every
// known field made little-endian and each waveform's samples regrouped by channel.
// write_location_files then puts the two files in place; the transfer file itself is left
// alone, so a failure at any point loses nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "main/database/file_store.h"
#include "main/database/index_file.h"
#include "main/database/location_paths.h"

namespace qvr::database {

// Graph-file positions (1-based) of the data area's fixed parts.
inline constexpr std::int32_t kFirstRecordPosition = 1537;
inline constexpr std::int32_t kFirstSetupPosition = 357;
inline constexpr std::int32_t kFirstSensorPosition = 261;
inline constexpr std::int32_t kEndAddressPosition = 1389;
inline constexpr std::int32_t kEventCountPosition = 1393;
// Only the first 65534 bytes of a longer waveform sample area are used.
inline constexpr std::size_t kMaxSampleAreaBytes = 65534;
// The conversion gives up when the drive has this many free bytes or fewer.
inline constexpr std::uintmax_t kMinimumFreeBytes = 1024;

inline constexpr const char* kNotEnoughDiskSpace = "Not Enough Disk Space!";

struct ConversionHooks {
  // Receives "Processing event 5 of 120" once per record.
  std::function<void(const std::string&)> progress;
};

enum class ConversionFailure {
  none,
  disk_full,         // "Not Enough Disk Space!"
  damaged_transfer,  // the transfer file cannot be read as analyzer memory
  file_error,        // reading or writing a file failed
};

struct ConvertedLocation {
  std::vector<std::uint8_t> graph;  // the event graph file
  IndexFile index;                  // the event index file
  std::string date_time;            // "mm/dd/yyhh:mm:ss" from the transfer header
  int event_count = 0;              // the analyzer's event count (data area offset 1136)
  int regular_events = 0;           // records numbered up to 9999
  int extra_events = 0;             // records numbered above 9999
  // When TEMP.$$$ was last written (read_and_convert_transfer_file); the graph file gets the
  // same time, as a moved file keeps its own, which tells a TEMP.$$$ a Create has already
  // made a location from (and could not remove) from data read again later.
  std::optional<std::filesystem::file_time_type> transfer_written;
};

struct ConversionOutcome {
  ConversionFailure failure = ConversionFailure::none;
  std::string message;  // for the alert; empty on success
  ConvertedLocation location;
  bool ok() const { return failure == ConversionFailure::none; }
};

// Converts a whole transfer file image in memory.
ConversionOutcome convert_transfer_image(ByteView transfer_file, const ConversionHooks& hooks);

// Reads the transfer file of paths and converts it in memory; nothing is written.
ConversionOutcome read_and_convert_transfer_file(
    const LocationPaths& paths, const std::function<void(const std::string&)>& progress);

// Writes INDX<site>.DTA and GRAF<site>.DTA of a converted location (a failed conversion is
// handed back as it is). One free-space check first: the drive must hold both files and
// kMinimumFreeBytes more. Each file is written beside its name, flushed once and renamed into
// place, then the directory is synced once, so both are durable before anything names them.
// On any failure neither file is left behind. The transfer file is never touched here: the
// caller removes it once the location is listed. The graph image is released on success.
ConversionOutcome write_location_files(const LocationPaths& paths, const std::string& site_id,
                                       ConversionOutcome converted,
                                       const FreeSpaceProbe& free_space);

// Both steps: read and convert the transfer file, then write the location's files.
ConversionOutcome convert_to_location(const LocationPaths& paths, const std::string& site_id,
                                      const FreeSpaceProbe& free_space,
                                      const std::function<void(const std::string&)>& progress);

}  // namespace qvr::database
