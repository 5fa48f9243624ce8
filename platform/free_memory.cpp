/*
 * Reads the whole of /proc/meminfo as text and picks one figure out of it, converted from kB to
 * bytes. Parsing is kept apart from reading, so it works on any text of that form.
 */
#include "platform/free_memory.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace qvr::platform {

namespace {

// The kB figure of the line that starts with key.
std::optional<std::uint64_t> field_kilobytes(std::string_view meminfo, std::string_view key) {
  std::size_t start = 0;
  while (start < meminfo.size()) {
    std::size_t end = meminfo.find('\n', start);
    // A last line without a newline runs to the end of the text; start then passes the size and
    // ends the loop.
    if (end == std::string_view::npos) end = meminfo.size();
    std::string_view line = meminfo.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    const auto digits = line.find_first_not_of(' ');
    if (digits == std::string_view::npos) return std::nullopt;
    line.remove_prefix(digits);
    std::uint64_t kilobytes = 0;
    const auto [end_of_number, error] =
        std::from_chars(line.data(), line.data() + line.size(), kilobytes);
    // Covers both a missing number, as in "MemAvailable: kB", and one too large for 64 bits.
    if (error != std::errc() || end_of_number == line.data()) return std::nullopt;
    // Keeps the caller's multiplication by 1024 from overflowing.
    if (kilobytes > UINT64_MAX / 1024) return std::nullopt;
    return kilobytes;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> available_memory_from_meminfo(std::string_view meminfo) {
  std::optional<std::uint64_t> kilobytes = field_kilobytes(meminfo, "MemAvailable:");
  // Also reached when the first line exists but holds no usable number.
  if (!kilobytes) kilobytes = field_kilobytes(meminfo, "MemFree:");
  if (!kilobytes) return std::nullopt;
  return *kilobytes * 1024;
}

std::optional<std::uint64_t> free_memory() {
  std::ifstream in("/proc/meminfo");
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return available_memory_from_meminfo(text.str());
}

}  // namespace qvr::platform
