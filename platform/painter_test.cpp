/*
 * Checks drawing by reading back what reached the framebuffer, through single pixels, row
 * patterns, whole-screen colour counts and comparisons of the raw planes. A fresh adapter and
 * painter serve each test, with the adapter switched to graphics mode before the body runs. Tests
 * that draw several cases either clear the screen or rely on exclusive-or to undo the last one, so
 * later steps depend on the picture left by earlier ones. Expected pixels are worked out by hand
 * from the style bits, the viewport and the window.
 */
#include "platform/painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qvr::platform {
namespace {

// The pixels of row y from x0 to x1 as '#' (colour c) and '.' (anything else).
std::string row_pattern(const DisplayAdapter& a, int y, int x0, int x1, int c) {
  // Both ends are included, so the string has x1 - x0 + 1 characters, and an x1 below x0 gives an
  // empty one.
  std::string out;
  for (int x = x0; x <= x1; ++x) out += a.pixel(x, y) == c ? '#' : '.';
  return out;
}

// Scans the whole screen rather than the drawn area, so a count that matches also rules out stray
// pixels of that colour elsewhere.
int count_colour(const DisplayAdapter& a, int c) {
  int n = 0;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) n += a.pixel(x, y) == c;
  return n;
}

// The static is built on the first call and lives until the program ends, so the reference stays
// valid for every fixture that takes it.
const VgaFont& builtin_font() {
  static const VgaFont font = VgaFont::builtin();
  return font;
}

class PainterTest : public ::testing::Test {
 protected:
  // Must stay declared before the painter, which holds a reference to it: members are built in
  // this order and destroyed in reverse.
  DisplayAdapter adapter{builtin_font()};
  Painter painter{adapter};
  void SetUp() override { adapter.set_mode(VideoMode::Graphics); }
};

TEST_F(PainterTest, LineStylesOnHorizontalLine) {
  struct Case {
    std::uint16_t style;
    const char* pixels;  // x 10..29
  };
  // The 20 pixels run past the 16-bit pattern to show it wrapping. For 0x4040 the set bits 14 and
  // 6 are pixels 1 and 9, and pixel 17 is bit 14 again.
  const Case cases[] = {
      {0x4040, ".#.......#.......#.."}, {0x5555, ".#.#.#.#.#.#.#.#.#.#"},
      {0x3333, "..##..##..##..##..##"}, {0xAAAA, "#.#.#.#.#.#.#.#.#.#."},
      {0xF0F0, "####....####....####"}, {kSolidLine, "####################"},
  };
  for (const Case& c : cases) {
    // Without this, pixels of the previous style would show through the clear bits and spoil both
    // checks.
    adapter.clear_graphics(0);
    painter.line({10, 5}, {29, 5}, 7, c.style);
    EXPECT_EQ(row_pattern(adapter, 5, 10, 29, 7), c.pixels) << std::hex << c.style;
    const std::string expected = c.pixels;
    EXPECT_EQ(count_colour(adapter, 7), std::count(expected.begin(), expected.end(), '#'));
  }
}

TEST_F(PainterTest, ClearStyleBitsLeaveThePictureAlone) {
  painter.filled_box({0, 0}, {15, 0}, 4);
  painter.line({0, 0}, {15, 0}, 7, 0x4040);
  // Only x = 1 and x = 9 turn to colour 7; the dots here mean "no longer colour 4", not "empty".
  EXPECT_EQ(row_pattern(adapter, 0, 0, 15, 4), "#.#######.######");
}

TEST_F(PainterTest, PatternContinuesAcrossPolylineSegments) {
  // 0xF0F0 over a corner: 6 pixels right, then down; the shared corner is drawn once and the
  // pattern goes on where it stopped.
  const Point pts[] = {{0, 0}, {5, 0}, {5, 6}};
  // The horizontal part uses pattern steps 0 to 5, so the corner falls on a clear step. The first
  // pixel below it takes step 6; drawing the corner again would shift the column by one.
  painter.polyline(pts, 2, 0xF0F0);
  EXPECT_EQ(row_pattern(adapter, 0, 0, 5, 2), "####..");
  std::string column;
  for (int y = 1; y <= 6; ++y) column += adapter.pixel(5, y) == 2 ? '#' : '.';
  EXPECT_EQ(column, "..####");  // bits 6, 7 clear, 8..11 set

  // line() starts the pattern afresh.
  adapter.clear_graphics(0);
  // The top four bits are clear, so a line leaves its first four pixels blank. Had the second line
  // carried on from step 6, x = 6 to 9 would all be drawn.
  painter.line({0, 3}, {5, 3}, 2, 0x0FFF);
  painter.line({6, 3}, {9, 3}, 2, 0x0FFF);
  EXPECT_EQ(row_pattern(adapter, 3, 0, 9, 2), "....##....");
}

