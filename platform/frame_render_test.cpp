/*
 * Sets up small scenes in a DisplayAdapter, renders them and checks single pixels, or characters
 * for the text dump. Text rows and columns count from 1 and pixels from 0, so a cell starts at x =
 * (column - 1) * 8 and y = (row - 1) * 14.
 */
#include "platform/frame_render.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/painter.h"

namespace qvr::platform {
namespace {

// Built on first use and shared; being static, it outlives each adapter made from it.
const VgaFont& builtin_font() {
  static const VgaFont font = VgaFont::builtin();
  return font;
}

std::uint32_t at(const std::vector<std::uint32_t>& rgb, int x, int y) {
  return rgb[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

TEST(FrameRender, TextCellInItsAttributeColours) {
  DisplayAdapter adapter(builtin_font());
  // 'I' yellow on blue at row 3, column 5; with the blink bit the background is bright.
  adapter.text().set_cell(3, 5, TextCell{'I', make_attribute(14, 1)});
  adapter.text().set_cell(3, 6, TextCell{' ', 0x9F});
  const auto rgb = render_frame(adapter);
  const int x0 = 4 * 8;
  const int y0 = 2 * 14;
  EXPECT_EQ(at(rgb, x0 + 3, y0 + 5), 0xFFFF55u);  // stem pixel in yellow
  EXPECT_EQ(at(rgb, x0 + 0, y0 + 5), 0x0000AAu);  // beside it blue
  EXPECT_EQ(at(rgb, x0 + 2, y0 + 3), 0xFFFF55u);  // top bar
  EXPECT_EQ(at(rgb, x0 + 1, y0 + 3), 0x0000AAu);
  EXPECT_EQ(at(rgb, x0 + 8, y0), 0x5555FFu);  // 9Fh: background 9 (bright blue)
  EXPECT_EQ(at(rgb, 0, 0), 0x000000u);        // default cell 07h: black background
}

TEST(FrameRender, VisibleCursorIsAnUnderline) {
  DisplayAdapter adapter(builtin_font());
  adapter.text().set_cell(10, 20, TextCell{' ', make_attribute(7, 0)});
  adapter.text().set_cursor(10, 20);
  auto rgb = render_frame(adapter);
  EXPECT_EQ(at(rgb, 19 * 8, 9 * 14 + 13), 0x000000u);  // hidden
  adapter.text().show_cursor(true);
  rgb = render_frame(adapter);
  // The underline fills cell rows 12 and 13, y 138 and 139, from x 152 to 159. The row above it
  // and the next cell, from x 160, stay black.
  EXPECT_EQ(at(rgb, 19 * 8, 9 * 14 + 13), 0xAAAAAAu);
  EXPECT_EQ(at(rgb, 19 * 8 + 7, 9 * 14 + 12), 0xAAAAAAu);
  EXPECT_EQ(at(rgb, 19 * 8, 9 * 14 + 11), 0x000000u);
  EXPECT_EQ(at(rgb, 20 * 8, 9 * 14 + 13), 0x000000u);
}

TEST(FrameRender, GraphicsThroughThePalette) {
  DisplayAdapter adapter(builtin_font());
  adapter.set_mode(VideoMode::Graphics);
  adapter.text().write(1, 1, "text is not shown in graphics", 0x0F);
  // The sixteen pixels use each colour number once and start in the middle of a plane byte (100 =
  // 12 * 8 + 4), so the run crosses byte borders.
  for (int c = 0; c < 16; ++c) adapter.write_pixel(100 + c, 7, c);
  // Set after the pixels are drawn: they hold colour numbers, so the new colour must still reach
  // pixel 103.
  adapter.set_palette_entry(3, 0x123456);
  const auto rgb = render_frame(adapter);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(at(rgb, 100 + c, 7),
              c == 3 ? 0x123456u : kStandardColours[static_cast<std::size_t>(c)])
        << c;
  }
  EXPECT_EQ(at(rgb, 0, 0), 0u);
  EXPECT_EQ(at(rgb, 639, 349), 0u);

  std::vector<std::uint32_t> small(100);
  EXPECT_FALSE(render_frame(adapter, std::span<std::uint32_t>(small)));
}

TEST(FrameRender, DumpTextIsReadableUtf8) {
  DisplayAdapter adapter(builtin_font());
  adapter.text().write(1, 1, "\xDA\xC4\xBF Menu", 0x07);
  const std::string dump = dump_text(adapter);
  // Each box character takes three bytes in UTF-8, so the eight characters make 3 * 3 + 5 = 14
  // bytes.
  EXPECT_EQ(dump.substr(0, 14), "\u250C\u2500\u2510 Menu");
  // 25 lines have 24 separators, with none after the last line.
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 24);
}

}  // namespace
}  // namespace qvr::platform
