// Trend plot views on a headless console over simulator locations loaded into the plot
// cache: the first window, the axes and titles, cursors and zoom levels, the channel keys,
// "View 1:st ev.", the power-off styling, the y range rules, the Scale Setup values, the
// mouse, and pictures of each plot kind.
#include "main/plots/trend_plot.h"

#include <gtest/gtest.h>

#include "main/plots/plot_axes.h"
#include "main/plots/plots_test_support.h"
#include "platform/key_codes.h"
#include "testkit/cells.h"
#include "testkit/screen_shot.h"

namespace qvr::plots {
namespace {

namespace keys = platform::keys;
using testkit::cells_show;

// x values count hundredths of a second: 60 * 60 * 100.
constexpr double kHour = 360000;

// Loads a scenario into the plot cache and builds a plot on a headless console. It does not call
// start(), so a test that uses it does that first. Tests steer the plot through keys and by
// writing to the state and scale, which the plot uses by reference, and read the results from
// status() and the screen.
class PlotFixture {
 public:
  PlotFixture(const std::string& scenario, PlotChoice choice) : loc_(scenario) {
    PlotLoadIo io{loc_.cache(), loc_.paths(), loc_.active(), {}, {}};
    loc_.cache().open();
    const LoadResult loaded = load_plot_data(choice, io);
    // EXPECT and not ASSERT, because the ASSERT macros of gtest contain a return that a
    // constructor does not allow. After a failed load the test goes on to start().
    EXPECT_EQ(loaded.outcome, LoadOutcome::Loaded) << loaded.message;
    state_.choice = choice;
    context_ = std::make_unique<TrendPlotContext>(TrendPlotContext{*console_.console,
                                                                   colours_,
                                                                   loc_.cache(),
                                                                   loaded.summary.record_count,
                                                                   loc_.active().name,
                                                                   loaded.summary,
                                                                   scale_,
                                                                   help_topic_,
                                                                   {}});
    context_->hooks.print_screen = [this] { ++prints_; };
    plot_ = std::make_unique<TrendPlot>(*context_, state_);
  }

  TrendPlot& plot() { return *plot_; }
  TrendPlotState& state() { return state_; }
  TrendPlotStatus status() const { return plot_->status(); }
  TrendPlotContext& context() { return *context_; }
  platform::DisplayAdapter& screen() { return console_.display(); }
  platform::Console& console() { return *console_.console; }
  platform::QueueInput& input() { return *console_.input; }
  output::PlotScaleValues& scale() { return scale_; }
  output::GraphicsColours roles() const { return output::GraphicsColours::from_table(colours_); }
  int prints() const { return prints_; }
  int date0() const { return state_.date0; }

  // Keys one by one; the result of the last.
  int keys_in(std::initializer_list<int> codes) {
    // Keys after one that ends the view are still handed over, and their results replace its
    // result. An empty list gives 1.
    int result = 1;
    for (int code : codes) result = plot_->handle_key(code);
    return result;
  }
  // A left click at a pixel, as the common key reader hands it over.
  int click(int x, int y) {
    // handle_key() gets only the code of the click, so the position must reach the plot through
    // the console's mouse, which read_key() brings up to date from the queue.
    console_.input->push_mouse(platform::InputKind::MouseMove, x, y);
    console_.input->push_mouse(platform::InputKind::LeftPress, x, y);
    EXPECT_EQ(console_.console->keys().read_key(), keys::kLeftClick);
    return plot_->handle_key(keys::kLeftClick);
  }
  void move_pointer(int x, int y) {
    console_.input->push_mouse(platform::InputKind::MouseMove, x, y);
    console_.console->events().wait_for_event(0);
    plot_->track_pointer();
  }
  // Zooms into [a, b] (x values) through the cursors.
  void zoom_to(double a, double b) {
    // Z shows the cursors when they are hidden and zooms when they are shown, so the first one is
    // skipped if they already stand. Their places are written after it, since it sets its own.
    if (!state_.cursors_shown) keys_in({'Z'});
    state_.left_x = a;
    state_.right_x = b;
    keys_in({'Z'});
  }
  void shot(const std::string& name) { testkit::save_shot(screen(), name); }

