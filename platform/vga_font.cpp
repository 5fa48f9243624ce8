/*
 * Builds a font of 256 glyphs, indexed by code page 437 byte, out of a PSF console font.
 * load_file() reads the bytes and from_psf() unpacks them if needed, chooses a parser by the
 * leading magic bytes and gets back a map from Unicode character to glyph number. It then looks up
 * the character of each code and copies the glyph's rows, using the built-in glyph where the font
 * has none. Errors travel upwards as messages in a Result; shared() is where one is turned into a
 * fallback font.
 */
#include "platform/vga_font.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "common/byte_order.h"
#include "platform/builtin_glyphs.h"
#include "platform/cp437.h"

namespace qvr::platform {
namespace {

// Console fonts are a few kilobytes; anything that inflates beyond this is not a font.
constexpr std::size_t kMaxFontBytes = 4 * 1024 * 1024;
// Limits the bytes read from disk, while kMaxFontBytes limits what they inflate to. Both are
// tested after a chunk is appended, so a buffer can pass its limit by up to one chunk.
constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

// Inflates chunk by chunk until zlib reports the end of the stream. Once inflateInit2() has
// succeeded, every way out must call inflateEnd(), which frees zlib's internal state.
Result<std::vector<std::uint8_t>> gunzip(std::span<const std::uint8_t> in) {
  z_stream stream{};
  // 16 + MAX_WBITS: expect a gzip wrapper.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
    return make_error("cannot start decompression");
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[16384];
  // zlib declares next_in without const but does not write through it.
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    rc = inflate(&stream, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&stream);
      return make_error("damaged compressed data");
    }
    out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    // Tested inside the loop, so a small file that expands enormously is stopped early and not
    // after it has filled memory.
    if (out.size() > kMaxFontBytes) {
      inflateEnd(&stream);
      return make_error("decompressed data too large for a font");
    }
    // All input is used, the chunk still has room and the end was not reached, so no further call
    // could make progress. A full chunk is different: zlib may be holding more output, so the loop
    // goes round again.
    if (rc == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
      inflateEnd(&stream);
      return make_error("compressed data cut short");
    }
  }
  inflateEnd(&stream);
  return out;
}

// The raw glyph rows and the Unicode table of a PSF file, after checking every size.
struct PsfContents {
  std::size_t glyph_count = 0;
  std::size_t glyph_bytes = 0;
  // Counted from the start of the uncompressed data, not of a gzip file.
  std::size_t glyph_offset = 0;
  std::unordered_map<char32_t, std::size_t> glyph_of;  // first glyph for each code point
};

// try_emplace() leaves an existing entry alone, so a later glyph listing the same character does
// not replace the first.
void note(PsfContents& psf, char32_t cp, std::size_t glyph) { psf.glyph_of.try_emplace(cp, glyph); }

// The caller must have checked the magic and that the four header bytes exist; the size checks
// here begin with the glyphs.
Result<PsfContents> parse_psf1(ByteView data) {
  PsfContents psf;
  const std::uint8_t mode = data.u8(2);
  const std::uint8_t height = data.u8(3);
  if (height != kGlyphHeight) {
    return make_error("glyphs are " + std::to_string(height) + " pixels high, not 14");
  }
  psf.glyph_count = (mode & 0x01) ? 512 : 256;
  psf.glyph_bytes = height;
  psf.glyph_offset = 4;
  // The table follows the glyphs directly: at 4 + 256 * 14 = 3588, or at 7172 with 512 glyphs.
  const std::size_t table = psf.glyph_offset + psf.glyph_count * psf.glyph_bytes;
  if (!data.has(psf.glyph_offset, psf.glyph_count * psf.glyph_bytes)) {
    return make_error("file ends inside the glyphs");
  }
  // Either of the two mode bits counts as announcing a table. Without one there is no way to tell
  // which character a glyph shows.
  if (!(mode & 0x06)) return make_error("font has no Unicode table");
  std::size_t pos = table;
  // The table holds one list per glyph, in glyph order and ended by 0xFFFF, so the position in the
  // table is what ties a character to its glyph.
  for (std::size_t glyph = 0; glyph < psf.glyph_count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (!data.has(pos, 2)) return make_error("file ends inside the Unicode table");
      const std::uint16_t value = data.le16(pos);
      pos += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) {
        in_sequence = true;  // combining sequences do not stand for one character
      } else if (!in_sequence) {
        note(psf, value, glyph);
      }
    }
  }
  return psf;
}

