/*
 * Thin wrappers that pass paths and descriptors to the POSIX calls and hand back their results,
 * leaving errno for the caller to read.
 */
#include "platform/native_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qvr::platform {

int open_descriptor(const std::filesystem::path& path, int flags, int mode) {
  return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

int sync_descriptor(int fd) { return ::fsync(fd); }

long long write_descriptor_at(int fd, const void* data, std::size_t size, std::uint64_t offset) {
  return ::pwrite(fd, data, size, static_cast<off_t>(offset));
}

int sync_directory_entries(const std::filesystem::path& directory) {
  // An empty path means the current directory, which is what parent_path() gives for a bare file
  // name.
  const int fd =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int synced = ::fsync(fd);
  // close may overwrite errno, so the value left by fsync is put back afterwards.
  const int error_number = errno;
  ::close(fd);
  errno = error_number;
  return synced;
}

int rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str());
}

int remove_file(const std::filesystem::path& path) { return ::unlink(path.c_str()); }

std::FILE* open_stream(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

std::filesystem::path running_program() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self;
}

bool is_executable_file(const std::filesystem::path& path) {
  std::error_code error;
  // The file type is tested too, because directories commonly pass the X_OK check.
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace qvr::platform
