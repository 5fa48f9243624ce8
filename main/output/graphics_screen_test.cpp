/*
 * Checks the graphics screen, the legend, the arrows and the rubber band by reading back pixels,
 * text cells and whole plane contents after drawing. Each test builds its own console or bare
 * display adapter, so no picture carries over between tests. Expected colours of the screen's
 * roles mostly come from screen.colours(), while positions are written out as numbers. Tests of
 * exclusive-or drawing copy the planes first and compare them again once everything has been taken
 * away.
 */
#include "main/output/graphics_screen.h"

#include <gtest/gtest.h>

#include "main/output/graphics_test_support.h"
#include "main/output/rubber_band.h"
#include "testkit/cells.h"

namespace qvr::output {
namespace {

using platform::PixelPoint;
using platform::PixelRect;
using testing::TestConsole;
using testkit::cells_show;

const ui::ColourTable kColour = ui::ColourTable::for_set(ui::ColourSet::Colour);
// 22 characters, well within the 42 columns of the name field.
const std::string kName = "SUBSTATION 12 FEEDER 3";

TEST(GraphicsScreen, EventScreenHasTitleStatusLineBoxAndMouseLimits) {
  TestConsole t;
  GraphicsScreen screen(*t.console, kColour);
  screen.open_event_screen("EVENT DISPLAY", kName);
  const GraphicsColours& c = screen.colours();
  platform::DisplayAdapter& d = t.display();

  EXPECT_EQ(d.mode(), platform::VideoMode::Graphics);
  // 13 letters centred in 80 columns start at column 34.
  EXPECT_TRUE(cells_show(d, 1, 34, "EVENT DISPLAY", c.title));
  EXPECT_TRUE(cells_show(d, 25, 20, "\xB3", c.status));
  EXPECT_TRUE(cells_show(d, 25, 68, "\xB3", c.status));
  EXPECT_TRUE(cells_show(d, 25, 23, kName, c.status));
  // The box lies on the plot area's edge pixels; the inside is clear.
  for (PixelPoint p : {PixelPoint{25, 43}, PixelPoint{614, 43}, PixelPoint{25, 306},
                       PixelPoint{614, 306}, PixelPoint{300, 43}, PixelPoint{25, 200}}) {
    EXPECT_EQ(d.pixel(p.x, p.y), c.frame) << p.x << "," << p.y;
  }
  // The first pixel inside the corner; it also shows that the cursor lines drawn there for capture
  // were erased.
  EXPECT_EQ(d.pixel(26, 44), c.background);
  EXPECT_TRUE(screen.has_vertical_cursor());
  EXPECT_TRUE(screen.has_horizontal_cursor());

  // Above the button-bar limit row the pointer is the arrow whatever shape the plot uses.
  platform::Mouse& mouse = t.console->mouse();
  // Opening the screen chose the arrow, so another shape is needed to tell the two zones apart:
  // row 20 is above the limit row 28, row 100 below it.
  mouse.show_pointer(platform::kPointerSquare);
  mouse.set_position(300, 20);
  EXPECT_EQ(mouse.shape_in_use(), platform::kPointerArrow);
  mouse.set_position(300, 100);
  EXPECT_EQ(mouse.shape_in_use(), platform::kPointerSquare);
  mouse.set_position(300, 340);
  EXPECT_EQ(mouse.motion_y(), 306);  // kept on the plot
}

TEST(GraphicsScreen, CursorImagesAreDottedAndPuttingTwiceRestoresThePicture) {
  TestConsole t;
  GraphicsScreen screen(*t.console, kColour);
  screen.open_event_screen("", kName);
  platform::DisplayAdapter& d = t.display();
  // Something under the cursors: a grid line crossing them.
  screen.painter().line(platform::Point{26, 100}, platform::Point{613, 100}, 7);
  // Taken after the grid line is drawn, so the comparison also covers the pixel at (200, 100)
  // where the vertical cursor crosses it.
  const auto before = d.planes();

  screen.put_vertical_cursor(200);
  screen.put_horizontal_cursor(150);
  // F0F0h: four pixels drawn, four left, from the top of the inside (y 44).
  const int cursor = screen.colours().cursor;
  EXPECT_EQ(d.pixel(200, 44), cursor);
  EXPECT_EQ(d.pixel(200, 47), cursor);
  EXPECT_EQ(d.pixel(200, 48), 0);
  EXPECT_EQ(d.pixel(200, 52), cursor);
  // The same pattern runs across from x 26: 26 to 29 drawn, 30 to 33 left.
  EXPECT_EQ(d.pixel(26, 150), cursor);
  EXPECT_EQ(d.pixel(30, 150), 0);
  EXPECT_EQ(d.pixel(25, 150), screen.colours().frame) << "the box edge is not touched";
  EXPECT_EQ(d.pixel(200, 43), screen.colours().frame);

  // Taken away in the opposite order to the puts; with exclusive-or the order makes no difference,
  // even at the crossing (200, 150).
  screen.put_horizontal_cursor(150);
  screen.put_vertical_cursor(200);
  EXPECT_EQ(d.planes(), before);

  // Outside the box a put does nothing.
  screen.put_vertical_cursor(10);
  // Row 320 is below the last cursor row 305, as column 10 above is left of the first cursor
  // column 26.
  screen.put_horizontal_cursor(320);
  EXPECT_EQ(d.planes(), before);
}

TEST(GraphicsScreen, PlotScreenBoxesWindowAndSeparatingLine) {
  struct Case {
    PlotPanes panes;
    bool line;
  };
  for (Case k : {Case{PlotPanes::One, false}, Case{PlotPanes::Two, true}}) {
    TestConsole t;
    GraphicsScreen screen(*t.console, kColour);
    screen.open_plot_screen("RMS", kName, k.panes);
    const GraphicsColours& c = screen.colours();
    platform::DisplayAdapter& d = t.display();
    EXPECT_EQ(d.pixel(66, 43), c.frame);
    EXPECT_EQ(d.pixel(616, 320), c.frame);
    // Mid-height of the inner box, (44 + 318) / 2 = 181. With one pane the same pixel must stay
    // clear.
    EXPECT_EQ(d.pixel(300, 181), k.line ? c.frame : c.background);
    // Logical coordinates are pixels inside the inner box, and drawing clips to it.
    EXPECT_EQ(screen.painter().to_pixel({100, 200}), (PixelPoint{100, 200}));
    // Column 67 lies between the outer box edge at 66 and the inner box at 68, so a point there
    // shows whether the viewport clips.
    screen.painter().pset({67, 200}, 12);
    EXPECT_EQ(d.pixel(67, 200), c.background);
    EXPECT_TRUE(screen.has_vertical_cursor());
    // The plot layout captures only the vertical image.
    EXPECT_FALSE(screen.has_horizontal_cursor());
    EXPECT_EQ(screen.cursor_area(), kPlotInnerBox);
  }
}

TEST(GraphicsScreen, StatusLineRestoreClearsAMessage) {
  TestConsole t;
  GraphicsScreen screen(*t.console, kColour);
  screen.open_event_screen("", "SHORT");
  // Written over the name field, starting at the same column, as a prompt would be.
  screen.print(25, 23, "Enter file name:                           ", 14);
  screen.restore_status_line();
  // 5 letters and 39 blanks make up the 44 cells that the restore writes.
  EXPECT_TRUE(cells_show(t.display(), 25, 23, std::string("SHORT") + std::string(39, ' '),
                         screen.colours().status));
}

TEST(GraphicsScreen, ReturnToTextModeWaitsHalfASecondOnTheClock) {
  TestConsole t;
  GraphicsScreen screen(*t.console, kColour);
  screen.open_event_screen("", kName);
  // Queued before the wait, so the last check fails if the delay or the mode change takes keys
  // from the input.
  t.input->push_key('a');  // a key typed meanwhile stays for whoever reads next
  // Read from the console's virtual clock, the one the delay is expected to advance.
  const double start = t.clock->seconds();
  screen.return_to_text_mode();
  EXPECT_NEAR(t.clock->seconds() - start, 0.5, 1e-6);
  EXPECT_EQ(t.display().mode(), platform::VideoMode::Text);
  EXPECT_FALSE(screen.is_open());
  EXPECT_FALSE(screen.has_vertical_cursor());
  EXPECT_FALSE(t.console->mouse().pointer_view().visible);
  EXPECT_EQ(t.console->read_key(), 'a');
}

TEST(GraphicsScreen, LimitLegendTextsAndDottedLines) {
  TestConsole t;
  GraphicsScreen screen(*t.console, kColour);
  screen.open_event_screen("", kName);
  draw_limit_legend(screen);
  const GraphicsColours& c = screen.colours();
  platform::DisplayAdapter& d = t.display();
  EXPECT_TRUE(cells_show(d, 9, 37, "HIGH Limit", c.text));
  EXPECT_TRUE(cells_show(d, 11, 37, "LOW  Limit", c.text));
  for (int y : {119, 147}) {
    // 3333h: two pixels off, two on, from x 128.
    EXPECT_EQ(d.pixel(128, y), 0);
    EXPECT_EQ(d.pixel(130, y), c.grid);
    EXPECT_EQ(d.pixel(131, y), c.grid);
    // 279 is 151 pixels from the start, and 151 mod 4 = 3 falls on a drawn pixel. 283 has the same
    // place in the pattern, so finding it clear proves that the line ends and is not merely in a
    // gap.
    EXPECT_EQ(d.pixel(279, y), c.grid);
    EXPECT_EQ(d.pixel(283, y), 0);
  }
}

TEST(GraphicsScreen, ArrowsHaveAStemOfTwoAndAHalfCharactersAndBarbsPointingBack) {
  struct Case {
    ArrowDirection direction;
    int tip_y;
    int barb_y;
  };
  // From y 100: down gives 100 + 35 = 135 and 135 - 8 = 127, up gives 100 - 35 = 65 and 65 + 8 =
  // 73.
  for (Case k : {Case{ArrowDirection::Down, 135, 127}, Case{ArrowDirection::Up, 65, 73}}) {
    platform::DisplayAdapter d;
    d.set_mode(platform::VideoMode::Graphics);
    platform::Painter painter(d);
    draw_arrow(painter, 204, 100, k.direction);
    // min and max let one loop walk the stem in both directions.
    for (int y = std::min(100, k.tip_y); y <= std::max(100, k.tip_y); ++y)
      EXPECT_EQ(d.pixel(204, y), 14) << y;
    // The quotient is 1 for down and -1 for up, which picks the pixel just past the tip: 136 or
    // 64.
    EXPECT_EQ(d.pixel(204, k.tip_y + (k.tip_y - 100) / 35), 0) << "stem is 35 pixels";
    EXPECT_EQ(d.pixel(212, k.barb_y), 14);
    EXPECT_EQ(d.pixel(196, k.barb_y), 14);
    // Beside the tip nothing is drawn, so the barbs do slope back along the stem.
    EXPECT_EQ(d.pixel(212, k.tip_y), 0);
  }
}

TEST(RubberBand, DrawsXorRectanglesAndLeavesThePictureAsItWas) {
  platform::DisplayAdapter d;
  d.set_mode(platform::VideoMode::Graphics);
  platform::Painter painter(d);
  painter.line({100, 150}, {400, 150}, 7);
  const auto before = d.planes();
  RubberBand band(painter, PixelRect{26, 44, 613, 305}, 15);

  band.start({300, 200});
  EXPECT_TRUE(band.stretch_to({120, 100}));
  EXPECT_EQ(d.pixel(120, 120), 15);
  // x 120 is the rectangle's left side, which crosses the grid line at row 150; 7 ^ 15 gives 8.
  EXPECT_EQ(d.pixel(120, 150), 7 ^ 15) << "exclusive-or over the line";
  EXPECT_EQ(d.pixel(200, 100), 15);
  EXPECT_FALSE(band.stretch_to({120, 100})) << "same corner: nothing redrawn";
  // (700, 10) is beyond the right and top bounds and becomes (613, 44).
  EXPECT_TRUE(band.stretch_to({700, 10}));  // clamped into the bounds
  EXPECT_EQ(band.corner(), (PixelPoint{613, 44}));
  EXPECT_EQ(d.pixel(120, 120), 0) << "previous rectangle erased";
  EXPECT_EQ(d.pixel(120, 150), 7);

  const auto rect = band.finish();
  ASSERT_TRUE(rect.has_value());
  // The drag went up and to the right from (300, 200), so the result has its corners sorted into
  // left, top, right, bottom.
  EXPECT_EQ(*rect, (PixelRect{300, 44, 613, 200}));
  EXPECT_FALSE(band.active());
  EXPECT_EQ(d.planes(), before);

  // Without a stretch_to there is no second corner, and finish returns an empty result.
  band.start({50, 50});
  EXPECT_FALSE(band.finish().has_value()) << "no rectangle drawn yet";
}

}  // namespace
}  // namespace qvr::output
