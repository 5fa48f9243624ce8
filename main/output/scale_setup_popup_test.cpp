// Scale Setup on a headless console: its keys and the 0.1 rules, clicks on its lines, where
// its fields are drawn, the covered area put back, and the short-memory refusal.
#include "main/output/scale_setup_popup.h"

#include <gtest/gtest.h>

#include "main/output/graphics_test_support.h"
#include "testkit/cells.h"
#include "testkit/screen_shot.h"

namespace qvr::output {
namespace {

using platform::InputKind;
using testkit::cells_show;

const ui::ColourTable kColour = ui::ColourTable::for_set(ui::ColourSet::Colour);

// A cell of the popup's text grid (1 pixel right of and 4 below the area's corner 135, 35).
platform::PixelPoint cell(int line, int column) {
  return {136 + (column - 1) * 8 + 3, 39 + (line - 1) * 14 + 5};
}

struct ScaleSetupTest : ::testing::Test {
  testing::TestConsole t;
  GraphicsScreen screen{*t.console, kColour};
  PopupIo io{screen};

  ScaleSetupTest() {
    screen.open_plot_screen("TREND", "SUBSTATION 4", PlotPanes::Two);
    for (int y = 50; y < 300; y += 12)
      screen.painter().line(platform::Point{70, y}, platform::Point{600, y}, 9);
    io.free_memory = [] { return std::optional<std::uint64_t>(640 * 1024); };
  }
  void keys(std::string_view text) {
    for (char c : text) t.input->push_key(static_cast<unsigned char>(c));
  }
  void TestBody() override {}
};

TEST_F(ScaleSetupTest, KeysEditTheValuesWithinTheRules) {
  struct Case {
    const char* name;
    const char* typed;  // then Enter closes the popup
    PlotScaleValues start;
    PlotScaleValues result;
  };
  const PlotScaleValues fixed{true, 9.9f, 10.0f};
  const Case cases[] = {
      {"limits need fixed limits", "H5L3", {}, {}},
      {"switch on, high then low", "fH250\rL-20\r", {}, {true, -20.0f, 250.0f}},
      {"low equal to high", "FH10\rL10\r", {}, {true, 9.9f, 10.0f}},
      {"high below low", "H5\r", fixed, {true, 9.9f, 10.0f}},
      {"off keeps the values", "F", fixed, {false, 9.9f, 10.0f}},
      {"not a number reads 0", "l-\r", fixed, {true, 0.0f, 10.0f}},
      {"Esc leaves the field unchanged", "L3\x1b", fixed, fixed},
      {"other keys do nothing", "xzO", fixed, fixed},
  };
  for (const Case& c : cases) {
    PlotScaleValues values = c.start;
    keys(c.typed);
    keys("\r");
    EXPECT_EQ(scale_setup_popup(io, values), kKeyEnter) << c.name;
    EXPECT_EQ(values.fixed_limits, c.result.fixed_limits) << c.name;
    EXPECT_NEAR(values.low_limit, c.result.low_limit, 1e-5) << c.name;
    EXPECT_NEAR(values.high_limit, c.result.high_limit, 1e-5) << c.name;
    EXPECT_TRUE(t.input->empty()) << c.name;
  }
}

// True when the text is drawn with its first cell's corner at a pixel.
bool shows_at(const platform::DisplayAdapter& screen, platform::PixelPoint at,
              std::string_view text, int foreground, int background) {
  platform::DisplayAdapter expected;
  expected.set_mode(platform::VideoMode::Graphics);
  platform::Painter(expected).text_at_pixel(at, text, foreground, background);
  for (int y = at.y; y < at.y + platform::kCellHeight; ++y) {
    for (int x = at.x; x < at.x + static_cast<int>(text.size()) * platform::kCellWidth; ++x) {
      if (screen.pixel(x, y) != expected.pixel(x, y)) return false;
    }
  }
  return true;
}

TEST_F(ScaleSetupTest, ShowsItsLinesAndPutsTheAreaBack) {
  const auto before = t.display().planes();
  PlotScaleValues values{true, -12.5f, 480.0f};
  const GraphicsColours& c = screen.colours();
  auto at = [](int line, int column) {
    return platform::PixelPoint{136 + (column - 1) * 8, 39 + (line - 1) * 14};
  };
  bool looked = false;
  // Every key read polls the driver first: look at the popup there, as it stands.
  t.console->set_driver_poll([&] {
    if (looked) return false;
    looked = true;
    const platform::DisplayAdapter& d = t.display();
    EXPECT_TRUE(shows_at(d, at(1, 2), "      Scale Setup ", c.title, c.background));
    EXPECT_TRUE(shows_at(d, at(3, 5), "X", c.highlight, c.background));
    EXPECT_TRUE(shows_at(d, at(4, 17), "   480.0", c.text, c.background));
    EXPECT_TRUE(shows_at(d, at(5, 17), "   -12.5", c.text, c.background));
    EXPECT_TRUE(shows_at(d, at(7, 9), "OK (enter) ", c.text, c.background));
    testkit::save_shot(d, "scale_setup_popup.png");
    return false;
  });
  t.input->push_key(27);
  EXPECT_EQ(scale_setup_popup(io, values), kKeyEsc);
  EXPECT_TRUE(looked);
  EXPECT_EQ(t.display().planes(), before);
}

TEST(ScaleSetupClicks, ALeftClickActsAsTheLineKeyARightClickAsEsc) {
  struct Case {
    const char* name;
    platform::PixelPoint at;
    bool right = false;
    int result;  // Esc also when the input ends
    bool fixed;
  } cases[] = {{"Fixed Limits line", cell(3, 10), false, kKeyEsc, true},
               {"OK (enter)", cell(7, 12), false, kKeyEnter, false},
               {"the title", cell(1, 3), false, kKeyEsc, false},
               {"outside", {500, 200}, false, kKeyEsc, false},
               {"right click anywhere", {500, 200}, true, kKeyEsc, false}};
  for (const Case& c : cases) {
    // A fresh screen each time: the mouse keeps one press until it is asked for it.
    ScaleSetupTest f;
    f.t.input->push_mouse(InputKind::MouseMove, c.at.x, c.at.y);
    f.t.input->push_mouse(c.right ? InputKind::RightPress : InputKind::LeftPress, c.at.x, c.at.y);
    PlotScaleValues values;
    EXPECT_EQ(scale_setup_popup(f.io, values), c.result) << c.name;
    EXPECT_EQ(values.fixed_limits, c.fixed) << c.name;
  }
}

TEST_F(ScaleSetupTest, WithoutMemoryForTheAreaItBeepsAndShowsNothing) {
  io.free_memory = [] { return std::optional<std::uint64_t>(1000); };
  PlotScaleValues values{true, 1.0f, 2.0f};
  EXPECT_EQ(scale_setup_popup(io, values), kKeyEsc);
  EXPECT_EQ(t.console->speaker().beep_count(), 1);
  // 116 rows x 27 bytes x 4 planes + 80
  EXPECT_TRUE(
      cells_show(t.display(), 25, 23, " 1000 free can not get  12608", screen.colours().status));
  EXPECT_EQ(values, (PlotScaleValues{true, 1.0f, 2.0f}));
}

}  // namespace
}  // namespace qvr::output
