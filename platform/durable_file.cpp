/*
 * Builds the new contents of a file in a work file and renames it over the target as the last
 * step. ReplacementFile owns the open descriptor and the work file together: handle_ is -1 once it
 * is closed, and every operation checks that first. replace_file and copy_file_replacing run
 * create, append and commit in turn, and on an early return they leave the cleanup to the
 * destructor. Errors travel as errno up to the point where a message is made from them.
 */
#include "platform/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/native_file.h"

namespace qvr::platform {

namespace fs = std::filesystem;

namespace {

// The error number is passed in so that a caller can save it before cleanup calls that may change
// errno.
Error system_error(std::string_view what, const fs::path& path, int error_number) {
  return make_error(std::string(what) + " " + path.string() + ": " + std::strerror(error_number));
}

// Writes all of bytes at offset, going on after short writes and interruptions.
bool write_fully(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  std::uint64_t at = offset;
  while (left > 0) {
    const long long written = write_descriptor_at(fd, data, left, at);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write that makes no progress would keep the loop going forever, so it is reported as a
    // full disk. Setting errno gives the caller a reason to show.
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
    at += static_cast<std::uint64_t>(written);
  }
  return true;
}

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

// The work file stays in the target's directory because a rename cannot cross file systems.
// Targets there with the same stem share one work name, A.DAT and A.TXT both giving A.$$$, so
// their replacements must not be open at the same time.
fs::path work_path_beside(const fs::path& target) {
  fs::path work = target;
  work.replace_extension(".$$$");
  if (work == target) work += "$";
  return work;
}

ReplacementFile::ReplacementFile(std::intptr_t handle, fs::path target, fs::path work)
    : handle_(handle), target_(std::move(target)), work_(std::move(work)) {}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      target_(std::move(other.target_)),
      work_(std::move(other.work_)),
      end_(other.end_),
      flushed_(other.flushed_) {}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
  if (this != &other) {
    // The replacement held so far is dropped first, or its descriptor and work file would be left
    // behind. The self check keeps an object from discarding its own file.
    discard();
    handle_ = std::exchange(other.handle_, -1);
    target_ = std::move(other.target_);
    work_ = std::move(other.work_);
    end_ = other.end_;
    flushed_ = other.flushed_;
  }
  return *this;
}

ReplacementFile::~ReplacementFile() { discard(); }

Result<ReplacementFile> ReplacementFile::create(const fs::path& target) {
  fs::path work = work_path_beside(target);
  const int fd = open_descriptor(work, O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return system_error("Cannot create", work, errno);
  return ReplacementFile(fd, target, std::move(work));
}

Status ReplacementFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (handle_ < 0) return make_error("Cannot write " + target_.string() + ": it is closed");
  if (!write_fully(fd_of(handle_), offset, bytes))
    return system_error("Cannot write", work_, errno);
  // end_ is the furthest byte reached, not the last position written. After 10 bytes at offset 100
  // it is 110, a later write at 0 leaves it there, and append goes on at 110.
  end_ = std::max<std::uint64_t>(end_, offset + bytes.size());
  return Status::success();
}

Status ReplacementFile::append(std::span<const std::uint8_t> bytes) {
  return write_at(end_, bytes);
}

Status ReplacementFile::flush() {
  if (handle_ < 0) return make_error("Cannot write " + target_.string() + ": it is closed");
  if (sync_descriptor(fd_of(handle_)) != 0) return system_error("Cannot write", work_, errno);
  flushed_ = true;
  return Status::success();
}

Status ReplacementFile::commit(DirectorySync sync) {
  if (handle_ < 0) return make_error("Cannot write " + target_.string() + ": it is closed");
  // The handle is given up before anything can fail, so after either outcome the object counts as
  // closed: a second commit returns an error and the destructor removes nothing.
  const int fd = fd_of(std::exchange(handle_, -1));
  int error_number = 0;
  if (!flushed_ && sync_descriptor(fd) != 0) error_number = errno;
  // A deferred write error can show only at the close.
  if (::close(fd) != 0 && error_number == 0) error_number = errno;
  // Only a work file without an earlier error may take the target's place. The first error is the
  // one kept, and it is saved because remove_file may change errno before the message is made.
  if (error_number == 0 && rename_replacing(work_, target_) != 0) error_number = errno;
  if (error_number != 0) {
    remove_file(work_);
    return system_error("Cannot write", target_, error_number);
  }
  // The target is replaced now; a directory that cannot be synced (some file systems refuse)
  // leaves the rename as durable as the file system makes it, which is no reason to report
  // a replacement that did happen as failed.
  if (sync == DirectorySync::now) (void)sync_directory(target_.parent_path());
  return Status::success();
}

void ReplacementFile::discard() {
  if (handle_ < 0) return;
  ::close(fd_of(std::exchange(handle_, -1)));
  remove_file(work_);
}

Status replace_file(const fs::path& target, std::span<const std::uint8_t> bytes,
                    DirectorySync sync) {
  Result<ReplacementFile> file = ReplacementFile::create(target);
  if (!file) return make_error(file.error());
  // Returning here destroys file, which closes and removes the work file and leaves the target
  // untouched.
  if (Status written = file->append(bytes); !written) return written;
  return file->commit(sync);
}

Status copy_file_replacing(const fs::path& source, const fs::path& target, DirectorySync sync) {
  const int in = open_descriptor(source, O_RDONLY);
  if (in < 0) return system_error("Cannot open", source, errno);
  // The copy runs inside a lambda so that each of its returns, early or not, still reaches the
  // close of the source below.
  Status copied = [&]() -> Status {
    struct stat info {};
    // This check comes before the work file is created, so a directory or a device as source
    // leaves nothing beside the target.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
      return make_error("Cannot read " + source.string() + ": not a regular file");
    }
    Result<ReplacementFile> file = ReplacementFile::create(target);
    if (!file) return make_error(file.error());
    std::uint8_t chunk[65536];
    for (;;) {
      // A read may return less than a full chunk, so only the bytes received are appended, and
      // only 0 means the end. A source of 70000 bytes takes at least two reads.
      const auto got = ::read(in, chunk, sizeof chunk);
      if (got < 0) {
        if (errno == EINTR) continue;
        return system_error("Cannot read", source, errno);
      }
      if (got == 0) break;
      if (Status written = file->append(std::span(chunk, static_cast<std::size_t>(got)));
          !written) {
        return written;
      }
    }
    return file->commit(sync);
  }();
  ::close(in);
  return copied;
}

Status sync_directory(const fs::path& directory) {
  // A target given as a bare file name has an empty parent path, which stands for the current
  // directory.
  const fs::path path = directory.empty() ? fs::path(".") : directory;
  if (sync_directory_entries(path) != 0) return system_error("Cannot sync", path, errno);
  return Status::success();
}

}  // namespace qvr::platform
