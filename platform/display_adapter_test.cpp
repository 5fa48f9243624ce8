/*
 * Checks the plane layout, the clipping, the raster operations, the change counter and the
 * clearing on a mode switch. Layout tests look at raw plane bytes as well as at pixel(), so that a
 * mistake shared by writing and reading back would still show. The column test compares two
 * adapters that were given the same picture by different calls.
 */
#include "platform/display_adapter.h"

#include <gtest/gtest.h>

namespace qvr::platform {
namespace {

const VgaFont& builtin_font() {
  // The adapter keeps only a pointer to its font, so the font is a static that outlives every
  // adapter in the tests.
  static const VgaFont font = VgaFont::builtin();
  return font;
}

TEST(DisplayAdapter, PixelsLiveInFourPlanesLeftmostInBit7) {
  DisplayAdapter a(builtin_font());
  a.set_mode(VideoMode::Graphics);
  a.write_pixel(0, 0, 9);     // blue + intensity
  a.write_pixel(9, 349, 6);   // green + red, second byte, bit 6
  a.write_pixel(639, 1, 15);  // last byte, bit 0
  EXPECT_EQ(a.plane_line(0, 0)[0], 0x80);
  EXPECT_EQ(a.plane_line(1, 0)[0], 0x00);
  EXPECT_EQ(a.plane_line(3, 0)[0], 0x80);
  EXPECT_EQ(a.plane_line(1, 349)[1], 0x40);
  EXPECT_EQ(a.plane_line(2, 349)[1], 0x40);
  EXPECT_EQ(a.plane_line(0, 349)[1], 0x00);
  // Colour 15 has all four bits set, so each plane must hold the pixel: 639 is byte 79, bit 0.
  for (int p = 0; p < 4; ++p) EXPECT_EQ(a.plane_line(p, 1)[79], 0x01);
  EXPECT_EQ(a.pixel(9, 349), 6);
  EXPECT_EQ(a.plane_line(0, 0).size(), 80u);
  EXPECT_TRUE(a.plane_line(4, 0).empty());
  EXPECT_TRUE(a.plane_line(0, 350).empty());
  EXPECT_EQ(a.pixel(-1, 0), 0);
  a.write_pixel(640, 0, 15);  // ignored
  a.write_pixel(0, -1, 15);
  EXPECT_EQ(a.pixel(0, 0), 9);
}

TEST(DisplayAdapter, RowWritesCoverPartialBytesAndRasterOps) {
  DisplayAdapter a(builtin_font());
  // No mode is set here: the row writer works on the planes whatever the current mode is. Colour
  // 12 is 8 + 4, so only planes 2 and 3 receive bits.
  a.write_row(3, 13, 5, 12);  // either order: pixels 5..13
  EXPECT_EQ(a.plane_line(2, 3)[0], 0x07);
  EXPECT_EQ(a.plane_line(2, 3)[1], 0xFC);
  EXPECT_EQ(a.plane_line(3, 3)[1], 0xFC);
  EXPECT_EQ(a.plane_line(0, 3)[1], 0x00);
  a.write_row(3, 0, 15, 4, RasterOp::Xor);  // 12 ^ 4 = 8 where set, 4 elsewhere
  EXPECT_EQ(a.pixel(4, 3), 4);
  EXPECT_EQ(a.pixel(5, 3), 8);
  // Both ends lie off the screen and are cut to 0..639. Pixel 5 goes from 8 to 9, and pixel 4 from
  // 4 to 5, which the And with 8 below turns into 0.
  a.write_row(3, -100, 1000, 1, RasterOp::Or);
  EXPECT_EQ(a.pixel(639, 3), 1);
  EXPECT_EQ(a.pixel(5, 3), 9);
  a.write_row(3, 0, 639, 8, RasterOp::And);
  EXPECT_EQ(a.pixel(5, 3), 8);
  EXPECT_EQ(a.pixel(4, 3), 0);
}

// A column write is the same as writing its pixels one by one, for every raster operation,
// over a patterned background, cut to the screen at both ends.
TEST(DisplayAdapter, ColumnWritesEqualPixelWrites) {
  const RasterOp ops[] = {RasterOp::Set, RasterOp::Xor, RasterOp::And, RasterOp::Or};
  for (const RasterOp op : ops) {
    for (const int colour : {0, 5, 10, 15}) {
      DisplayAdapter column, pixels;
      column.set_mode(VideoMode::Graphics);
      pixels.set_mode(VideoMode::Graphics);
      for (int y = 0; y < kScreenHeight; ++y) {
        // 7 and 16 share no factor, so the lines run through all 16 colours, and each operation
        // meets set and clear bits in every plane.
        column.write_row(y, 0, 639, (y * 7) % 16);
        pixels.write_row(y, 0, 639, (y * 7) % 16);
      }
      column.write_column(13, 340, 360, colour, op);
      column.write_column(13, 5, -3, colour, op);
      column.write_column(639, 100, 120, colour, op);
      column.write_column(640, 0, 349, colour, op);  // off the screen: nothing
      for (int y = 340; y <= 360; ++y) pixels.write_pixel(13, y, colour, op);
      for (int y = -3; y <= 5; ++y) pixels.write_pixel(13, y, colour, op);
      for (int y = 100; y <= 120; ++y) pixels.write_pixel(639, y, colour, op);
      EXPECT_TRUE(column.planes() == pixels.planes()) << static_cast<int>(op) << " " << colour;
    }
  }
}

TEST(DisplayAdapter, GenerationMovesOnEveryKindOfChange) {
  DisplayAdapter a(builtin_font());
  std::uint64_t g = a.generation();
  // Each call also moves g up to the current count, so it reports only changes since the call
  // before. That is why the last check, with nothing done in between, must be false.
  auto moved = [&] {
    const bool m = a.generation() > g;
    g = a.generation();
    return m;
  };
  a.text().write(1, 1, "x", 7);
  EXPECT_TRUE(moved());
  a.write_pixel(1, 1, 3);
  EXPECT_TRUE(moved());
  a.set_palette_entry(1, 0x112233);
  EXPECT_TRUE(moved());
  a.set_mode(VideoMode::Graphics);
  EXPECT_TRUE(moved());
  a.plane_line(0, 0)[0] = 0xFF;
  a.mark_changed();
  EXPECT_TRUE(moved());
  EXPECT_FALSE(moved());
}

TEST(DisplayAdapter, ModeSwitchClearsTheScreenEntered) {
  DisplayAdapter a(builtin_font());
  a.set_mode(VideoMode::Graphics);
  a.clear_graphics(5);
  // This has to be a copy: planes() returns a reference, and the next mode set zeroes the memory
  // behind it.
  const DisplayAdapter::Planes saved = a.planes();
  a.set_mode(VideoMode::Graphics);
  EXPECT_EQ(a.pixel(100, 100), 0);
  a.restore_planes(saved);
  EXPECT_EQ(a.pixel(100, 100), 5);
  // The text screen can be written in graphics mode; entering text mode then has to wipe both the
  // text and the cursor state.
  a.text().write(5, 5, "abc", 0x1F);
  a.text().show_cursor(true);
  a.set_mode(VideoMode::Text);
  EXPECT_EQ(a.mode(), VideoMode::Text);
  EXPECT_EQ(a.text().cell(5, 5), TextCell{});
  EXPECT_FALSE(a.text().cursor_visible());
}

}  // namespace
}  // namespace qvr::platform
