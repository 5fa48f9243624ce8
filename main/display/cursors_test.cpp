/*
 * Checks the cursor readout texts, the pixel rules for moving, dropping and picking up cursors,
 * and the controller that turns keys and clicks into zooms. The first two groups call plain
 * functions on fixed numbers. The controller tests run on a fixture that joins a test console, a
 * graphics screen and the controller, and whose redraw hook plays the display's part by drawing a
 * line at the current zoom level. They send keys and clicks in sequence, then read back levels,
 * cursor values, pointer shape and screen pixels. Expected boxes come from halving one 30720-tick,
 * 400-unit record.
 */
#include "main/display/cursors.h"

#include <gtest/gtest.h>

#include "main/output/graphics_test_support.h"
#include "platform/key_codes.h"
#include "testkit/cells.h"

namespace qvr::display {
namespace {

namespace keys = platform::keys;
using output::testing::TestConsole;
using platform::PixelPoint;
using testkit::cells_show;

const ui::ColourTable kColour = ui::ColourTable::for_set(ui::ColourSet::Colour);
// One 60 Hz cycle of 120 points, +-200 V.
const ZoomBox kWholeRecord{0, -200, 30720, 200};
const PlotMapping kMapping{kWholeRecord};

// ---------------------------------------------------------------- readout

TEST(CursorReadout, NumbersAreCutNotRounded) {
  struct Case {
    double value;
    int width;
    const char* text;
  };
  // Rounding would give 16.67 and 60.00 in the last two cases. The texts also carry no zero before
  // the point and no minus sign, so 0.5 fills its five places as .5000 and -3.5 its six as 3.5000.
  const Case cases[] = {
      {5, 5, "5.000"},      {0.5, 5, ".5000"},        {-3.5, 6, "3.5000"},
      {120.06, 5, "120.0"}, {16.6666752, 5, "16.66"}, {59.99997, 5, "59.99"},
  };
  for (const Case& c : cases) EXPECT_EQ(cut_number_text(c.value, c.width), c.text) << c.value;
}

TEST(CursorReadout, TimeFrequencyAndDifferenceTexts) {
  // 31720 - 1000 is 30720 ticks, one 60 Hz cycle, and 100 - (-100.5) gives 200.50. The frequency
  // comes out just under 60 and is cut, hence 59.99.
  const ReadoutTexts one_cycle = readout_texts({1000, 31720, 100, -100.5}, "Volts", 3);
  EXPECT_EQ(one_cycle.time, "\x7Ft: 16.66 milliseconds");
  EXPECT_EQ(one_cycle.frequency, "f: 59.99 Hz ");
  EXPECT_EQ(one_cycle.difference, "\x7FV: 200.50 V     ");
  EXPECT_EQ(one_cycle.speed, "Speed: 3");
  EXPECT_TRUE(one_cycle.current.empty());

  // 100 ticks are short enough to switch the units to microseconds and KHz. The last argument is
  // the current ratio: 10 units of difference times 0.04 give the .40000 of the second row, which
  // stays empty in the case above.
  const ReadoutTexts short_span = readout_texts({0, 100, 12, 2}, "Amps", 9, 0.04);
  EXPECT_EQ(short_span.time, "\x7Ft: 54.25 microseconds");
  EXPECT_EQ(short_span.frequency, "f: 18.43 KHz");
  // The literal is split after \x7F because A is a hexadecimal digit and would otherwise be read
  // as part of the escape. The texts with t or V after it need no split.
  EXPECT_EQ(short_span.difference,
            "\x7F"
            "A: 10.000 A     ");
  EXPECT_EQ(short_span.current,
            "\x7F"
            "A: .40000 A");
}

// ---------------------------------------------------------------- pure moves

TEST(CursorMoves, KeysNeverBringPartnersCloserThanFivePixelsNorOutOfTheBox) {
  struct Case {
    int selected;
    int key;
  };
  // Each cursor is driven both toward its partner and away from it, so the separation and the edge
  // of the box are both approached.
  const Case cases[] = {
      {kUpper, keys::kDown}, {kUpper, keys::kUp},  {kLower, keys::kUp},   {kLower, keys::kDown},
      {kLeft, keys::kRight}, {kLeft, keys::kLeft}, {kRight, keys::kLeft}, {kRight, keys::kRight},
  };
  // The steps are 1, 13 and 25 pixels. At 13 and 25, 200 presses are far more than the plot is
  // wide, so the cursor spends most of them held at its limit.
  for (int speed : {1, 5, 9}) {
    for (const Case& c : cases) {
      // The order is upper, right, lower, left, as in CursorPixels, not the order of CursorValues.
      CursorPixels p{66, 442, 198, 147};
      for (int press = 0; press < 200; ++press) {
        const auto moved = move_by_key(p, c.selected, c.key, 3 * speed - 2, kMapping);
        // A press against a limit still returns positions; an empty result is kept for keys that
        // do not fit the selected cursor.
        ASSERT_TRUE(moved.has_value());
        p = *moved;
      }
      EXPECT_GE(p.lower - p.upper, kCursorSeparation) << speed << " " << c.selected << " " << c.key;
      EXPECT_GE(p.right - p.left, kCursorSeparation) << speed << " " << c.selected << " " << c.key;
      EXPECT_GE(p.upper, 1);
      EXPECT_LE(p.lower, 262);
      EXPECT_GE(p.left, 1);
      EXPECT_LE(p.right, 588);
    }
  }
  // A key that does not fit the selected cursor moves nothing.
  EXPECT_FALSE(move_by_key({66, 442, 198, 147}, kUpper, keys::kLeft, 7, kMapping).has_value());
  EXPECT_FALSE(move_by_key({66, 442, 198, 147}, kRight, keys::kDown, 7, kMapping).has_value());
}

TEST(CursorMoves, DropKeepsSeparationAndStaysOnThePlot) {
  const CursorPixels start{66, 442, 198, 147};
  const GrabMask upper = 1u << kUpper, lower = 1u << kLower, left = 1u << kLeft,
                 right = 1u << kRight;
  struct Case {
    GrabMask grabbed;
    PixelPoint click;
    CursorPixels expected;
  };
  // The held values follow from the partner: 198 - 5 = 193, 66 + 5 = 71, 442 - 5 = 437 and 147 + 5
  // = 152. In the last case both lines are dropped at row 2; five above that lies outside the box,
  // so UPPER stops at row 1 and LOWER goes to 1 + 5 = 6. Cursors that are not grabbed keep their
  // places.
  const Case cases[] = {
      {upper, {0, 100}, {100, 442, 198, 147}},           // a plain move
      {upper, {0, 250}, {193, 442, 198, 147}},           // past LOWER: held 5 above it
      {lower, {0, 10}, {66, 442, 71, 147}},              // past UPPER: held 5 below it
      {left, {500, 0}, {66, 442, 198, 437}},             // past RIGHT
      {right, {-40, 0}, {66, 152, 198, 147}},            // off the plot to the left
      {lower, {0, 400}, {66, 442, 262, 147}},            // below the plot
      {upper | left, {300, 120}, {120, 442, 198, 300}},  // a corner
      {upper | lower, {0, 2}, {1, 442, 6, 147}},         // both of a pair at the top edge
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drop_at(start, c.grabbed, c.click, kMapping), c.expected)
        << c.grabbed << " at " << c.click.x << "," << c.click.y;
  }
}

TEST(CursorMoves, PickUpWithinThreePixelsOfALine) {
  const CursorPixels p{66, 442, 198, 147};
  EXPECT_EQ(cursors_near(p, {147, 66}), (1u << kUpper) | (1u << kLeft));
  // 445 is exactly 3 pixels from RIGHT at 442, and 195 below is 3 from LOWER at 198: the distance
  // is inclusive.
  EXPECT_EQ(cursors_near(p, {445, 150}), 1u << kRight);
  EXPECT_EQ(cursors_near(p, {300, 195}), 1u << kLower);
  // 70 is 4 pixels from UPPER at 66, and 151 in the next check is 4 from LEFT at 147, so neither
  // click picks up anything.
  EXPECT_EQ(cursors_near(p, {300, 70}), 0u);
  EXPECT_EQ(cursors_near(p, {151, 120}), 0u);
}

// ---------------------------------------------------------------- controller

struct CursorFixture : ::testing::Test {
  // Members are built in the order declared: the screen takes the console, and the controller
  // takes the screen. Reordering them would hand out references to objects not yet constructed.
  TestConsole t;
  output::GraphicsScreen screen{*t.console, kColour};
  int redraws = 0;
  int scale_lines = 0;
  CursorsAndZoom cz{screen, EventViewHooks{[this] { redraw(); }, [this] { ++scale_lines; }}};