 private:
  // Members are destroyed from the last to the first, so the plot goes before the context, and
  // both go before the console, cache, scale and state they refer to. Keep new members that the
  // plot uses above context_.
  testing::PlotLocation loc_;
  output::testing::TestConsole console_;
  ui::ColourTable colours_ = ui::ColourTable::for_set(ui::ColourSet::Colour);
  output::PlotScaleValues scale_;
  int help_topic_ = 1;
  int prints_ = 0;
  TrendPlotState state_;
  std::unique_ptr<TrendPlotContext> context_;
  std::unique_ptr<TrendPlot> plot_;
};

std::string demo() { return testkit::shipped_scenario("demo.json"); }

TEST(PlotAxes, DivisionsPicturesAndRanges) {
  struct DivisionCase {
    // Span and length are in hundredths. The 8632300 below is the window of the demo location,
    // 23:58:43 long.
    double span;
    double length;
    const char* text;
  } divisions[] = {{240, 50, "1 second/division"},  // below 2.5 s: the last row
                   {500, 100, "1 second/division"},
                   {8632300, 360000, "1 hour/division"},
                   {30 * kHour, 2160000, "6 hours/division"},
                   {10 * 8640000.0, 8640000, "24 hours/division"},
                   {40 * 8640000.0, 60480000, "1 week/division"},
                   {400 * 8640000.0, 262080000, "1 month/division"}};
  for (const DivisionCase& c : divisions) {
    const Division& d = division_for(c.span);
    EXPECT_EQ(d.length, c.length) << c.span;
    const std::string text = division_text(d);
    // The text is centred in a row of 70 characters: "1 second/division" has 17, so it starts at
    // (70 - 17) / 2 = 26.
    EXPECT_EQ(text.find(c.text), (70 - std::string(c.text).size()) / 2) << c.span;
  }
  // The larger magnitude of the two ends sets the number of decimals, so -345 counts like 345.
  // Each picture has the 8 characters of the label columns.
  EXPECT_EQ(value_picture(5.2, -0.5), "###.####");
  EXPECT_EQ(value_picture(280.1, 0), "#####.##");
  EXPECT_EQ(value_picture(12.0, -345.0), "#####.##");
  EXPECT_EQ(value_picture(123456, 0), "########");
  EXPECT_EQ(widened({85, 85}), (ValueRange{84.9, 85.1}));
  EXPECT_EQ(widened({1, 2}), (ValueRange{1, 2}));
  // The span is 100, so the margin is 5 on each side; the bottom then lies another 115 below the
  // lower label, at -20, to make room for the other pane.
  const YWindow rms = y_window({100, 200}, Pane::RmsUpper);
  EXPECT_DOUBLE_EQ(rms.top, 205);
  EXPECT_DOUBLE_EQ(rms.label_bottom, 95);
  EXPECT_DOUBLE_EQ(rms.bottom, 95 - 100 - 15);
  // The same idea upside down: the span is 800, the margin 40, and the extra room lies above, up
  // to 1520.
  const YWindow impulses = y_window({-200, 600}, Pane::ImpulseLower);
  EXPECT_DOUBLE_EQ(impulses.bottom, -240);
  EXPECT_DOUBLE_EQ(impulses.top, 600 + 800 + 120);
  // 2160000 is 6 hours. The second value is one day and 2152300, or 21523 seconds, which is
  // 05:58:43.
  EXPECT_EQ(interval_text(2160000, 8640000 + 2152300, 5279),
            "06/14/94  06:00:00 - 06/15/94  05:58:43");
}

TEST(TrendPlot, TheFirstWindowSpansTheLocationWithItsTitlesAndAxes) {
  PlotFixture f(demo(), PlotChoice::RmsImpulse);
  ASSERT_TRUE(f.plot().start());
  const TrendPlotStatus s = f.status();
  EXPECT_EQ(s.channel, 'A');
  EXPECT_DOUBLE_EQ(s.window.x_left, 6 * kHour);                                // 06:00:00.00
  EXPECT_DOUBLE_EQ(s.window.x_right, 8640000 + 5 * kHour + 58 * 6000 + 4300);  // 05:58:43.30 cut
  EXPECT_DOUBLE_EQ(s.division_length, kHour);
  const output::GraphicsColours c = f.roles();
  EXPECT_TRUE(cells_show(f.screen(), 2, 4, std::string(kTrendButtonBar.substr(0, 3)), c.text));
  for (auto [column, letter] :
       {std::pair{7, "V"}, {24, "N"}, {40, "S"}, {49, "P"}, {58, "Z"}, {66, "X"}, {72, "H"}}) {
    EXPECT_TRUE(cells_show(f.screen(), 2, column, letter, c.highlight)) << letter;
  }
  EXPECT_TRUE(cells_show(f.screen(), 3, 9, "RMS/Imp. Summary Channel A", c.title));
  EXPECT_TRUE(cells_show(f.screen(), 3, 39, "06/14/94  06:00:00 - 06/15/94  05:58:43", c.text));
  EXPECT_TRUE(cells_show(f.screen(), 4, 5, "Vrms", c.text));
  EXPECT_TRUE(cells_show(f.screen(), 14, 4, "Vpeak", c.text));
  EXPECT_TRUE(
      cells_show(f.screen(), 24, 10, division_text(division_for(s.window.width())), c.text));
  EXPECT_TRUE(cells_show(f.screen(), 25, 23, f.context().location_name, c.status));
  f.shot("trend_rms_plot.png");
}

TEST(TrendPlot, CursorsZoomLevelsAndTheWayBack) {
  PlotFixture f(demo(), PlotChoice::RmsImpulse);
  ASSERT_TRUE(f.plot().start());
  const display::ZoomBox level0 = f.status().window;
  const output::GraphicsColours c = f.roles();

  // No window has been zoomed into yet, so Z offers the middle half; the small letter works like
  // the capital.
  f.keys_in({'z'});
  TrendPlotStatus s = f.status();
  ASSERT_TRUE(s.cursors_shown);
  EXPECT_DOUBLE_EQ(s.left_x, level0.x_left + level0.width() / 4);
  EXPECT_DOUBLE_EQ(s.right_x, level0.x_right - level0.width() / 4);
  EXPECT_TRUE(cells_show(f.screen(), 24, 64, "LEFT  Speed: 3", c.highlight));
  EXPECT_TRUE(
      cells_show(f.screen(), 24, 10, interval_text(s.left_x, s.right_x, f.date0()), c.highlight));

  // Speed 3 moves 7 pixels; the left cursor stops at the box's edge.
  const double per_pixel = level0.width() / 546;
  // The plot box runs from 68 to 614, which is 546 pixels for the width of the window. The step is
  // checked to within half a pixel.
  f.keys_in({keys::kRight});
  EXPECT_NEAR(f.status().left_x - s.left_x, 7 * per_pixel, per_pixel / 2);
  // The cursor stands a quarter of the box plus 7 pixels from the edge, about 144, so six steps at
  // speed 9 must cover that and then stop at the edge.
  f.keys_in({'9', keys::kLeft, keys::kLeft, keys::kLeft, keys::kLeft, keys::kLeft, keys::kLeft});
  EXPECT_DOUBLE_EQ(f.status().left_x, level0.x_left);
  EXPECT_TRUE(cells_show(f.screen(), 24, 77, "9", c.highlight));
  // The right cursor never comes closer than 5 pixels.
  f.keys_in({' ', '9'});
  // The space key made the right cursor the active one. RIGHT and LEFT are padded to 6 characters,
  // so neither leaves a letter of the other.
  EXPECT_TRUE(cells_show(f.screen(), 24, 64, "RIGHT ", c.highlight));
  for (int i = 0; i < 30; ++i) f.keys_in({keys::kLeft});
  EXPECT_NEAR(f.status().right_x - f.status().left_x, 5 * per_pixel, per_pixel / 2);

  // Zoom in on the cursor interval.
  const double left = f.status().left_x, right = f.status().right_x;
  f.keys_in({'Z'});
  s = f.status();
  EXPECT_EQ(s.zoom_level, 1);
  EXPECT_FALSE(s.cursors_shown);
  EXPECT_DOUBLE_EQ(s.window.x_left, left);
  EXPECT_DOUBLE_EQ(s.window.x_right, right);
  EXPECT_TRUE(cells_show(f.screen(), 24, 64, std::string(15, ' '), c.text));
  // Cursors less than 5 seconds apart: a window of 500 hundredths around their middle.
  f.zoom_to(left + 1000, left + 1200);
  EXPECT_EQ(f.status().zoom_level, 2);
  EXPECT_DOUBLE_EQ(f.status().window.x_left, left + 1100 - 250);
  EXPECT_DOUBLE_EQ(f.status().window.x_right, left + 1100 + 250);
  EXPECT_DOUBLE_EQ(f.status().division_length, 100);
  f.keys_in({keys::kEsc});
  s = f.status();

  // Esc goes back a level; "Z" then offers the remembered window.
  const display::ZoomBox level1 = s.window;
  f.keys_in({keys::kEsc});
  EXPECT_EQ(f.status().zoom_level, 0);
  f.keys_in({'Z'});
  EXPECT_DOUBLE_EQ(f.status().left_x, level1.x_left);
  EXPECT_DOUBLE_EQ(f.status().right_x, level1.x_right);
  // With cursors shown, Esc only hides them; it does not change the level.
  f.keys_in({keys::kEsc});
  EXPECT_FALSE(f.status().cursors_shown);
  EXPECT_TRUE(cells_show(f.screen(), 24, 10, division_text(division_for(level0.width())), c.text));

  // Twenty levels deep and no further; "X" goes back to the whole location, then leaves.
  for (int level = 1; level <= 20; ++level)
    f.zoom_to(level0.x_left + level * kHour, level0.x_left + level * kHour + 1000);
  // The state is written directly, so each ten-second window may lie an hour after the one before
  // instead of inside it; each still adds a level.
  EXPECT_EQ(f.status().zoom_level, 20);
  // The first Z shows the cursors and the second is refused at level 20, which leaves them on the
  // screen.
  f.keys_in({'Z', 'Z'});
  EXPECT_EQ(f.status().zoom_level, 20);
  EXPECT_TRUE(f.status().cursors_shown);
  // Esc hides the cursors, X returns to level 0 and the view goes on. From level 0 the next X ends
  // it.
  EXPECT_EQ(f.keys_in({keys::kEsc, 'x'}), 1);
  EXPECT_EQ(f.status().zoom_level, 0);
  EXPECT_EQ(f.status().window, level0);
  EXPECT_EQ(f.keys_in({'X'}), kPlotLeft);
}

TEST(TrendPlot, NextChannelWrapsAndOneChannelStays) {
  PlotFixture rms(demo(), PlotChoice::RmsImpulse);
  ASSERT_TRUE(rms.plot().start());
  rms.keys_in({'Z', 'n'});
  EXPECT_EQ(rms.status().channel, 'B');
  EXPECT_FALSE(rms.status().cursors_shown);
  rms.keys_in({'N', 'N', 'N'});
  EXPECT_EQ(rms.status().channel, 'A');
  EXPECT_TRUE(cells_show(rms.screen(), 3, 9, "RMS/Imp. Summary Channel A", rms.roles().title));

  PlotFixture sensor(demo(), PlotChoice::Sensor);
  ASSERT_TRUE(sensor.plot().start());
  EXPECT_TRUE(cells_show(sensor.screen(), 3, 9, "Sensor Summary Channel S1", sensor.roles().title));
  EXPECT_TRUE(cells_show(sensor.screen(), 4, 3, " DEG F", sensor.roles().text));
  sensor.shot("trend_sensor_plot.png");
  sensor.keys_in({'N'});
  EXPECT_EQ(sensor.status().channel, '2');
  // Sensor 2 has one value: a range of 0.2 around it, and the margins.
  EXPECT_NEAR(sensor.status().window.y_top - sensor.status().window.y_bottom, 0.22, 1e-4);

  const char* one_channel = R"({"setups": [{"setup": 1, "ranges": {"C": 4}}], "events": [
    {"number": 1, "date": "05/01/95", "time": "10:00:00", "kind": "rms", "setup": 1,
     "channels": {"C": {"transition": "NORMAL_TO_HI", "rms": 130}}},
    {"number": 2, "time": "11:00:00", "kind": "rms", "setup": 1,
     "channels": {"C": {"transition": "HI_TO_NORMAL", "rms": 120}}}]})";
  PlotFixture single(one_channel, PlotChoice::RmsImpulse);
  ASSERT_TRUE(single.plot().start());
  EXPECT_EQ(single.status().channel, 'C');
  // Channel C is the only one in the scenario, so N has nowhere to go and must not draw again
  // either.
  const int redraws = single.status().redraws;
  single.keys_in({'N'});
  EXPECT_EQ(single.status().channel, 'C');
  EXPECT_EQ(single.status().redraws, redraws);
}

