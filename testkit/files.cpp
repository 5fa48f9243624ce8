/*
 * Writes and reads whole files in binary mode, so that line ends and zero bytes pass unchanged on
 * Windows too.
 */
#include "testkit/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace qvr::testkit {

void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so the check below also sees a write that fails only then.
  out.close();
  EXPECT_TRUE(out.good()) << "cannot write " << path.string();
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  const std::string text = read_text(path);
  // Each char converts modulo 256, so a negative one such as -1 becomes the byte 255.
  return {text.begin(), text.end()};
}

}  // namespace qvr::testkit
