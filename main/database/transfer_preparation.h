// Prepare transfer file: the free-space check before a transfer or disk read, and the creation
// of TEMP.$$$ with its 256-byte header. The producer (XMODEM, the data disk reader) then writes
// the data area behind the header through the returned writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "common/analyzer/transfer_file.h"
#include "common/result.h"
#include "main/database/file_store.h"
#include "main/database/location_paths.h"
#include "platform/durable_file.h"

namespace qvr::database {

// Bytes the location will need on the drive: graph part + index part + directory part + 1024,
// for an event count X and data bytes D.
struct SpaceEstimate {
  std::uintmax_t graph_bytes = 0;      // (trunc((D + 256) / 4096) + 1) x 4096
  std::uintmax_t index_bytes = 0;      // (trunc((2X + 2) / 4096) + 1) x 4096
  std::uintmax_t directory_bytes = 0;  // 8192 without 433DAT, 4096 without a list file, else 0
  std::uintmax_t total() const { return graph_bytes + index_bytes + directory_bytes + 1024; }
};
SpaceEstimate estimate_transfer_space(const LocationPaths& paths, int event_count,
                                      std::uintmax_t data_bytes);

// TEMP.$$$ being received. The bytes go to a work file beside it (TEMP.$$$$); close() puts
// the finished file in place as TEMP.$$$, flushed to the disk, so that a transfer that is cut
// off, killed or runs out of room never leaves half a transfer file, and an earlier TEMP.$$$
// stays until the new one is whole. A writer destroyed without close() discards its file.
class TransferFileWriter {
 public:
  explicit TransferFileWriter(platform::ReplacementFile file) : file_(std::move(file)) {}
  TransferFileWriter(const TransferFileWriter&) = delete;
  TransferFileWriter& operator=(const TransferFileWriter&) = delete;

  // Appends behind everything written so far.
  Status append(std::span<const std::uint8_t> bytes) { return file_.append(bytes); }
  // Writes at a byte offset of the file.
  Status write_at(std::uintmax_t offset, std::span<const std::uint8_t> bytes) {
    return file_.write_at(offset, bytes);
  }
  // Puts the file in place under its name.
  Status close() { return file_.commit(); }
  // Drops the file being written (a failed or cancelled transfer).
  void discard() { file_.discard(); }
  const std::filesystem::path& path() const { return file_.target(); }

 private:
  platform::ReplacementFile file_;
};

// Checks the space for event_count events and data_bytes of data area against the free bytes
// of the program directory's drive; fails with "Not Enough Disk Space!" (and creates nothing)
// when the estimate is greater. Otherwise creates (or replaces) TEMP.$$$, writes the header
// from header's version, date and time texts and returns it open behind the header.
Result<std::unique_ptr<TransferFileWriter>> prepare_transfer_file(
    const LocationPaths& paths, const analyzer::TransferHeader& header, int event_count,
    std::uintmax_t data_bytes, const FreeSpaceProbe& free_space);

}  // namespace qvr::database
