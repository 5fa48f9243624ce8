// The built-in minimal glyph set used when no font file can be loaded.
#pragma once

#include <cstdint>

#include "platform/vga_font.h"

namespace qvr::platform {

// A legible 8 x 14 glyph for every code page 437 code: ASCII from a 5 x 7 pattern, box
// drawing, shades and blocks, arrows and triangles drawn by rule; any other code shows as a
// hollow rectangle, so that an unknown character is visible rather than blank.
Glyph builtin_glyph(std::uint8_t code);

}  // namespace qvr::platform