TEST(TrendPlot, ViewFirstEventOfTheWindowOrSayThereIsNone) {
  PlotFixture f(demo(), PlotChoice::RmsImpulse);
  ASSERT_TRUE(f.plot().start());
  const double x0 = f.status().window.x_left;
  EXPECT_EQ(f.keys_in({'v'}), kPlotViewEvent);
  // The first RMS record of channel A: the initial RMS event 3 (record index 2).
  EXPECT_EQ(f.state().view_record, 2 + 2);

  // 17:00 to 21:00 holds no RMS event.
  f.plot().start();
  // x0 is 06:00, so 11 and 15 hours later are 17:00 and 21:00. The plot was opened again with the
  // state it had, as after a visit to the event display.
  f.zoom_to(x0 + 11 * kHour, x0 + 15 * kHour);
  // The message beeps, stays for at least two seconds of the console's clock and then gives row 25
  // back to the location name.
  const double before = f.console().clock().seconds();
  const int beeps = f.console().speaker().beep_count();
  EXPECT_EQ(f.keys_in({'V'}), 1);
  EXPECT_EQ(f.console().speaker().beep_count(), beeps + 1);
  EXPECT_GE(f.console().clock().seconds() - before, 2.0);
  EXPECT_TRUE(cells_show(f.screen(), 25, 23, f.context().location_name, f.roles().status));

  // Between cursors: the first event inside them.
  f.keys_in({'X'});
  // Shown cursors narrow the search of V from the whole window to the interval between them.
  f.keys_in({'Z'});
  f.state().left_x = x0 + 3 * kHour;   // 09:00
  f.state().right_x = x0 + 6 * kHour;  // 12:00: the waveform of 09:41 on A is the first
  EXPECT_EQ(f.keys_in({'V'}), kPlotViewEvent);
  EXPECT_EQ(f.state().view_record, 21 + 2);
}

