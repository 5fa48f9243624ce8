// File operations the location database builds on: whole-file reads, atomic replacement,
// copies made by the program itself, and the free bytes of a drive.
//
// Every file the database writes goes through write_file_atomic: the bytes go to a new file
// beside the target, are flushed to the disk, and only then renamed over the target, so a
// crash or a full disk leaves either the old file or the new one, never half of either.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "platform/durable_file.h"

namespace qvr::database {

// Free bytes of the drive holding a path; nullopt when the drive cannot be read. Injected so
// that tests can make a disk "fill up" at a chosen moment.
using FreeSpaceProbe = std::function<std::optional<std::uintmax_t>(const std::filesystem::path&)>;

// The free bytes the operating system reports for the file system of path.
std::optional<std::uintmax_t> system_free_bytes(const std::filesystem::path& path);
FreeSpaceProbe system_free_space_probe();

// The whole file; an error names the file when it cannot be opened or read.
Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path);

// Size of a regular file; nullopt when it does not exist or is not a regular file.
std::optional<std::uintmax_t> regular_file_size(const std::filesystem::path& path);

// Replaces (or creates) target with bytes through the platform's durable replacement: written
// beside target, flushed, renamed over it, and (unless the caller syncs the directory itself)
// the directory synced. On failure the work file is removed and target is untouched.
Status write_file_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         platform::DirectorySync sync = platform::DirectorySync::now);

// Copies source to target the same way (streamed, not read whole): target is replaced only
// when the whole copy is on the disk.
Status copy_file_atomic(const std::filesystem::path& source, const std::filesystem::path& target,
                        platform::DirectorySync sync = platform::DirectorySync::now);

// Removes a file when it exists; false only when it exists and cannot be removed.
bool remove_file_if_exists(const std::filesystem::path& path);

}  // namespace qvr::database
