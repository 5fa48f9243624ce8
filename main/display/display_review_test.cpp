// The event display as the user sees it, read back from the screen: the texts of rows and
// popups, the setup views the Setup key opens, the scale line after the cursors are hidden,
// and the harmonic key's return to the zoom level it left.
#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <memory>
#include <string>

#include "main/display/button_bar.h"
#include "main/display/event_display.h"
#include "main/display/event_display_test_support.h"
#include "main/output/graphics_test_support.h"
#include "platform/key_codes.h"

namespace qvr::display {
namespace {

namespace keys = platform::keys;
using platform::PixelPoint;

// ---------------------------------------------------------------- reading the screen

using GlyphMask = std::bitset<platform::kCellWidth * platform::kCellHeight>;

// The set pixels of every character as the painter draws it.
const std::array<GlyphMask, 256>& glyph_masks() {
  static const std::array<GlyphMask, 256> masks = [] {
    std::array<GlyphMask, 256> out{};
    platform::DisplayAdapter scratch;
    scratch.set_mode(platform::VideoMode::Graphics);
    platform::Painter painter(scratch);
    for (int c = 1; c < 256; ++c) {
      painter.text_at_pixel({0, 0}, std::string(1, static_cast<char>(c)), 15, 0);
      for (int y = 0; y < platform::kCellHeight; ++y) {
        for (int x = 0; x < platform::kCellWidth; ++x) {
          out[static_cast<std::size_t>(c)][static_cast<std::size_t>(y * platform::kCellWidth + x)] =
              scratch.pixel(x, y) != 0;
        }
      }
    }
    return out;
  }();
  return masks;
}

// The characters of `count` cells from a pixel, each the first code whose glyph has the
// cell's non-background pixels ('~' when none matches).
std::string text_at(const platform::DisplayAdapter& screen, PixelPoint at, int count,
                    int background = 0) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    GlyphMask cell;
    for (int y = 0; y < platform::kCellHeight; ++y) {
      for (int x = 0; x < platform::kCellWidth; ++x) {
        cell[static_cast<std::size_t>(y * platform::kCellWidth + x)] =
            screen.pixel(at.x + i * platform::kCellWidth + x, at.y + y) != background;
      }
    }
    char found = '~';
    if (cell.none()) {
      found = ' ';
    } else {
      for (int c = 1; c < 256; ++c) {
        if (glyph_masks()[static_cast<std::size_t>(c)] == cell) {
          found = static_cast<char>(c);
          break;
        }
      }
    }
    out.push_back(found);
  }
  return out;
}

// Text row `row` of the graphics grid from `column` on.
std::string row_text(const platform::DisplayAdapter& screen, int row, int column = 1,
                     int count = -1) {
  if (count < 0) count = platform::kTextColumns - column + 1;
  return text_at(screen, {(column - 1) * platform::kCellWidth, (row - 1) * platform::kCellHeight},
                 count);
}

// ---------------------------------------------------------------- a display over a location

class ReviewFixture {
 public:
  explicit ReviewFixture(const std::string& scenario)
      : bed_(scenario), display_(std::make_unique<EventDisplay>(bed_.context())) {}

  EventDisplay& display() { return *display_; }
  EventDisplaySettings& settings() { return bed_.settings(); }
  EventDisplayContext& context() { return bed_.context(); }
  platform::DisplayAdapter& screen() { return bed_.screen(); }
  platform::QueueInput& input() { return bed_.input(); }

  bool open(int event_number) { return display_->start(EventRequest::by_number(event_number)); }
  void keys_in(std::initializer_list<int> codes) {
    for (int code : codes) display_->handle_key(code);
  }
  std::string row(int r, int column = 1, int count = -1) {
    return row_text(screen(), r, column, count);
  }

 private:
  testing::DisplayTestBed bed_;
  std::unique_ptr<EventDisplay> display_;
};

// The text of a popup line: popups lay their own grid 1 pixel right of and 4 below the
// corner of the area they cover.
std::string popup_line(const platform::DisplayAdapter& screen, PixelPoint area_corner, int line,
                       int column, int count) {
  return text_at(screen,
                 {area_corner.x + 1 + (column - 1) * platform::kCellWidth,
                  area_corner.y + 4 + (line - 1) * platform::kCellHeight},
                 count);
}

