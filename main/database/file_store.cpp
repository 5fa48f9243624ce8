/*
 * Gives the location database its file access. Reads are done here with a descriptor that closes
 * itself, while replacing, copying and removing files are passed on to the platform layer.
 * Failures come back as values: an error text with the path from a whole-file read, nullopt from
 * the size and free space queries, and false from a removal.
 */
#include "main/database/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/native_file.h"

namespace qvr::database {

namespace fs = std::filesystem;

namespace {

std::string describe_errno(int error_number) { return std::strerror(error_number); }

// Closes a descriptor on every path out of a function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  // A copy would close the same descriptor twice.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::uintmax_t> system_free_bytes(const fs::path& path) {
  std::error_code error;
  // An empty path stands for the current directory. The result is the space available to an
  // ordinary user, which can be less than the total free space.
  const fs::space_info info = fs::space(path.empty() ? fs::path(".") : path, error);
  if (error) return std::nullopt;
  return info.available;
}

FreeSpaceProbe system_free_space_probe() { return &system_free_bytes; }

Result<std::vector<std::uint8_t>> read_whole_file(const fs::path& path) {
  FileDescriptor fd(platform::open_descriptor(path, O_RDONLY));
  if (fd.get() < 0)
    return make_error("Cannot open " + path.string() + ": " + describe_errno(errno));
  struct stat info {};
  // A directory can be opened for reading too, so the type is checked before any bytes are read.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return make_error("Cannot read " + path.string() + ": not a regular file");
  }
  std::vector<std::uint8_t> bytes;
  // The size just saves reallocations. The loop reads to the end of the file, so one that has
  // grown or shrunk since is still returned as found.
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[65536];
  for (;;) {
    const auto got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0) {
      // A signal interrupted the read before any data came, so it is tried again.
      if (errno == EINTR) continue;
      return make_error("Cannot read " + path.string() + ": " + describe_errno(errno));
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

std::optional<std::uintmax_t> regular_file_size(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  const std::uintmax_t size = fs::file_size(path, error);
  // The file can vanish between the two calls, which also gives nullopt.
  if (error) return std::nullopt;
  return size;
}

Status write_file_atomic(const fs::path& target, std::span<const std::uint8_t> bytes,
                         platform::DirectorySync sync) {
  return platform::replace_file(target, bytes, sync);
}

Status copy_file_atomic(const fs::path& source, const fs::path& target,
                        platform::DirectorySync sync) {
  return platform::copy_file_replacing(source, target, sync);
}

bool remove_file_if_exists(const fs::path& path) {
  if (platform::remove_file(path) == 0) return true;
  // A file that was already gone counts as removed.
  return errno == ENOENT;
}

}  // namespace qvr::database
