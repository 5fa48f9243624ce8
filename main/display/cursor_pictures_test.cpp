// Pictures of the graphics frames in use, written below the build tree for a person to look
// at: a waveform with the cursors shown, a limit diagram's legend and arrows, and a trend plot
// screen with a rubber band being dragged.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "main/display/cursors.h"
#include "main/output/graphics_test_support.h"
#include "platform/key_codes.h"
#include "testkit/screen_shot.h"

namespace qvr::display {
namespace {

using output::testing::TestConsole;
using platform::Point;
using testkit::save_shot;

const ui::ColourTable kColour = ui::ColourTable::for_set(ui::ColourSet::Colour);
const char* kBar = "| Forward | Reverse | Ev.# | Setup | Print | T.h.d. | Zoom | eXit | Help |";

// Draws the bar from this test's own text and columns, without calling draw_button_bar().
void button_bar(output::GraphicsScreen& s) {
  s.print(2, 4, kBar, s.colours().text);
  for (int column : {6, 16, 26, 33, 41, 49, 58, 66, 72}) {
    // The text starts at column 4, so column 6 takes character 2, the "F".
    s.print(2, column, std::string(1, kBar[column - 4]), s.colours().highlight);
  }
}

// A grid and two cycles of a 120 V waveform with an impulse, in the view's window.
void waveform(output::GraphicsScreen& s, const ZoomBox& v) {
  // From here on the painter takes ticks across and volts upward, so the curve needs no scaling by
  // hand.
  s.set_event_window(v.x_left, v.y_bottom, v.x_right, v.y_top);
  platform::Painter& p = s.painter();
  for (double y = -150; y <= 150; y += 50) {
    // Steps of 50 are exact in a double, so y == 0 does match; the zero line gets the denser dot
    // pattern.
    p.line({v.x_left, y}, {v.x_right, y}, s.colours().grid, y == 0 ? 0x5555 : 0x4040);
  }
  for (double x = 4608; x < v.x_right; x += 4608) {
    p.line({x, v.y_bottom}, {x, v.y_top}, s.colours().grid, 0x4040);
  }
  p.move_to({0.0, 0.0});
  // 240 steps of 256 ticks end at 61440, the right edge of the view the test passes in. One cycle
  // takes 120 steps, or 30720 ticks, about 16.67 ms.
  for (int i = 0; i <= 240; ++i) {
    const double t = i * 256.0;
    double y = 170 * std::sin(2 * std::numbers::pi * i / 120.0);
    // The sine is about 159 here, so the impulse reaches about 219 and passes the view's top of
    // 200.
    if (i == 37) y += 60;
    p.line_to({t, y}, s.colours().channel[0]);
  }
  // Window and viewport are taken off again because the cursors are placed by pixel afterwards.
  p.reset_window();
  p.reset_viewport();
}

TEST(GraphicsPictures, WaveformWithCursors) {
  TestConsole t;
  output::GraphicsScreen screen(*t.console, kColour);
  screen.open_event_screen("Event Display", "SUBSTATION 12 FEEDER 3");
  button_bar(screen);
  screen.print(3, 4, "Ev.#   37  12/06/94  09:14:22.51  Waveform    Channel A  Setup 1",
               screen.colours().text);
  const ZoomBox whole{0, -200, 61440, 200};
  // Empty hooks are allowed, as each one is tested before it is called.
  CursorsAndZoom cz(screen, EventViewHooks{});
  cz.reset();
  // Must follow reset(), which clears the zoom levels, and precede showing the cursors, which are
  // placed by this box: at 100 and -100 V, 15360 and 46080 ticks.
  cz.zoom().set(0, whole);
  waveform(screen, whole);
  screen.print(24, 4, "Vrms: Prev=120.0, Min=118.3, Max=121.0   -   Worst Imp=  250 Vpk,  90 deg",
               screen.colours().grid);
  cz.show_or_zoom_in();
  // Space moves the selection on from the upper cursor, which would ignore the Left key that
  // follows.
  cz.handle_key(' ');
  cz.handle_key(platform::keys::kLeft);
  save_shot(t.display(), "gfx_waveform_cursors.png");
}

TEST(GraphicsPictures, LimitLegendAndArrows) {
  TestConsole t;
  output::GraphicsScreen screen(*t.console, kColour);
  screen.open_event_screen("Event Display", "SUBSTATION 12 FEEDER 3");
  button_bar(screen);
  screen.print(5, 6, "RMS Out Of Limits, Channel A", screen.colours().text);
  output::draw_limit_legend(screen);
  output::draw_arrow(screen.painter(), 204, 84, output::ArrowDirection::Down);
  output::draw_arrow(screen.painter(), 180, 182, output::ArrowDirection::Up);
  save_shot(t.display(), "gfx_limit_legend.png");
}

TEST(GraphicsPictures, TwoPanePlotWithRubberBand) {
  TestConsole t;
  output::GraphicsScreen screen(*t.console, kColour);
  screen.open_plot_screen("RMS/Imp. Summary", "SUBSTATION 12 FEEDER 3", output::PlotPanes::Two);
  // This screen has another bar text, so button_bar() would not fit: its "E" at column 26 would
  // land on the "x" of "Next".
  screen.print(2, 4, "|  View 1:st ev. |  Next channel |  Setup |  Print |  Zoom | eXit | Help |",
               screen.colours().text);
  platform::Painter& p = screen.painter();
  p.move_to({70.0, 120 + 25 * std::sin(70 / 37.0)});
  for (int x = 76; x <= 612; x += 6)
    p.line_to({x, 120 + 25 * std::sin(x / 37.0)}, screen.colours().channel[0]);
  // The remainder makes sticks of 0 to 89 pixels standing on y = 300; at x = 80 it is 20, so the
  // stick ends at 280.
  for (int x = 80; x <= 612; x += 23)
    p.line({x, 300}, {x, 300 - (x * 7 % 90)}, screen.colours().channel[1]);
  screen.put_vertical_cursor(200);
  screen.put_vertical_cursor(420);
  output::RubberBand band(p, output::kPlotInnerBox, screen.colours().cursor);
  band.start({250, 70});
  // The drag is left open, without finish() or cancel(), so that the band is still active in the
  // picture.
  band.stretch_to({380, 160});
  save_shot(t.display(), "gfx_plot_rubber_band.png");
}

}  // namespace
}  // namespace qvr::display
