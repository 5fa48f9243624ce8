#include "main/database/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/native_file.h"

namespace qvr::database {

namespace fs = std::filesystem;

namespace {

std::string describe_errno(int error_number) { return std::strerror(error_number); }

// The work file written beside target before it is renamed into place: the same stem with
// the extension $$$, keeping to the upper-case 8.3 names of the program directory.
fs::path temporary_beside(const fs::path& target) {
  fs::path temp = target;
  temp.replace_extension(".$$$");
  if (temp == target) temp += "$";
  return temp;
}

// Closes a descriptor on every path out of a function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded (a deferred write error shows here).
  bool close_checked() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // At most 1 GiB a call: the Windows runtime counts in unsigned int.
    const auto written =
        ::write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Writes the temporary file by calling fill(fd) and renames it over target.
template <typename Fill>
Status replace_with(const fs::path& target, Fill fill) {
  const fs::path temp = temporary_beside(target);
  FileDescriptor fd(platform::open_descriptor(temp, O_WRONLY | O_CREAT | O_TRUNC, 0644));
  if (fd.get() < 0) {
    return make_error("Cannot create " + temp.string() + ": " + describe_errno(errno));
  }
  Status filled = fill(fd.get());
  int error_number = 0;
  if (filled.ok() && platform::sync_descriptor(fd.get()) != 0) error_number = errno;
  if (!fd.close_checked() && error_number == 0) error_number = errno;
  if (filled.ok() && error_number == 0 && platform::replace_file(temp, target) != 0) {
    error_number = errno;
  }
  if (!filled.ok() || error_number != 0) {
    platform::remove_file(temp);
    if (!filled.ok()) return filled;
    return make_error("Cannot write " + target.string() + ": " + describe_errno(error_number));
  }
  platform::sync_directory(target.parent_path());
  return Status::success();
}

}  // namespace

std::optional<std::uintmax_t> system_free_bytes(const fs::path& path) {
  std::error_code error;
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
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return make_error("Cannot read " + path.string() + ": not a regular file");
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[65536];
  for (;;) {
    const auto got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0) {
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
  if (error) return std::nullopt;
  return size;
}

Status write_file_atomic(const fs::path& target, std::span<const std::uint8_t> bytes) {
  return replace_with(target, [&](int fd) -> Status {
    if (!write_all(fd, bytes.data(), bytes.size())) {
      return make_error("Cannot write " + target.string() + ": " + describe_errno(errno));
    }
    return Status::success();
  });
}

Status copy_file_atomic(const fs::path& source, const fs::path& target) {
  FileDescriptor in(platform::open_descriptor(source, O_RDONLY));
  if (in.get() < 0)
    return make_error("Cannot open " + source.string() + ": " + describe_errno(errno));
  return replace_with(target, [&](int out) -> Status {
    std::uint8_t chunk[65536];
    for (;;) {
      const auto got = ::read(in.get(), chunk, sizeof chunk);
      if (got < 0) {
        if (errno == EINTR) continue;
        return make_error("Cannot read " + source.string() + ": " + describe_errno(errno));
      }
      if (got == 0) return Status::success();
      if (!write_all(out, chunk, static_cast<std::size_t>(got))) {
        return make_error("Cannot write " + target.string() + ": " + describe_errno(errno));
      }
    }
  });
}

bool remove_file_if_exists(const fs::path& path) {
  if (platform::remove_file(path) == 0) return true;
  return errno == ENOENT;
}

}  // namespace qvr::database
