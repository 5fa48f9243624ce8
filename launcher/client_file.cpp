#include "launcher/client_file.h"

#include <algorithm>

namespace qvr::launcher {
namespace {
constexpr std::uint64_t kLargestEnd = 0x7FFFFFFF;
}

bool ClientFile::open(const std::string& name) {
  file_.reset();
  if (name.empty()) return false;
  // "r+b" keeps an existing file; only when there is none is a new one made.
  std::FILE* file = std::fopen(name.c_str(), "r+b");
  if (file == nullptr) file = std::fopen(name.c_str(), "w+b");
  file_.reset(file);
  return file != nullptr;
}

bool ClientFile::close() {
  if (!file_) return false;
  std::FILE* file = file_.release();
  return std::fclose(file) == 0;
}

bool ClientFile::seek(std::uint32_t position, std::size_t count) {
  if (!file_) return false;
  if (static_cast<std::uint64_t>(position) + count > kLargestEnd) return false;
  return std::fseek(file_.get(), static_cast<long>(position), SEEK_SET) == 0;
}

bool ClientFile::write(std::uint32_t position, std::size_t count,
                       std::span<const std::uint8_t> data) {
  if (data.size() < count || !seek(position, count)) return false;
  if (count == 0) return true;
  if (std::fwrite(data.data(), 1, count, file_.get()) != count) return false;
  // The caller may read the same bytes back at once, or the program may end without a
  // close: hand them to the system now.
  return std::fflush(file_.get()) == 0;
}

bool ClientFile::read(std::uint32_t position, std::size_t count, std::span<std::uint8_t> buffer) {
  if (buffer.size() < count || !seek(position, count)) return false;
  const std::size_t got = std::fread(buffer.data(), 1, count, file_.get());
  if (got < count && std::ferror(file_.get())) {
    std::clearerr(file_.get());
    return false;
  }
  std::clearerr(file_.get());
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got),
            buffer.begin() + static_cast<std::ptrdiff_t>(count), 0);
  return true;
}

}  // namespace qvr::launcher