const char* kPowerScenario = R"({"setups": [{"setup": 1, "ranges": {"A": 4}}], "events": [
  {"number": 1, "date": "05/01/95", "time": "10:00:00", "kind": "rms", "setup": 1,
   "channels": {"A": {"transition": "NORMAL_TO_HI", "rms": 130}}},
  {"number": 2, "time": "11:00:00", "kind": "power", "state": "off"},
  {"number": 3, "time": "11:30:00", "kind": "power", "state": "on"},
  {"number": 4, "time": "12:00:00", "kind": "rms", "setup": 1,
   "channels": {"A": {"transition": "HI_TO_NORMAL", "rms": 120}}}]})";

TEST(TrendPlot, TheLastSegmentIsDottedBeforeAPowerOff) {
  PlotFixture f(kPowerScenario, PlotChoice::RmsImpulse);
  ASSERT_TRUE(f.plot().start());
  EXPECT_FALSE(f.status().last_segment_dotted) << "no power record after the window";
  const double x0 = f.status().window.x_left;  // 10:00
  // 10:06 to 10:48: the next record after the window is the power-off of 11:00.
  f.zoom_to(x0 + 0.1 * kHour, x0 + 0.8 * kHour);
  EXPECT_TRUE(f.status().last_segment_dotted) << "a power-off record follows";
  f.shot("trend_power_off.png");
  f.keys_in({'X'});
  // 11:06 to 11:18 lies inside the outage, and the next record is the power-on of 11:30.
  f.zoom_to(x0 + 1.1 * kHour, x0 + 1.3 * kHour);
  EXPECT_FALSE(f.status().last_segment_dotted) << "a power-on record follows";
}