TEST_F(PainterTest, DiagonalAndSteepLinesHitBothEnds) {
  painter.line({2, 2}, {12, 7}, 5);
  EXPECT_EQ(adapter.pixel(2, 2), 5);
  EXPECT_EQ(adapter.pixel(12, 7), 5);
  EXPECT_EQ(count_colour(adapter, 5), 11);  // one pixel per column
  adapter.clear_graphics(0);
  painter.line({30, 40}, {27, 20}, 5);
  EXPECT_EQ(adapter.pixel(30, 40), 5);
  EXPECT_EQ(adapter.pixel(27, 20), 5);
  EXPECT_EQ(count_colour(adapter, 5), 21);  // one pixel per row
}

TEST_F(PainterTest, XorBoxAndRubberBandVanishWhenDrawnTwice) {
  painter.filled_box({10, 10}, {40, 30}, 3);
  const auto before = adapter.planes();
  painter.set_draw_op(RasterOp::Xor);
  // The offsets include thin shapes whose opposite edges touch or coincide: 1 x 5 is two pixels
  // wide, and 0 x 0 is a single pixel.
  for (auto [w, h] : {std::pair{20, 10}, std::pair{1, 5}, std::pair{2, 2}, std::pair{0, 0}}) {
    painter.box({5, 5}, {5 + w, 5 + h}, 15, 0xF0F0);
    painter.box({5, 5}, {5 + w, 5 + h}, 15, 0xF0F0);
    EXPECT_EQ(adapter.planes(), before) << w << "x" << h;
  }
  // Each pixel of the outline is drawn exactly once: the corners are set, not cancelled.
  painter.box({5, 5}, {25, 15}, 15);
  EXPECT_EQ(adapter.pixel(5, 5), 15);
  EXPECT_EQ(adapter.pixel(25, 15), 15 ^ 3);
  EXPECT_EQ(adapter.pixel(25, 5), 15);
  EXPECT_EQ(adapter.pixel(5, 15), 15);
}

TEST_F(PainterTest, ViewportClipsEveryPrimitive) {
  ASSERT_TRUE(painter.set_viewport({100, 50, 199, 149}));
  painter.line({0, 100}, {639, 100}, 9);
  // This and the next calls cover the different ways to miss the viewport: a box far larger than
  // it, a point wholly outside, and an outline and an image that cross its edge.
  painter.filled_box({-1000, -1000}, {1000, 60}, 9);
  painter.pset({5, 5}, 9);
  painter.box({90, 140}, {250, 200}, 9);
  Image block(30, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) block.set_colour(x, y, 9);
  painter.put({185, 135}, block, PutAction::Set);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (adapter.pixel(x, y) != 0) {
        ASSERT_TRUE(painter.viewport().contains(x, y)) << x << "," << y;
      }
    }
  }
  // Two extra columns on either side show that the line stops exactly at x = 100 and x = 199.
  EXPECT_EQ(row_pattern(adapter, 100, 98, 201, 9), ".." + std::string(100, '#') + "..");
  EXPECT_EQ(adapter.pixel(199, 149), 9);  // the put block reaches the corner
  // The point is on the screen but outside the viewport, which is enough for -1.
  EXPECT_EQ(painter.point({5, 5}), -1);
  EXPECT_EQ(painter.point({150, 100}), 9);
}