  // The level 0 view is stored after reset because reset empties all levels. The counter is
  // cleared last, so a test counts only the redraws it causes itself.
  CursorFixture() {
    screen.open_event_screen("", "LOCATION");
    cz.reset();
    cz.zoom().set(0, kWholeRecord);
    redraw();
    redraws = 0;
  }
  // What the display does: a fresh plot at the current view, with a curve across it.
  void redraw() {
    // The view is used as stored and never widened to minimum spans, so nested boxes stay exact
    // halves even twenty levels down. The slanted line gives the cursors and the band existing
    // pixels to invert and restore.
    ++redraws;
    screen.clear_event_plot();
    const ZoomBox& v = cz.zoom().current();
    screen.set_event_window(v.x_left, v.y_bottom, v.x_right, v.y_top);
    screen.painter().line({v.x_left, 0.0}, {v.x_right, v.y_top}, 12);
    screen.painter().reset_window();
    screen.painter().reset_viewport();
  }
  void click(int x, int y) { EXPECT_TRUE(cz.handle_click({x, y}, true)) << x << "," << y; }
  // Coordinates are screen pixels, as in click(), not pixels relative to the plot. Moving the
  // pointer draws nothing until follow_pointer() runs.
  void move_pointer(int x, int y) {
    t.console->mouse().handle_event({platform::InputKind::MouseMove, 0, x, y});
  }
  int pointer_shape() const { return t.console->mouse().chosen_shape(); }
};

TEST_F(CursorFixture, TwoZoomsThenEscThenZShowTheRememberedBox) {
  cz.show_or_zoom_in();  // cursors a quarter inside the whole record
  EXPECT_TRUE(cz.shown());
  // Values are upper, lower, left, right. A quarter of 30720 is 7680, which leaves 23040 on the
  // right; a quarter of 400 units taken off each end gives 100 and -100.
  EXPECT_EQ(cz.values(), (CursorValues{100, -100, 7680, 23040}));
  EXPECT_EQ(pointer_shape(), platform::kPointerSquare);
  cz.show_or_zoom_in();  // into that box
  EXPECT_EQ(cz.zoom().level(), 1);
  EXPECT_FALSE(cz.shown());
  EXPECT_EQ(pointer_shape(), platform::kPointerArrow);
  cz.show_or_zoom_in();
  cz.show_or_zoom_in();
  // The level 1 box is 15360 ticks by 200 units, so a quarter inside it runs from 7680 + 3840 =
  // 11520 to 23040 - 3840 = 19200, and from -50 to 50.
  const ZoomBox second{11520, -50, 19200, 50};
  EXPECT_EQ(cz.zoom().level(), 2);
  EXPECT_EQ(cz.zoom().current(), second);
  // Only the two zooms redraw; showing cursors is drawn over the existing picture.
  EXPECT_EQ(redraws, 2);

  cz.zoom().set(3, ZoomBox{12000, -10, 13000, 10});  // an older, deeper box
  ASSERT_TRUE(cz.escape());
  EXPECT_EQ(cz.zoom().level(), 1);
  EXPECT_EQ(cz.values(), (CursorValues{100, -100, 7680, 23040})) << "the view zoomed out to";
  cz.show_or_zoom_in();
  EXPECT_TRUE(cz.shown());
  EXPECT_EQ(cz.values(), (CursorValues{50, -50, 11520, 19200}));
  EXPECT_TRUE(cz.zoom().at(3).empty()) << "levels below the remembered one are forgotten";
  EXPECT_EQ(cz.zoom().at(2), second);
}

TEST_F(CursorFixture, LevelTwentyDoesNotGoDeeper) {
  for (int level = 1; level <= ZoomStack::kDeepestLevel; ++level) {
    cz.show_or_zoom_in();
    cz.show_or_zoom_in();
    ASSERT_EQ(cz.zoom().level(), level);
  }
  // After a zoom the cursor values still describe the box just entered. That is why the single
  // extra press below stores an identical box.
  const ZoomBox deepest = cz.zoom().current();
  const int before = redraws;
  cz.show_or_zoom_in();  // hidden at 20: the cursor box is stored again and redrawn
  EXPECT_EQ(cz.zoom().level(), ZoomStack::kDeepestLevel);
  EXPECT_FALSE(cz.shown());
  EXPECT_EQ(cz.zoom().current(), deepest);
  EXPECT_EQ(redraws, before + 1);
}

TEST_F(CursorFixture, ExitGoesBackToTheWholeRecordAndKeepsDeeperBoxes) {
  cz.show_or_zoom_in();
  cz.show_or_zoom_in();
  cz.show_or_zoom_in();
  cz.show_or_zoom_in();
  cz.show_or_zoom_in();  // shown at level 2
  // Five presses made two zooms and one showing, so this exit has to hide cursors as well as leave
  // level 2.
  EXPECT_TRUE(cz.exit_zoom());
  EXPECT_EQ(cz.zoom().level(), 0);
  EXPECT_FALSE(cz.shown());
  EXPECT_EQ(cz.values(), (CursorValues{200, -200, 0, 30720}));
  EXPECT_FALSE(cz.zoom().at(1).empty());
  EXPECT_FALSE(cz.zoom().at(2).empty());
  EXPECT_FALSE(cz.exit_zoom());
  EXPECT_FALSE(cz.escape()) << "nothing to undo at level 0";
}

TEST_F(CursorFixture, ShowingAndHidingLeavesThePlotAsItWas) {
  const auto before = t.display().planes();
  cz.show_or_zoom_in();
  EXPECT_NE(t.display().planes(), before);
  const output::GraphicsColours& c = screen.colours();
  // The cursors stand 23040 - 7680 = 15360 ticks apart, half a 60 Hz cycle, or 8.333 ms.
  EXPECT_TRUE(cells_show(t.display(), 23, 4, "\x7Ft: 8.333 milliseconds", c.highlight));
  EXPECT_TRUE(cells_show(t.display(), 23, 64, "UPPER ", c.highlight));
  EXPECT_TRUE(cells_show(t.display(), 23, 70, "Speed: 3", c.text));
  cz.handle_key(keys::kSpace);
  EXPECT_TRUE(cells_show(t.display(), 23, 64, "RIGHT ", c.highlight));
  // Speed 7 gives a step of 3 * 7 - 2 = 19 pixels, used by the arrow key below.
  cz.handle_key('7');
  EXPECT_EQ(cz.speed(), 7);
  EXPECT_TRUE(cells_show(t.display(), 23, 76, " 7", c.text));
  cz.handle_key(keys::kLeft);  // RIGHT moves 19 pixels left
  EXPECT_EQ(cz.pixels().right, 442 - 19);

  ASSERT_TRUE(cz.escape());
  EXPECT_FALSE(cz.shown());
  EXPECT_EQ(scale_lines, 1);
  // The saved planes go into a second adapter so that single pixels can be compared. Only the
  // plot's rows are checked, since the readout row has changed: the fixture's scale line hook
  // merely counts, which leaves that row blank.
  platform::DisplayAdapter expected;
  expected.restore_planes(before);
  for (int y = output::kEventPlotArea.top; y <= output::kEventPlotArea.bottom; ++y) {
    for (int x = 0; x < platform::kScreenWidth; ++x)
      ASSERT_EQ(t.display().pixel(x, y), expected.pixel(x, y));
  }
  EXPECT_TRUE(cells_show(t.display(), 23, 4, std::string(74, ' '), c.text));
}

TEST_F(CursorFixture, MousePicksUpACornerAndDropsIt) {
  cz.show_or_zoom_in();
  const CursorPixels p = cz.pixels();
  // 25 and 43 are the plot's left and top on the screen. The click lies 2 pixels from LEFT and 1
  // from UPPER, so it takes both.
  click(25 + p.left + 2, 43 + p.upper - 1);
  EXPECT_EQ(cz.grabbed(), (1u << kUpper) | (1u << kLeft));
  EXPECT_EQ(pointer_shape(), platform::kPointerCrossHair);
  EXPECT_FALSE(cz.handle_key(keys::kLeft)) << "keys wait while something is picked up";

  click(25 + 300, 43 + 20);
  EXPECT_FALSE(cz.picked_up());
  EXPECT_EQ(pointer_shape(), platform::kPointerSquare);
  EXPECT_EQ(cz.pixels().left, 300);
  EXPECT_EQ(cz.pixels().upper, 20);
  EXPECT_EQ(cz.pixels().right, p.right);
  // A relative pixel is scaled by the last pixel index, 589 across and 263 down, not by the pixel
  // count. Rows grow downwards, so the vertical value is subtracted from the view's top.
  EXPECT_NEAR(cz.values().left, 300.0 / 589 * 30720, 1e-6);
  EXPECT_NEAR(cz.values().upper, 200 - 20.0 / 263 * 400, 1e-6);

  click(25 + 300, 43 + 20);  // pick up again, then Esc drops it where it is
  ASSERT_TRUE(cz.picked_up());
  EXPECT_TRUE(cz.escape());
  EXPECT_FALSE(cz.picked_up());
  EXPECT_TRUE(cz.shown());
  EXPECT_EQ(cz.pixels().left, 300);
}

TEST_F(CursorFixture, RubberBandZoomsIntoTheDraggedBox) {
  const auto before = t.display().planes();
  click(125, 93);  // anchor at relative (100, 50)
  EXPECT_TRUE(cz.rubber_band_active());
  move_pointer(400, 200);
  cz.follow_pointer();
  EXPECT_NE(t.display().planes(), before);
  // x 200 is 25 character cells of 8 pixels across, well short of the columns of eXit, and y 5
  // lies above the plot.
  EXPECT_TRUE(cz.handle_click({200, 5}, true)) << "ignored: outside the plot, not eXit";
  EXPECT_TRUE(cz.rubber_band_active());

  // The pointer was last followed to relative (375, 157), yet the box must end at (400, 200): the
  // corner comes from the click itself.
  click(25 + 400, 43 + 200);  // the click's corner ends the band
  EXPECT_FALSE(cz.rubber_band_active());
  EXPECT_EQ(cz.zoom().level(), 1);
  const ZoomBox& box = cz.zoom().current();
  EXPECT_NEAR(box.x_left, 100.0 / 589 * 30720, 1e-6);
  EXPECT_NEAR(box.x_right, 400.0 / 589 * 30720, 1e-6);
  EXPECT_NEAR(box.y_top, 200 - 50.0 / 263 * 400, 1e-6);
  EXPECT_NEAR(box.y_bottom, 200 - 200.0 / 263 * 400, 1e-6);
  EXPECT_FALSE(cz.shown());
}

TEST_F(CursorFixture, EscOrExitEndTheRubberBandAndErase) {
  const auto before = t.display().planes();
  click(125, 93);
  move_pointer(400, 200);
  cz.follow_pointer();
  EXPECT_TRUE(cz.escape());
  // All planes are compared, so the band must have inverted back every pixel it touched. The same
  // check after eXit covers the other way out, which must not zoom either.
  EXPECT_EQ(t.display().planes(), before);

  click(125, 93);
  move_pointer(300, 150);
  cz.follow_pointer();
  EXPECT_TRUE(cz.handle_click({65 * 8, 20}, true));  // "eXit" on the button bar
  EXPECT_FALSE(cz.rubber_band_active());
  EXPECT_EQ(t.display().planes(), before);
  EXPECT_EQ(cz.zoom().level(), 0);
}

}  // namespace
}  // namespace qvr::display