// Decodes one UTF-8 character at pos; returns 0xFFFFFFFF for a malformed one.
char32_t next_utf8(ByteView data, std::size_t& pos, std::size_t end) {
  // Needs pos < end on entry. pos moves past the bytes consumed, so the caller can go straight on
  // with the next character.
  const std::uint8_t lead = data.u8(pos++);
  int extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return 0xFFFFFFFF;
  }
  // Each following byte adds six bits. For E2 96 BA, cp starts at 2, becomes 0x96 and then 0x25BA.
  for (int i = 0; i < extra; ++i) {
    if (pos >= end) return 0xFFFFFFFF;
    const std::uint8_t b = data.u8(pos);
    // The offending byte is not consumed. The table markers 0xFE and 0xFF also fail this test, so
    // a character cut short cannot swallow one.
    if ((b & 0xC0) != 0x80) return 0xFFFFFFFF;
    ++pos;
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

Result<PsfContents> parse_psf2(ByteView data) {
  PsfContents psf;
  // The caller has checked only four bytes; the last field read below ends at byte 32.
  if (!data.has(0, 32)) return make_error("file ends inside the header");
  const std::uint32_t header_size = data.le32(8);
  const std::uint32_t flags = data.le32(12);
  const std::uint32_t count = data.le32(16);
  const std::uint32_t char_size = data.le32(20);
  const std::uint32_t height = data.le32(24);
  const std::uint32_t width = data.le32(28);
  if (width != kGlyphWidth || height != kGlyphHeight) {
    return make_error("glyphs are " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels, not 8 x 14");
  }
  if (char_size != kGlyphHeight) return make_error("glyph size does not match 8 x 14");
  // The upper bound also keeps the glyph area small, at most 65536 * 14 = 917504 bytes, so the
  // product below cannot overflow.
  if (count < 256 || count > 65536) return make_error("implausible glyph count");
  psf.glyph_count = count;
  psf.glyph_bytes = char_size;
  // The file states its own header length, so the glyphs need not start at byte 32.
  psf.glyph_offset = header_size;
  if (!data.has(psf.glyph_offset, psf.glyph_count * psf.glyph_bytes)) {
    return make_error("file ends inside the glyphs");
  }
  if (!(flags & 0x01)) return make_error("font has no Unicode table");
  std::size_t pos = psf.glyph_offset + psf.glyph_count * psf.glyph_bytes;
  const std::size_t end = data.size();
  for (std::size_t glyph = 0; glyph < psf.glyph_count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (pos >= end) return make_error("file ends inside the Unicode table");
      const std::uint8_t b = data.u8(pos);
      // 0xFF ends a glyph's list and 0xFE starts a combining sequence. Neither byte occurs in
      // UTF-8, so both can be tested before decoding.
      if (b == 0xFF) {
        ++pos;
        break;
      }
      if (b == 0xFE) {
        ++pos;
        in_sequence = true;
        continue;
      }
      const char32_t cp = next_utf8(data, pos, end);
      if (cp == 0xFFFFFFFF) return make_error("damaged Unicode table");
      // Characters of a sequence are still decoded, to move pos past them, but not recorded.
      if (!in_sequence) note(psf, cp, glyph);
    }
  }
  return psf;
}

// Characters a font may carry under a neighbouring code point.
char32_t alternative(char32_t cp) {
  switch (cp) {
    case 0x00B5:
      return 0x03BC;  // micro sign -> Greek mu
    case 0x00DF:
      return 0x03B2;  // sharp s -> Greek beta
    case 0x03B5:
      return 0x2208;  // epsilon -> element of
    case 0x2219:
      return 0x00B7;  // bullet operator -> middle dot
    case 0x00A0:
      return 0x0020;  // no-break space -> space
    case 0x03A9:
      return 0x2126;  // omega -> ohm sign
    case 0x25BA:
      return 0x25B6;  // pointer right -> triangle right
    case 0x25C4:
      return 0x25C0;  // pointer left -> triangle left
    default:
      // Means there is no alternative; from_psf() then skips the second lookup.
      return 0;
  }
}

std::string read_failure_message(const std::string& path, const std::string& why) {
  return "font file " + path + ": " + why;
}

}  // namespace

