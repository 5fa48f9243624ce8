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

// TEMP.$$$, open for the producer. Writes at byte offsets of the file (the data area starts at
// 256). Closing flushes it to the disk; a writer destroyed without close() closes it too.
class TransferFileWriter {
 public:
  ~TransferFileWriter();
  TransferFileWriter(const TransferFileWriter&) = delete;
  TransferFileWriter& operator=(const TransferFileWriter&) = delete;

  // Appends behind everything written so far.
  Status append(std::span<const std::uint8_t> bytes);
  // Writes at a byte offset of the file.
  Status write_at(std::uintmax_t offset, std::span<const std::uint8_t> bytes);
  Status close();
  // Closes and removes the file (a failed or cancelled transfer).
  void discard();
  const std::filesystem::path& path() const { return path_; }

 private:
  friend Result<std::unique_ptr<TransferFileWriter>> prepare_transfer_file_at(
      const LocationPaths&, const std::filesystem::path&, const analyzer::TransferHeader&, int,
      std::uintmax_t, const FreeSpaceProbe&);
  TransferFileWriter(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::filesystem::path path_;
  std::uintmax_t end_ = 0;
};

// Checks the space for event_count events and data_bytes of data area against the free bytes
// of the program directory's drive; fails with "Not Enough Disk Space!" (and creates nothing)
// when the estimate is greater. Otherwise creates (or replaces) TEMP.$$$, writes the header
// from header's version, date and time texts and returns it open behind the header.
Result<std::unique_ptr<TransferFileWriter>> prepare_transfer_file(
    const LocationPaths& paths, const analyzer::TransferHeader& header, int event_count,
    std::uintmax_t data_bytes, const FreeSpaceProbe& free_space);

// The same, but the file is created at path instead of TEMP.$$$: a producer that must not
// replace an earlier TEMP.$$$ before its own data is complete writes beside it and renames
// the finished file into place.
Result<std::unique_ptr<TransferFileWriter>> prepare_transfer_file_at(
    const LocationPaths& paths, const std::filesystem::path& path,
    const analyzer::TransferHeader& header, int event_count, std::uintmax_t data_bytes,
    const FreeSpaceProbe& free_space);

}  // namespace qvr::database
