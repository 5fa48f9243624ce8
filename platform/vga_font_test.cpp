#include "platform/vga_font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/cp437.h"

namespace qvr::platform {
namespace {

TEST(Cp437, SymbolsBoxDrawingAndLetters) {
  struct Case {
    std::uint8_t code;
    char32_t unicode;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x10, U'\u25BA'}, {0x11, U'\u25C4'}, {0x18, U'\u2191'}, {0x19, U'\u2193'},
      {0x1E, U'\u25B2'}, {0x41, U'A'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0xB3, U'\u2502'},
      {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xE6, U'\u00B5'},
      {0xF8, U'\u00B0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_to_unicode(c.code), c.unicode) << int(c.code);
  EXPECT_EQ(cp437_to_utf8("\xDA\xC4\n\x18"
                          "A"),
            "\u250C\u2500\n\u2191A");
}

// A PSF1 file: 256 glyphs of 14 rows, glyph g filled with byte g, then a Unicode table.
std::vector<std::uint8_t> psf1(std::uint8_t mode, std::uint8_t height,
                               const std::vector<std::vector<std::uint16_t>>& table) {
  std::vector<std::uint8_t> f = {0x36, 0x04, mode, height};
  const int count = (mode & 1) ? 512 : 256;
  for (int g = 0; g < count; ++g)
    for (int r = 0; r < height; ++r) f.push_back(static_cast<std::uint8_t>(g));
  for (int g = 0; g < count; ++g) {
    if (static_cast<std::size_t>(g) < table.size()) {
      for (std::uint16_t v : table[static_cast<std::size_t>(g)]) {
        f.push_back(static_cast<std::uint8_t>(v));
        f.push_back(static_cast<std::uint8_t>(v >> 8));
      }
    }
    f.push_back(0xFF);
    f.push_back(0xFF);
  }
  return f;
}

std::vector<std::uint8_t> gzip(const std::vector<std::uint8_t>& in) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<std::uint8_t> out(in.size() + 1024);
  s.next_in = const_cast<Bytef*>(in.data());
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

TEST(VgaFont, GlyphsArePickedThroughTheUnicodeTable) {
  // Glyph 5 is the box-drawing horizontal, glyph 9 the up arrow; a combining sequence on
  // glyph 7 must not claim U+2191.
  std::vector<std::vector<std::uint16_t>> table(10);
  table[5] = {0x2500};
  table[7] = {0xFFFE, 0x2191, 0x0301};
  table[9] = {0x2191};
  table[3] = {'A', 0x0391};
  for (bool compressed : {false, true}) {
    auto bytes = psf1(0x02, 14, table);
    if (compressed) bytes = gzip(bytes);
    auto font = VgaFont::from_psf(bytes);
    ASSERT_TRUE(font) << font.error();
    EXPECT_EQ(font->glyph(0xC4)[0], 5);
    EXPECT_EQ(font->glyph(0x18)[13], 9);
    EXPECT_EQ(font->glyph('A')[0], 3);
    EXPECT_FALSE(font->is_builtin());
  }
}

TEST(VgaFont, DamagedFilesFailWithAReason) {
  std::vector<std::vector<std::uint16_t>> table(1);
  auto good = psf1(0x02, 14, table);
  auto truncated_table = good;
  truncated_table.resize(good.size() - 3);
  auto truncated_glyphs = good;
  truncated_glyphs.resize(100);
  auto packed = gzip(good);
  packed.resize(packed.size() / 2);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", {}, "not a PSF font"},
      {"16 rows", psf1(0x02, 16, table), "16 pixels high"},
      {"no table", psf1(0x00, 14, table), "no Unicode table"},
      {"glyphs cut", truncated_glyphs, "inside the glyphs"},
      {"table cut", truncated_table, "inside the Unicode table"},
      {"gzip cut", packed, "cut short"},
      {"psf2 header cut", {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0}, "inside the header"},
  };
  for (const Case& c : cases) {
    auto font = VgaFont::from_psf(c.bytes);
    ASSERT_FALSE(font) << c.name;
    EXPECT_NE(font.error().find(c.reason), std::string::npos) << c.name << ": " << font.error();
  }
  auto missing = VgaFont::load_file("/nonexistent/font.psf.gz");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("/nonexistent/font.psf.gz"), std::string::npos);
}

TEST(VgaFont, Psf2WithUtf8Table) {
  std::vector<std::uint8_t> f(32, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      f[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 0x864AB572);
  put32(8, 32);  // header size
  put32(12, 1);  // Unicode table present
  put32(16, 256);
  put32(20, 14);
  put32(24, 14);
  put32(28, 8);
  for (int g = 0; g < 256; ++g)
    for (int r = 0; r < 14; ++r) f.push_back(static_cast<std::uint8_t>(g));
  for (int g = 0; g < 256; ++g) {
    if (g == 200) {
      for (int b : {0xE2, 0x94, 0x82}) f.push_back(static_cast<std::uint8_t>(b));  // U+2502
    }
    f.push_back(0xFF);
  }
  auto font = VgaFont::from_psf(f);
  ASSERT_TRUE(font) << font.error();
  EXPECT_EQ(font->glyph(0xB3)[0], 200);
}

TEST(VgaFont, DebianConsoleFontLooksRight) {
  if (!std::filesystem::exists(kDefaultFontPath)) GTEST_SKIP() << "console font not installed";
  auto font = VgaFont::load_file(kDefaultFontPath);
  ASSERT_TRUE(font) << font.error();
  // Horizontal box line: one full row and nothing else; vertical: the same two middle pixels
  // on every row, so that frames join from cell to cell.
  const Glyph& horizontal = font->glyph(0xC4);
  int full_rows = 0;
  int other_rows = 0;
  for (auto b : horizontal) (b == 0xFF ? full_rows : other_rows) += (b != 0);
  EXPECT_EQ(full_rows, 1);
  EXPECT_EQ(other_rows, 0);
  for (auto b : font->glyph(0xB3)) EXPECT_EQ(b, 0x18);
  // Up arrow (18h): head on top widening downwards, stem in the middle columns.
  const Glyph& up = font->glyph(0x18);
  EXPECT_EQ(up[2], 0x18);
  EXPECT_EQ(up[3], 0x3C);
  EXPECT_EQ(up[4], 0x7E);
  EXPECT_EQ(up[8], 0x18);
  // The down arrow is not the up arrow.
  EXPECT_NE(font->glyph(0x19), up);
  // Letters are not the built-in shapes.
  EXPECT_NE(font->glyph('A'), VgaFont::builtin().glyph('A'));
}

TEST(VgaFont, BuiltinSetIsLegible) {
  const VgaFont font = VgaFont::builtin();
  EXPECT_TRUE(font.is_builtin());
  EXPECT_EQ(font.glyph(' '), Glyph{});
  EXPECT_NE(font.glyph('A'), Glyph{});
  EXPECT_NE(font.glyph('A'), font.glyph('B'));
  // Corner pieces join: top-left corner has its right arm on the row where the horizontal
  // line runs and its down arm in the vertical line's column.
  const Glyph& corner = font.glyph(0xDA);
  const Glyph& across = font.glyph(0xC4);
  const Glyph& down = font.glyph(0xB3);
  for (std::size_t r = 0; r < corner.size(); ++r) {
    if (across[r]) {
      EXPECT_EQ(corner[r] & 0x01, 0x01);
    }
  }
  EXPECT_EQ(corner[13] & down[13], down[13]);
  EXPECT_EQ(font.glyph(0xDB)[0], 0xFF);
}

}  // namespace
}  // namespace qvr::platform
