/*
 * Serves byte ranges at chosen offsets, from a stdio stream or from a vector, through one read_at
 * contract. open() takes the size once, and later reads are clipped to it, so bytes appended
 * afterwards are not seen. An offset at or past the end gives 0; nullopt is kept for failures.
 */
#include "ascii/byte_source.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "platform/native_file.h"

namespace qvr::ascii {

std::unique_ptr<FileByteSource> FileByteSource::open(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return nullptr;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return nullptr;
  std::FILE* file = platform::open_stream(path, "rb");
  if (file == nullptr) return nullptr;
  return std::unique_ptr<FileByteSource>(new FileByteSource(file, size));
}

FileByteSource::~FileByteSource() { std::fclose(file_); }

std::optional<std::size_t> FileByteSource::read_at(std::uint64_t offset,
                                                   std::span<std::uint8_t> out) {
  if (offset >= size_ || out.empty()) return 0;
  // fseek takes a long: where that has 32 bits, an offset past 2147483647 fails here instead of
  // wrapping to a wrong position.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) return std::nullopt;
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return std::nullopt;
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
  const std::size_t got = std::fread(out.data(), 1, wanted, file_);
  // A short count without a stream error is returned as it is. The error flag is cleared so that a
  // later short read is not taken for a failure.
  if (got < wanted && std::ferror(file_)) {
    std::clearerr(file_);
    return std::nullopt;
  }
  return got;
}

std::optional<std::size_t> MemoryByteSource::read_at(std::uint64_t offset,
                                                     std::span<std::uint8_t> out) {
  if (offset >= bytes_.size()) return 0;
  const std::size_t from = static_cast<std::size_t>(offset);
  // With 10 bytes held, offset 8 and room for 4, the count is 2.
  const std::size_t count = std::min(out.size(), bytes_.size() - from);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(from), count, out.begin());
  return count;
}

}  // namespace qvr::ascii
