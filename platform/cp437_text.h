// Conversion between the program's character set (code page 437, one byte a character) and
// UTF-8, for typed text coming from the window system and for plain-text screen dumps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvr::platform {

// The Unicode character a code page 437 byte shows (0 shows as a blank).
char32_t cp437_to_unicode(std::uint8_t code);
// The byte of a Unicode character, or nothing when code page 437 has no such character.
std::optional<std::uint8_t> unicode_to_cp437(char32_t character);

// Decodes UTF-8 into code page 437 bytes; characters without a byte become '?'. Malformed
// sequences count as one unknown character each.
std::string utf8_to_cp437(std::string_view utf8);
// Encodes code page 437 bytes as UTF-8.
std::string cp437_to_utf8(std::string_view cp437);

}  // namespace qvr::platform
