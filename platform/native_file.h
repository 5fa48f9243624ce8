// The few file calls that differ between POSIX and Windows, so the code above the platform
// layer writes them once: descriptors opened binary and not inherited by child processes,
// flushing a file to the disk, writing at an offset, making a rename survive a crash,
// replacing a file by another, and C streams on paths that may hold any character.
//
// POSIX: open(2) with O_CLOEXEC, fsync, pwrite, rename(2). Windows: _wopen with _O_BINARY
// and _O_NOINHERIT, FlushFileBuffers, WriteFile at an offset, MoveFileEx replacing the
// target. Failures return -1 (nullptr for streams) with errno set, as the POSIX calls do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace qvr::platform {

// open(2) flags O_RDONLY, O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND (from <fcntl.h>).
int open_descriptor(const std::filesystem::path& path, int flags, int mode = 0644);
// Writes the file's data and size through to the disk.
int sync_descriptor(int fd);
// Writes up to size bytes at offset; the count written, or -1.
long long write_descriptor_at(int fd, const void* data, std::size_t size, std::uint64_t offset);
// Makes names changed in directory (a rename, a new file) survive a crash; nothing to do
// where the file system journals them itself (Windows). 0, or -1 with errno.
int sync_directory_entries(const std::filesystem::path& directory);
// Renames from to to, replacing to when it exists.
int rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to);
// Deletes a file.
int remove_file(const std::filesystem::path& path);
// std::fopen for a path of any characters; give the mode with "b" for product files.
std::FILE* open_stream(const std::filesystem::path& path, const char* mode);
// The file of the running program (/proc/self/exe; GetModuleFileName); empty when unknown.
std::filesystem::path running_program();
// A regular file the system would start as a program.
bool is_executable_file(const std::filesystem::path& path);

}  // namespace qvr::platform
