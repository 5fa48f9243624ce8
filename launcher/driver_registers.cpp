/*
 * Converts between zero-terminated names in a caller's memory and C++ strings, one function for
 * each direction.
 */
#include "launcher/driver_registers.h"

#include <algorithm>

namespace qvr::launcher {

std::string file_name_at(std::span<const std::uint8_t> es_di) {
  const std::size_t limit = std::min(es_di.size(), kMaxFileNameLength);
  const auto begin = es_di.begin();
  const auto end = std::find(begin, begin + static_cast<std::ptrdiff_t>(limit), 0);
  return std::string(begin, end);
}

std::vector<std::uint8_t> zero_terminated(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // Added even for an empty text, so the result holds at least one byte.
  bytes.push_back(0);
  return bytes;
}

}  // namespace qvr::launcher