// "S" in the display, then "S" in Screen Setup: the view that belongs to the event. The
// views print through the display's print hook, which reads the popup while it is open.
TEST(ReviewSetupKey, ViewEventSetupOpensTheViewOfTheEventsKind) {
  constexpr PixelPoint kSummaryCorner{180, 49};
  constexpr PixelPoint kSensorCorner{196, 84};
  struct Case {
    int event;
    bool cursors_shown;
    std::string title;  // first popup line; empty: no view opens
    std::string line4;  // the summary's range line, or the sensor view's fourth line
  } cases[] = {
      {10, false, "Setup # 1", "Range     VH    VH    VH   I300"},  // waveform
      // A frequency event (even type): its header names no setup, so the number is the one
      // the last header named, none yet here; the block is the one in force.
      {4, false, "Setup # 0", "Range     VH    VH    VH   I300"},
      {8, false, "Setup # 1", "Range     VH    VH    VH   I300"},          // RMS (above 16)
      {5, false, "Channel .......... S1", "Zero Value .......      -50"},  // sensor
      {1, false, "", ""},  // power on: no setup to show
      {10, true, "", ""},  // cursors shown: nothing
  };
  for (const Case& c : cases) {
    ReviewFixture f(testkit::shipped_scenario("demo.json"));
    std::string title;
    std::string line4;
    const bool sensor = c.event == 5;
    f.context().hooks.print_screen = [&] {
      if (sensor) {
        title = popup_line(f.screen(), kSensorCorner, 1, 3, 19) +
                popup_line(f.screen(), kSensorCorner, 1, 24, 2);
        line4 = popup_line(f.screen(), kSensorCorner, 4, 3, 27);
      } else {
        title = popup_line(f.screen(), kSummaryCorner, 1, 3, 9);
        line4 = popup_line(f.screen(), kSummaryCorner, 4, 3, 31);
      }
    };
    ASSERT_TRUE(f.open(c.event));
    if (c.cursors_shown) f.keys_in({'Z'});
    // Overlaid curves switched on in the popup before choosing View Event Setup.
    for (int key : {'O', 'S', 'P', 'X'}) f.input().push_key(key);
    f.keys_in({'S'});
    EXPECT_EQ(title, c.title) << "event " << c.event;
    EXPECT_EQ(line4, c.line4) << "event " << c.event;
    // The settings are as before the popup and the bar is back.
    EXPECT_FALSE(f.settings().overlaid_curves) << "event " << c.event;
    EXPECT_EQ(f.row(kButtonBarRow, 4, 10), "| Forward ");
  }
}

TEST(ReviewCursors, HidingTheCursorsReprintsTheScaleLineAsItWas) {
  struct Case {
    int shown_channels;
    const char* what;
  } cases[] = {{0x07, "voltages only"}, {0x0F, "voltages and current"}, {0x08, "current only"}};
  for (const Case& c : cases) {
    ReviewFixture f(testkit::shipped_scenario("demo.json"));
    f.settings().overlaid_curves = true;
    f.settings().shown_channels = c.shown_channels;
    ASSERT_TRUE(f.open(7));
    const std::string before = f.row(23) + f.row(24);
    f.keys_in({'Z'});
    ASSERT_TRUE(f.display().status().cursors_shown);
    EXPECT_NE(f.row(23), before.substr(0, 80)) << c.what;
    f.keys_in({keys::kEsc});
    EXPECT_EQ(f.row(23) + f.row(24), before) << c.what;
  }
  // A single channel: the same.
  ReviewFixture f(testkit::shipped_scenario("demo.json"));
  ASSERT_TRUE(f.open(10));
  const std::string before = f.row(23);
  f.keys_in({'Z', keys::kEsc});
  EXPECT_EQ(f.row(23), before);
}

// Over voltage and current the readout gives the difference in amps on row 24 too; zooming
// in or out hides the cursors, and their readout goes from both rows.
TEST(ReviewCursors, ANewViewTakesTheAmpsReadoutAway) {
  ReviewFixture f(testkit::shipped_scenario("demo.json"));
  f.settings().overlaid_curves = true;
  ASSERT_TRUE(f.open(10));
  const std::string blank(74, ' ');
  f.keys_in({'Z'});
  EXPECT_EQ(f.row(24, 47, 3),
            "\x7F"
            "A:");
  f.keys_in({'Z'});
  EXPECT_EQ(f.display().status().zoom_level, 1);
  EXPECT_EQ(f.row(24, 4, 74), blank);
  EXPECT_EQ(f.row(23, 4, 4), "Hor.");
  f.keys_in({'Z', keys::kEsc, keys::kEsc});
  EXPECT_EQ(f.display().status().zoom_level, 0);
  EXPECT_EQ(f.row(24, 4, 74), blank);
}

// "T" runs the harmonic screen on the whole record with LEFT at the zoomed view's left edge,
// then comes back to the zoom level it left.
TEST(ReviewHarmonicKey, RunsOnTheWholeRecordAndReturnsToTheZoomLevel) {
  ReviewFixture f(testkit::shipped_scenario("demo.json"));
  int runs = 0;
  double cursor_left = 0;
  EventDisplayStatus during;
  f.context().hooks.harmonic_screen = [&](const ShownWaveform& shown) {
    ++runs;
    cursor_left = shown.cursor_left;
    during = f.display().status();
  };
  ASSERT_TRUE(f.open(10));
  const View whole = f.display().status().view;
  f.keys_in({'Z', 'Z'});
  const EventDisplayStatus zoomed = f.display().status();
  ASSERT_EQ(zoomed.zoom_level, 1);
  const std::string scale_line = f.row(23);
  f.keys_in({'T'});
  ASSERT_EQ(runs, 1);
  EXPECT_DOUBLE_EQ(cursor_left, zoomed.view.x_left);
  EXPECT_EQ(during.zoom_level, 0);
  EXPECT_EQ(during.view, whole);
  EXPECT_EQ(f.display().status().zoom_level, 1);
  EXPECT_EQ(f.display().status().view, zoomed.view);
  EXPECT_EQ(f.row(23), scale_line);
  EXPECT_EQ(f.row(kButtonBarRow, 4, 10), "| Forward ");

  // Not with the cursors shown, not with overlaid curves, not on a description.
  f.keys_in({'Z', 'T'});
  EXPECT_EQ(runs, 1);
  f.keys_in({keys::kEsc});
  f.settings().overlaid_curves = true;
  f.keys_in({'R', 'F', 'T'});
  ASSERT_EQ(f.display().status().channels_drawn, 4);
  f.settings().overlaid_curves = false;
  f.keys_in({'F', 'T'});
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace qvr::display