TEST(TrendPlot, FrequenciesAreHeldTo45To65AndFixedLimitsReplaceTheRange) {
  const char* scenario = R"({"events": [
    {"number": 1, "date": "03/01/96", "time": "08:00:00", "kind": "frequency", "from": "initial", "to_hz": 60.0},
    {"number": 2, "time": "08:10:00", "kind": "frequency", "from_hz": 60.0, "to_hz": 64.0},
    {"number": 3, "time": "08:20:00", "kind": "frequency", "from_hz": 64.0, "to_hz": 40.0},
    {"number": 4, "time": "08:30:00", "kind": "frequency", "from_hz": 40.0, "to_hz": 60.0}]})";
  PlotFixture f(scenario, PlotChoice::Frequency);
  ASSERT_TRUE(f.plot().start());
  // 40 Hz is drawn at 45: the range is 45 to 64.
  EXPECT_NEAR(f.status().window.y_top, 64.95, 1e-4);
  // The span is 19 and the margin 0.95 on each side: 45 - 0.95 = 44.05 and 64 + 0.95 = 64.95. The
  // label between them is the middle, 54.5.
  EXPECT_NEAR(f.status().window.y_bottom, 44.05, 1e-4);
  const output::GraphicsColours c = f.roles();
  EXPECT_TRUE(cells_show(f.screen(), 3, 9, "Frequency Summary", c.title));
  EXPECT_TRUE(cells_show(f.screen(), 4, 7, "Hz", c.text));
  EXPECT_TRUE(cells_show(f.screen(), 5, 1, "  64.950", c.text));
  EXPECT_TRUE(cells_show(f.screen(), 13, 1, "  54.500", c.text));
  EXPECT_TRUE(cells_show(f.screen(), 22, 1, "  44.050", c.text));
  f.shot("trend_frequency_plot.png");

  // Scale Setup: Esc after changes leaves the plot as it was; Enter with fixed limits redraws.
  const int redraws = f.status().redraws;
  // The popup reads its keys while handle_key() is still running, so they must be in the queue
  // before S is pressed. Esc drops the limits typed, and Enter at the end of the second run keeps
  // them.
  f.input().push_text("FH62\rL58\r");
  f.input().push_key(keys::kEsc);
  f.keys_in({'S'});
  EXPECT_EQ(f.scale(), output::PlotScaleValues{});
  EXPECT_EQ(f.status().redraws, redraws);
  f.input().push_text("FH62\rL58\r\r");
  f.keys_in({'s'});
  EXPECT_EQ(f.scale(), (output::PlotScaleValues{true, 58.0f, 62.0f}));
  EXPECT_EQ(f.status().redraws, redraws + 1);
  EXPECT_NEAR(f.status().window.y_top, 62.2, 1e-4);
  EXPECT_NEAR(f.status().window.y_bottom, 57.8, 1e-4);
}

