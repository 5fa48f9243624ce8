/*
 * Turns UTF-8 text into code page 437 bytes. utf8_to_cp437 decodes one sequence at a time, copies
 * ASCII unchanged and sends the other code points through unicode_to_cp437, which searches a table
 * built on first use from cp437_to_unicode, so both directions share one mapping.
 */
#include "platform/cp437_text.h"

#include <array>

#include "platform/cp437.h"

namespace qvr::platform {

std::optional<std::uint8_t> unicode_to_cp437(char32_t character) {
  if (character >= 32 && character < 127) return static_cast<std::uint8_t>(character);
  // A reverse lookup of the upper half, built once.
  static const std::array<char32_t, 128> upper = [] {
    std::array<char32_t, 128> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
      table[i] = cp437_to_unicode(static_cast<std::uint8_t>(128 + i));
    }
    return table;
  }();
  for (std::size_t i = 0; i < upper.size(); ++i) {
    // é (U+00E9) sits at index 2, so it gives 130, which is 82h.
    if (upper[i] == character) return static_cast<std::uint8_t>(128 + i);
  }
  return std::nullopt;
}

std::string utf8_to_cp437(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80         ? 1
                               : (lead >> 5) == 6  ? 2
                               : (lead >> 4) == 14 ? 3
                               : (lead >> 3) == 30 ? 4
                                                   : 0;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1Fu
                 : length == 3 ? lead & 0x0Fu
                               : lead & 0x07u;
    bool valid = length != 0 && i + length <= utf8.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (next & 0x3Fu);
    }
    if (!valid) {
      // Only the lead byte is skipped, so decoding resumes at the next byte: E2h 41h gives '?' and
      // then 'A'.
      out += '?';
      ++i;
      continue;
    }
    i += length;
    // Control characters such as '\n' pass through here; unicode_to_cp437 would give nothing for
    // them.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      const auto code = unicode_to_cp437(c);
      out += code ? static_cast<char>(*code) : '?';
    }
  }
  return out;
}

}  // namespace qvr::platform