TEST_F(PainterTest, ViewportOptionsAndRelativeOrigin) {
  ASSERT_TRUE(painter.set_viewport({20, 20, 29, 24}, ViewportOrigin::Viewport, 1, 14));
  EXPECT_EQ(adapter.pixel(20, 20), 1);
  EXPECT_EQ(adapter.pixel(29, 24), 1);
  EXPECT_EQ(adapter.pixel(19, 19), 14);  // border one pixel outside
  EXPECT_EQ(adapter.pixel(30, 25), 14);
  // The frame spans x 19 to 30 and y 19 to 25, so this is the first pixel beyond it.
  EXPECT_EQ(adapter.pixel(31, 25), 0);
  painter.pset({0, 0}, 4);  // relative to the viewport's corner
  EXPECT_EQ(adapter.pixel(20, 20), 4);
  // Uses the background colour, still 0, and must not touch the frame, which lies outside the
  // viewport.
  painter.clear_viewport();
  EXPECT_EQ(adapter.pixel(20, 20), 0);
  EXPECT_EQ(adapter.pixel(19, 19), 14);

  EXPECT_FALSE(painter.set_viewport({700, 400, 800, 500}));
  EXPECT_EQ(painter.viewport(), (PixelRect{20, 20, 29, 24}));
  // Partly off the screen is accepted and cut: x from -50 to 0, y from 999 to 349, the last row.
  ASSERT_TRUE(painter.set_viewport({-50, 300, 10, 999}));
  EXPECT_EQ(painter.viewport(), (PixelRect{0, 300, 10, 349}));
}

TEST_F(PainterTest, HostileCoordinatesNeverEscapeTheScreen) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ASSERT_TRUE(painter.set_viewport({0, 0, 639, 349}));
  painter.line({-1e300, -1e300}, {1e300, 1e300}, 6);
  painter.line({-1e9, -1e9}, {1e9, 1e9}, 6);
  painter.line({nan, 0}, {100, 100}, 6);
  painter.line({-inf, 10}, {inf, 10}, 6);
  painter.box({-1e18, -1e18}, {1e18, 1e18}, 6);
  painter.filled_box({nan, nan}, {5, 5}, 6);
  // Rows and columns count from 1, so cell (0, 0) lies just off the top-left corner. In the next
  // call only the first two characters fit, in columns 79 and 80.
  painter.text(0, 0, "x", 6);
  painter.text(25, 79, "abcdef", 6);
  // Adding a cell's width or height to this position would overflow an int, so clipping has to
  // cope before any such sum.
  painter.text_at_pixel({std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}, "a", 6);
  painter.text_at_pixel({-5, -5}, "ab", 6);
  painter.put({1e12, -1e12}, Image(4, 4));
  EXPECT_FALSE(painter.capture({-1, 0}, {10, 10}));
  EXPECT_FALSE(painter.capture({nan, 0}, {10, 10}));
  // The far diagonal crosses the screen as the true line y = x; a line to infinity draws
  // nothing.
  EXPECT_EQ(adapter.pixel(0, 0), 6);
  EXPECT_EQ(adapter.pixel(300, 300), 6);
  // Row 10 would be filled here if the line between the two infinities had been drawn.
  EXPECT_EQ(adapter.pixel(300, 10), 0);
  // A far line clipped to a window keeps its slope.
  adapter.clear_graphics(0);
  // Cutting the ends separately to the screen corners (0, 0) and (639, 349) would change the slope
  // and give row 109 at x = 200 instead of 100.
  painter.line({-1e7, -1e7 / 2}, {1e7, 1e7 / 2}, 6);  // y = x / 2 through the origin
  EXPECT_EQ(adapter.pixel(200, 100), 6);
  EXPECT_EQ(adapter.pixel(400, 200), 6);
}

