// The client file: one binary file that 433MAIN reads and writes at byte positions through
// the driver (the plot cache data file). Opening an existing file keeps its contents; a
// missing file is created.
//
// Bad requests fail instead of doing harm: an unopened file, a buffer shorter than the byte
// count, or a position that is negative as a signed 32-bit value or would carry the access
// past 2^31 - 1 bytes (no file of the package comes near that size).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace qvr::launcher {

class ClientFile {
 public:
  // Closes a file that is open and opens (or creates) this one. False when that fails.
  bool open(const std::string& name);
  // False when no file was open or closing it failed.
  bool close();
  bool is_open() const { return file_ != nullptr; }

  // Writes `count` bytes of `data` at `position`.
  bool write(std::uint32_t position, std::size_t count, std::span<const std::uint8_t> data);
  // Reads `count` bytes at `position` into `buffer`. Bytes beyond the end of the file read
  // as zero; a read that starts beyond the end is not a failure.
  bool read(std::uint32_t position, std::size_t count, std::span<std::uint8_t> buffer);

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  bool seek(std::uint32_t position, std::size_t count);

  std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace qvr::launcher
