// The 8 x 14 character font of the text screen and of text drawn on the graphics screen.
//
// The font is read at run time from a PSF file (version 1 or 2, plain or gzip-compressed)
// that carries a Unicode table: glyph n of our font is the file's glyph for the Unicode
// character that code page 437 byte n shows, so box drawing, arrows and the PC symbols look
// as on the adapter. By default the file is Debian's console font Uni2-VGA14.psf.gz; the
// environment variable QVR_FONT names another. When no font can be loaded, a built-in
// minimal set (ASCII letters, digits and punctuation, box drawing, blocks, arrows) is used
// and the reason is reported once on standard error; the program never stops for it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "common/result.h"

namespace qvr::platform {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 14;
inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/Uni2-VGA14.psf.gz";
inline constexpr const char* kFontEnvironmentVariable = "QVR_FONT";

// One glyph: a byte per pixel row from the top, bit 7 the leftmost pixel.
using Glyph = std::array<std::uint8_t, kGlyphHeight>;

class VgaFont {
 public:
  // The font all screens use, loaded on first use and kept for the run: the file named by
  // QVR_FONT when that is set and not empty, else kDefaultFontPath; the built-in set when
  // loading fails (see load_error()).
  static const VgaFont& shared();

  // Reads a PSF font file. Fails with a readable message when the file is missing, damaged,
  // not 8 x 14, or has no Unicode table.
  static Result<VgaFont> load_file(const std::string& path);
  // The same from the bytes of a file (gzip-compressed or not).
  static Result<VgaFont> from_psf(std::span<const std::uint8_t> file_bytes);
  // The built-in minimal set.
  static VgaFont builtin();

  // The glyph of a code page 437 character.
  const Glyph& glyph(std::uint8_t code) const { return glyphs_[code]; }
  // True for the built-in set.
  bool is_builtin() const { return builtin_; }
  // Where the glyphs came from: the file path, or "built-in".
  const std::string& source() const { return source_; }
  // For shared(): why the font file could not be used (empty when it was).
  const std::string& load_error() const { return load_error_; }

 private:
  VgaFont() = default;
  std::array<Glyph, 256> glyphs_{};
  bool builtin_ = false;
  std::string source_;
  std::string load_error_;
};

}  // namespace qvr::platform