Result<VgaFont> VgaFont::from_psf(std::span<const std::uint8_t> file_bytes) {
  // Declared out here because data refers to these bytes until the last glyph is copied; inside
  // the if block they would be gone too soon.
  std::vector<std::uint8_t> inflated;
  ByteView data(file_bytes);
  if (data.size() >= 2 && data.u8(0) == 0x1F && data.u8(1) == 0x8B) {
    auto unpacked = gunzip(file_bytes);
    if (!unpacked) return make_error(unpacked.error());
    inflated = std::move(unpacked.value());
    data = ByteView(inflated);
  }
  // Starts as the error, which stands when neither magic matches, as with an empty or very short
  // file.
  Result<PsfContents> parsed = make_error("not a PSF font");
  if (data.size() >= 4 && data.u8(0) == 0x36 && data.u8(1) == 0x04) {
    parsed = parse_psf1(data);
  } else if (data.size() >= 4 && data.le32(0) == 0x864AB572) {
    parsed = parse_psf2(data);
  }
  if (!parsed) return make_error(parsed.error());
  const PsfContents& psf = parsed.value();

  VgaFont font;
  for (int code = 0; code < 256; ++code) {
    const char32_t cp = cp437_to_unicode(static_cast<std::uint8_t>(code));
    auto found = psf.glyph_of.find(cp);
    if (found == psf.glyph_of.end()) {
      // Tried only after the exact character is missing, so a font with both keeps the right one.
      // A font without 0x25BA, for example, supplies 0x25B6.
      if (const char32_t alt = alternative(cp); alt != 0) found = psf.glyph_of.find(alt);
    }
    Glyph& glyph = font.glyphs_[static_cast<std::size_t>(code)];
    if (found == psf.glyph_of.end()) {
      // The font lacks the character: show our own rather than a wrong one.
      glyph = builtin_glyph(static_cast<std::uint8_t>(code));
      continue;
    }
    // Glyph 65 of a version 1 file starts at 4 + 65 * 14 = 914. The parser has checked that all
    // glyphs lie within the data and are 14 bytes each, so the row loop stays in range.
    const std::size_t at = psf.glyph_offset + found->second * psf.glyph_bytes;
    for (std::size_t r = 0; r < glyph.size(); ++r) glyph[r] = data.u8(at + r);
  }
  font.source_ = "PSF data";
  return font;
}

Result<VgaFont> VgaFont::load_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return make_error(read_failure_message(path, "cannot be opened"));
  std::vector<std::uint8_t> bytes;
  char buffer[8192];
  // The last read usually comes up short and sets the fail state, yet has delivered bytes;
  // gcount() keeps that tail from being lost.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (bytes.size() > kMaxFileBytes)
      return make_error(read_failure_message(path, "too large for a font"));
  }
  // Reaching the end of the file sets eof and fail but not bad, so this picks out real read
  // errors.
  if (in.bad()) return make_error(read_failure_message(path, "read error"));
  auto font = from_psf(bytes);
  if (!font) return make_error(read_failure_message(path, font.error()));
  // Replaces the general "PSF data" label that from_psf() set.
  font.value().source_ = path;
  return font;
}

VgaFont VgaFont::builtin() {
  VgaFont font;
  for (int code = 0; code < 256; ++code) {
    font.glyphs_[static_cast<std::size_t>(code)] = builtin_glyph(static_cast<std::uint8_t>(code));
  }
  font.builtin_ = true;
  font.source_ = "built-in";
  return font;
}

const VgaFont& VgaFont::shared() {
  // The lambda runs once, on the first call, and C++ makes other threads wait for it. Changing the
  // environment variable after that has no effect.
  static const VgaFont font = [] {
    const char* configured = std::getenv(kFontEnvironmentVariable);
    // A variable that is set but empty counts as not set.
    const std::string path = configured && *configured ? configured : kDefaultFontPath;
    auto loaded = load_file(path);
    if (loaded) return std::move(loaded.value());
    VgaFont fallback = builtin();
    fallback.load_error_ = loaded.error();
    // Reported once: the screens stay usable, only the glyph shapes are simpler.
    std::fprintf(stderr, "%s; using the built-in glyphs\n", loaded.error().c_str());
    return fallback;
  }();
  return font;
}

}  // namespace qvr::platform
