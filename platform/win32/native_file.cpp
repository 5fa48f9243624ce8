/*
 * Offers file operations in the POSIX style, with -1 or a null stream for failure and the reason
 * in errno. Opening and removing go through the C runtime, which sets errno itself. Flushing,
 * positioned writes and renaming call Win32 directly, so their last error is translated first.
 * Paths stay in wide characters throughout.
 */
#include "platform/native_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string>

namespace qvr::platform {

namespace {

// The errno of the last failed Win32 call, for callers that report strerror(errno).
int errno_from_last_error() {
  // Must run straight after the failed call, before another Win32 call can replace the last error.
  // Codes not listed become EIO.
  switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    default:
      return EIO;
  }
}

std::wstring wide_mode(const char* mode) {
  std::wstring wide;
  for (const char* c = mode; *c != '\0'; ++c) wide.push_back(static_cast<wchar_t>(*c));
  return wide;
}

}  // namespace

int open_descriptor(const std::filesystem::path& path, int flags, int mode) {
  // Of the POSIX mode just the owner's write bit counts: 0644 gives a writable file, 0444 a
  // read-only one.
  const int permissions = (mode & 0200) != 0 ? _S_IREAD | _S_IWRITE : _S_IREAD;
  // Binary mode prevents newline translation; no-inherit matters because ChildProcess::start lets
  // children inherit handles.
  return ::_wopen(path.c_str(), flags | _O_BINARY | _O_NOINHERIT, permissions);
}

int sync_descriptor(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  if (::FlushFileBuffers(handle) == 0) {
    errno = errno_from_last_error();
    return -1;
  }
  return 0;
}

long long write_descriptor_at(int fd, const void* data, std::size_t size, std::uint64_t offset) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  // The offset travels in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  // WriteFile counts in 32 bits, so one call takes at most 1 GiB. Callers must compare the result
  // with size and continue from there.
  const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  DWORD written = 0;
  if (::WriteFile(handle, data, chunk, &written, &at) == 0) {
    errno = errno_from_last_error();
    return -1;
  }
  return written;
}

int sync_directory_entries(const std::filesystem::path&) { return 0; }

int rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails rather than becoming a copy.
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
      0) {
    errno = errno_from_last_error();
    return -1;
  }
  return 0;
}

int remove_file(const std::filesystem::path& path) { return ::_wunlink(path.c_str()); }

std::FILE* open_stream(const std::filesystem::path& path, const char* mode) {
  return ::_wfopen(path.c_str(), wide_mode(mode).c_str());
}

std::filesystem::path running_program() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (length == 0) return {};
    // A result equal to the buffer size means the path was cut off, so the buffer doubles (260,
    // 520, ...) and the call is repeated.
    if (length < self.size()) {
      self.resize(length);
      return std::filesystem::path(self);
    }
    self.resize(self.size() * 2);
  }
}

bool is_executable_file(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload makes a missing path return false instead of throwing; neither
  // extension nor contents are examined.
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace qvr::platform