TEST_F(PainterTest, LogicalWindowMapsOntoTheViewport) {
  ASSERT_TRUE(painter.set_viewport({100, 50, 199, 149}));
  struct Case {
    WindowAxis axis;
    Point world;
    PixelPoint pixel;
  };
  // Window 0..99 over 100 pixels makes one unit one pixel. With YUp, (25, 75) becomes x = 100 + 25
  // and y = 149 - 75 = 74; with YDown y is 50 + 75 = 125. The last case shows that to_pixel itself
  // does not clip.
  const Case cases[] = {
      {WindowAxis::YUp, {0, 0}, {100, 149}},     {WindowAxis::YUp, {99, 99}, {199, 50}},
      {WindowAxis::YUp, {25, 75}, {125, 74}},    {WindowAxis::YDown, {0, 0}, {100, 50}},
      {WindowAxis::YDown, {25, 75}, {125, 125}}, {WindowAxis::YDown, {99, 99}, {199, 149}},
      {WindowAxis::YDown, {-99, 0}, {1, 50}},
  };
  for (const Case& c : cases) {
    // Corners given in either order map the same way.
    ASSERT_TRUE(painter.set_window({99, 99, 0, 0, c.axis}));
    EXPECT_EQ(painter.to_pixel(c.world), c.pixel) << c.world.x << "," << c.world.y;
    const Point back = painter.to_world(c.pixel);
    EXPECT_EQ(painter.to_pixel(back), c.pixel);
  }
  ASSERT_TRUE(painter.set_window({0, -400, 1000, 400, WindowAxis::YUp}));
  // World y = 0 falls at 50 + 99 / 2 = 99.5, which rounds to row 100.
  painter.line({0, 0}, {1000, 0}, 12);  // the zero line at mid-height
  EXPECT_EQ(row_pattern(adapter, 100, 99, 200, 12), "." + std::string(100, '#') + ".");
  EXPECT_FALSE(painter.set_window({1, 0, 1, 5}));
  EXPECT_FALSE(painter.set_window({0, 0, std::nan(""), 5}));
  // The rejected windows must leave the earlier one in force.
  EXPECT_EQ(painter.window()->x2, 1000);
}

TEST_F(PainterTest, WindowEqualToViewportCornersGivesPixelCoordinates) {
  ASSERT_TRUE(painter.set_viewport({68, 44, 614, 318}));
  ASSERT_TRUE(painter.set_window({68, 44, 614, 318, WindowAxis::YDown}));
  for (PixelPoint p : {PixelPoint{68, 44}, PixelPoint{300, 200}, PixelPoint{614, 318}}) {
    EXPECT_EQ(painter.to_pixel(Point{p.x, p.y}), p);
  }
}

TEST_F(PainterTest, XorPutTwiceRestoresThePicture) {
  painter.filled_box({0, 0}, {60, 40}, 2);
  painter.line({0, 0}, {60, 40}, 13);
  const auto before = adapter.planes();

  // A dotted vertical cursor, drawn once, captured, erased.
  painter.line({100, 43}, {100, 306}, 15, 0xF0F0);
  // Captures the gaps too: the pattern sets rows 0 to 3 and leaves rows 4 to 7 at colour 0, which
  // an exclusive-or put then leaves unchanged.
  auto cursor = painter.capture({100, 43}, {100, 306});
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->width(), 1);
  EXPECT_EQ(cursor->height(), 264);
  EXPECT_EQ(cursor->colour(0, 0), 15);
  EXPECT_EQ(cursor->colour(0, 4), 0);
  // Column 100 lies right of the picture and was black, so filling it with 0 brings back the exact
  // starting planes.
  painter.filled_box({100, 43}, {100, 306}, 0);
  ASSERT_EQ(adapter.planes(), before);

  // The columns lie inside the filled area, on its right edge at 60, and at the screen's last
  // column.
  for (int x : {5, 30, 59, 60, 639}) {
    painter.put({x, 0}, *cursor);
    EXPECT_EQ(adapter.pixel(x, 0), x <= 60 ? (2 ^ 15) : 15) << x;
    painter.put({x, 0}, *cursor);
    EXPECT_EQ(adapter.planes(), before) << x;
  }
}

TEST_F(PainterTest, PutActions) {
  painter.filled_box({0, 0}, {3, 0}, 0b0110);
  Image img(4, 1);
  for (int x = 0; x < 4; ++x) img.set_colour(x, 0, 0b0011);
  struct Case {
    PutAction action;
    int result;
  };
  for (Case c :
       {Case{PutAction::Xor, 0b0101}, Case{PutAction::Set, 0b0011}, Case{PutAction::Invert, 0b1100},
        Case{PutAction::And, 0b0010}, Case{PutAction::Or, 0b0111}}) {
    // Refilled for every action, since each put changes the pixels the next one would combine
    // with.
    painter.filled_box({0, 0}, {3, 0}, 0b0110);
    painter.put({0, 0}, img, c.action);
    EXPECT_EQ(adapter.pixel(2, 0), c.result);
  }
  // A row of 546 pixels needs 68.25 bytes, rounded up to 69 for each of the four planes.
  EXPECT_EQ(Image::stored_bytes(546, 200), 4u + 200u * 4u * 69u);
}

