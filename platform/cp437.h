// Code page 437: the character set of the text screen and of the font's first 256 glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvr::platform {

// The Unicode code point a code page 437 byte shows. Codes 01h-1Fh and 7Fh are the PC's
// symbols (smileys, card suits, arrows 18h-1Bh, triangles 10h/11h/1Eh/1Fh, house 7Fh), not
// control characters; 00h and FFh show as blanks (U+0020 and U+00A0).
char32_t cp437_to_unicode(std::uint8_t code);

// The bytes as UTF-8 text, each byte read as code page 437 ('\n' is kept as a line break so
// that screen dumps stay readable).
std::string cp437_to_utf8(std::string_view bytes);

// One code point as UTF-8 (invalid code points give U+FFFD).
std::string utf8_of(char32_t code_point);

}  // namespace qvr::platform
