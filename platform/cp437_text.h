// Typed text into the program's character set: UTF-8 from the window system or a script
// becomes code page 437 bytes (the other direction is in cp437.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvr::platform {

// The byte of a printable Unicode character, or nothing when code page 437 has no such
// character (control characters and the PC's symbol glyphs 01h-1Fh are not typed text).
std::optional<std::uint8_t> unicode_to_cp437(char32_t character);

// Decodes UTF-8 into code page 437 bytes; characters without a byte become '?', and each
// byte of a malformed sequence counts as one unknown character.
std::string utf8_to_cp437(std::string_view utf8);

}  // namespace qvr::platform