TEST_F(PainterTest, TextInGraphicsAtTextRowsAndColumns) {
  painter.filled_box({0, 0}, {639, 349}, 1);
  // Built-in 'I' : a 3-pixel bar on the cell's rows 3 and 9, a stem between.
  painter.text(2, 3, "I", 14);  // transparent background
  // Column 3 starts at (3 - 1) * 8 and row 2 at (2 - 1) * 14.
  const int x0 = 16;
  const int y0 = 14;
  EXPECT_EQ(row_pattern(adapter, y0 + 3, x0, x0 + 7, 14), "..###...");
  EXPECT_EQ(row_pattern(adapter, y0 + 5, x0, x0 + 7, 14), "...#....");
  EXPECT_EQ(adapter.pixel(x0, y0 + 5), 1);  // background kept
  painter.text(2, 4, "I", 14, 4);
  EXPECT_EQ(row_pattern(adapter, y0 + 5, x0 + 8, x0 + 15, 14), "...#....");
  EXPECT_EQ(adapter.pixel(x0 + 8, y0 + 5), 4);
  EXPECT_EQ(adapter.pixel(x0 + 8, y0 + 13), 4);
  EXPECT_EQ(adapter.pixel(x0 + 8, y0 + 14), 1);  // next text row untouched

  // Text ignores the viewport and the draw op.
  ASSERT_TRUE(painter.set_viewport({300, 300, 310, 310}));
  painter.set_draw_op(RasterOp::Xor);
  // The full block fills the last cell, x 632 to 639 and y 336 to 349. Had the exclusive-or op
  // applied, 7 over the existing 1 would read 6.
  painter.text(25, 80, "\xDB", 7, 0);
  EXPECT_EQ(adapter.pixel(639, 349), 7);
  EXPECT_EQ(adapter.pixel(632, 336), 7);
}

TEST_F(PainterTest, TextCellsCopyTheTextScreenInItsColours) {
  TextBuffer cells;
  // Writes a full block and a space into the neighbouring columns 10 and 11, so one shows the
  // foreground and the other the background.
  cells.write(3, 10, "\xDB ", make_attribute(12, 1));
  painter.text_cells(cells, 3, 10, 3, 11);
  EXPECT_EQ(adapter.pixel(9 * 8, 2 * 14), 12);          // full block in the foreground
  EXPECT_EQ(adapter.pixel(10 * 8 + 4, 2 * 14 + 7), 1);  // blank in the background
  EXPECT_EQ(adapter.pixel(11 * 8, 2 * 14), 0);          // outside the rectangle
}

TEST_F(PainterTest, StateSaverRestoresViewportWindowColoursAndOp) {
  painter.set_colour(3);
  const PainterState outer = painter.state();
  {
    // The saver copies the state here and puts it back at the closing brace, so it has to be
    // created before the changes below.
    PainterStateSaver saver(painter);
    ASSERT_TRUE(painter.set_viewport({10, 10, 20, 20}, ViewportOrigin::Viewport));
    ASSERT_TRUE(painter.set_window({0, 0, 1, 1, WindowAxis::YUp}));
    painter.set_colour(9);
    painter.set_background(2);
    painter.set_draw_op(RasterOp::Xor);
    painter.line({0, 0}, {1, 1});
  }
  EXPECT_EQ(painter.viewport(), outer.viewport);
  EXPECT_FALSE(painter.window().has_value());
  EXPECT_EQ(painter.colour(), 3);
  EXPECT_EQ(painter.background(), 0);
  EXPECT_EQ(painter.draw_op(), RasterOp::Set);
  // Proves the restored state is used in drawing: with the inner viewport still set the point
  // would be clipped or mapped elsewhere, and with the inner colour it would be 9.
  painter.pset({5, 5});
  EXPECT_EQ(adapter.pixel(5, 5), 3);
}

}  // namespace
}  // namespace qvr::platform