TEST(TrendPlot, EventsBeyondAYearAreLeftOutOfTheFirstWindow) {
  const char* scenario = R"({"events": [
    {"number": 1, "date": "01/01/95", "time": "08:00:00", "kind": "frequency", "from": "initial", "to_hz": 60.0},
    {"number": 2, "date": "12/31/95", "time": "09:00:00", "kind": "frequency", "from_hz": 60.0, "to_hz": 59.5},
    {"number": 3, "date": "01/02/96", "time": "10:00:00", "kind": "frequency", "from_hz": 59.5, "to_hz": 60.0}]})";
  PlotFixture f(scenario, PlotChoice::Frequency);
  ASSERT_TRUE(f.plot().start());
  // 12/31/95 is day 364 after the first record and 01/02/96 is day 366, one past the limit of 365.
  // So the window ends at record 1, at 09:00.
  EXPECT_DOUBLE_EQ(f.status().window.x_right, 364 * 8640000.0 + 9 * kHour);
  EXPECT_EQ(f.status().last_index, 1);
}

TEST(TrendPlot, ButtonBarClicksAndTheRubberBand) {
  PlotFixture f(demo(), PlotChoice::RmsImpulse);
  ASSERT_TRUE(f.plot().start());
  // The bar starts at column 4, so column 21 is its eighteenth character, the line between the
  // first two buttons.
  EXPECT_EQ(trend_button_key(21), 0);
  EXPECT_EQ(trend_button_key(5), 'V');
  EXPECT_EQ(trend_button_key(76), 'H');
  // Character cells are 8 pixels wide and columns count from 1, so column 58 covers 456 to 463 and
  // 58 * 8 - 4 = 460 is its middle.
  f.click(58 * 8 - 4, 20);  // "Zoom"
  EXPECT_TRUE(f.status().cursors_shown);
  f.click(49 * 8 - 4, 20);  // "Print"
  EXPECT_EQ(f.prints(), 1);
  EXPECT_TRUE(cells_show(f.screen(), 2, 7, "V", f.roles().highlight)) << "the bar is back";
  // With cursors shown a click in the plot moves the active one there.
  const display::ZoomBox w = f.status().window;
  f.click(68 + 100, 150);
  EXPECT_NEAR(f.status().left_x, w.x_left + 100 * w.width() / 546, 1e-6);
  // Without this the next click would move a cursor instead of starting a band.
  f.keys_in({keys::kEsc});

  // A band from one click to the next zooms into its left and right edges.
  f.click(68 + 200, 100);
  EXPECT_TRUE(f.status().band_active);
  f.move_pointer(68 + 300, 200);
  f.click(68 + 300, 200);
  EXPECT_FALSE(f.status().band_active);
  EXPECT_EQ(f.status().zoom_level, 1);
  EXPECT_NEAR(f.status().window.x_left, w.x_left + 200 * w.width() / 546, 1e-6);
  EXPECT_NEAR(f.status().window.x_right, w.x_left + 300 * w.width() / 546, 1e-6);
  // Esc during a band removes it and nothing else.
  const auto before = f.screen().planes();
  // The planes were copied before this click, so the comparison below shows that removing the band
  // restores every pixel it had covered.
  f.click(68 + 10, 60);
  f.move_pointer(68 + 90, 120);
  f.keys_in({keys::kEsc});
  EXPECT_FALSE(f.status().band_active);
  EXPECT_EQ(f.status().zoom_level, 1);
  EXPECT_EQ(f.screen().planes(), before);
  f.zoom_to(f.status().window.x_left + 100, f.status().window.x_left + 20000);
  f.keys_in({'Z'});
  f.shot("trend_rms_zoomed_cursors.png");
}

}  // namespace
}  // namespace qvr::plots
