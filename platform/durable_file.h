// Durable file replacement: a file is written beside its target under a work name, flushed to
// the disk, and only then renamed over the target, so that a crash, a kill or a full disk at
// any moment leaves either the old file or the new one whole, never a mixture or a stub.
//
// A rename is only as durable as its directory: commit() syncs the directory unless told to
// leave that to the caller, who then syncs it once for several files (sync_directory) before
// anything that names them is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "common/result.h"

namespace qvr::platform {

// Whether a commit makes its rename durable at once or leaves the directory sync to the caller.
enum class DirectorySync { now, by_caller };

// The work file written beside target: the same stem with the extension $$$ (TEMP.$$$ itself
// gets TEMP.$$$$), keeping to the upper-case 8.3 names of the program directory.
std::filesystem::path work_path_beside(const std::filesystem::path& target);

// A replacement in progress: created empty beside its target, written at offsets or
// appended to, then committed (target replaced) or discarded (target untouched). Destroying
// an uncommitted one discards it.
class ReplacementFile {
 public:
  // Creates (or empties) the work file beside target.
  static Result<ReplacementFile> create(const std::filesystem::path& target);

  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&& other) noexcept;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  // Writes bytes at a byte offset of the work file, or behind everything written so far.
  Status write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  Status append(std::span<const std::uint8_t> bytes);
  std::uint64_t size() const { return end_; }

  // Flushes what was written so far to the disk; the file stays open and uncommitted (for
  // several files that are to be put in place together, once all of them are complete).
  Status flush();
  // Flushes the work file to the disk, closes it, renames it over the target and (with
  // DirectorySync::now) syncs the target's directory. On failure the work file is removed and
  // the target is as it was; a directory the file system cannot sync is not a failure.
  Status commit(DirectorySync sync = DirectorySync::now);
  // Closes and removes the work file.
  void discard();

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& work_path() const { return work_; }

 private:
  ReplacementFile(std::intptr_t handle, std::filesystem::path target, std::filesystem::path work);

  std::intptr_t handle_ = -1;  // the open work file (a descriptor; -1 when closed)
  std::filesystem::path target_;
  std::filesystem::path work_;
  std::uint64_t end_ = 0;
  bool flushed_ = false;  // nothing was written since the last flush()
};

// Replaces (or creates) target with bytes.
Status replace_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                    DirectorySync sync = DirectorySync::now);

// Replaces (or creates) target with a copy of source, streamed; target changes only once the
// whole copy is on the disk.
Status copy_file_replacing(const std::filesystem::path& source, const std::filesystem::path& target,
                           DirectorySync sync = DirectorySync::now);

// Makes the renames and removals done in directory durable.
Status sync_directory(const std::filesystem::path& directory);

}  // namespace qvr::platform
