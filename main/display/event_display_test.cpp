// The event display on a headless console: loading by number, date and step, the keys, the
// scales it shows and the screens it draws, on locations made from simulator scenarios.
#include "main/display/event_display.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "main/display/button_bar.h"
#include "main/display/event_display_test_support.h"
#include "main/display/event_loader.h"
#include "main/output/graphics_test_support.h"
#include "platform/key_codes.h"
#include "testkit/cells.h"
#include "testkit/files.h"
#include "testkit/screen_shot.h"

namespace qvr::display {
namespace {

namespace keys = platform::keys;
using testkit::cells_show;

// A location written below a temporary program directory, and a display over it.
class DisplayFixture {
 public:
  explicit DisplayFixture(const std::string& scenario) : bed_(scenario) {
    bed_.context().hooks.redraw_main_screen = [this] { ++main_screen_redraws_; };
    display_ = std::make_unique<EventDisplay>(bed_.context());
  }

  EventDisplay& display() { return *display_; }
  EventDisplaySettings& settings() { return bed_.settings(); }
  EventDisplayContext& context() { return bed_.context(); }
  platform::DisplayAdapter& screen() { return bed_.screen(); }
  platform::QueueInput& input() { return bed_.input(); }
  platform::Console& console() { return bed_.console(); }
  const database::ConvertedLocation& location() const { return bed_.location(); }
  int main_screen_redraws() const { return main_screen_redraws_; }
  // The colour a role of the graphics screens draws in.
  output::GraphicsColours roles() const { return bed_.roles(); }

  // Types keys into the display one by one.
  void keys_in(std::initializer_list<int> codes) {
    for (int code : codes) display_->handle_key(code);
  }

 private:
  testing::DisplayTestBed bed_;
  int main_screen_redraws_ = 0;
  std::unique_ptr<EventDisplay> display_;
};

// Events 1 (power on, 10:00), 2 (RMS on A to D with hidden B and C, 11:00), 3 (a waveform of
// two cycles on A, 12:00), 4 (monitoring on, the next day).
const char* kDayScenario = R"({
  "site": "FEEDER 7",
  "setups": [{"setup": 1, "ranges": {"A": 4, "B": 4, "C": 4, "D": 4}}],
  "events": [
    {"number": 1, "date": "05/01/95", "time": "10:00:00", "kind": "power", "state": "on"},
    {"number": 2, "time": "11:00:00", "kind": "rms", "setup": 1,
     "channels": {"A": {"transition": "NORMAL_TO_HI", "rms": 130},
                  "B": {"transition": "NONE", "rms": 120},
                  "C": {"transition": "PSEUDO", "rms": 120},
                  "D": {"transition": "DEC", "rms": 110}}},
    {"number": 3, "time": "12:00:00", "kind": "waveform", "setup": 1, "cycles": 2,
     "channels": {"A": {"nominal_rms": 120}}},
    {"number": 4, "date": "05/02/95", "time": "08:00:00", "kind": "monitor", "state": "on"}
  ]})";

std::int32_t first_day(const database::ConvertedLocation& location) {
  return location.index.records.front().date;
}

TEST(EventDisplay, DateSearchBeforeTheFirstEventSaysSorryAndEnds) {
  DisplayFixture f(kDayScenario);
  const int grid = f.roles().grid;
  EXPECT_FALSE(f.display().start(EventRequest::by_moment(first_day(f.location()), 9 * 360000)));
  EXPECT_EQ(f.display().status().last_result, kDateNotFound);
  EXPECT_TRUE(cells_show(f.screen(), 5, 6, "Sorry, but there aren't any", grid));
  EXPECT_TRUE(cells_show(f.screen(), 6, 6, "events either during or before", grid));
  EXPECT_TRUE(cells_show(f.screen(), 7, 6, "the date and hour you entered.", grid));
  EXPECT_TRUE(cells_show(f.screen(), 9, 6, "Press any key...", grid));
  EXPECT_EQ(f.console().speaker().beep_count(), 1);
  f.display().leave();
  EXPECT_EQ(f.screen().mode(), platform::VideoMode::Text);
  EXPECT_EQ(f.main_screen_redraws(), 1);
}

TEST(EventDisplay, DateSearchShowsTheEarlierOrTheLastEvent) {
  struct Case {
    std::int32_t day_offset, hundredths;
    int event;
  } cases[] = {{0, 10 * 360000 + 30 * 6000, 1}, {0, 23 * 360000, 3}, {30, 0, 4}};
  for (const Case& c : cases) {
    DisplayFixture f(kDayScenario);
    ASSERT_TRUE(f.display().start(
        EventRequest::by_moment(first_day(f.location()) + c.day_offset, c.hundredths)));
    EXPECT_EQ(f.display().status().current_event_number, c.event);
  }
}

TEST(EventDisplay, StepsThroughTheLocationOverHiddenRecords) {
  DisplayFixture f(kDayScenario);
  ASSERT_TRUE(f.display().start(EventRequest::by_number(2)));
  EXPECT_EQ(f.display().status().current_record, 3);  // event 2, channel A
  f.keys_in({'f'});
  EXPECT_EQ(f.display().status().current_record, 6);  // channel D: B and C are hidden
  EXPECT_EQ(f.display().status().current_channel, 'D');
  f.keys_in({'F', 'F'});
  EXPECT_EQ(f.display().status().current_event_number, 4);
  f.keys_in({'F'});  // the last record: nothing changes
  EXPECT_EQ(f.display().status().current_record, 8);
  f.keys_in({'R', 'r'});
  EXPECT_EQ(f.display().status().current_record, 6);
}

TEST(EventDisplay, EventNumberZeroBlankOrTooLargeLoadsTheLastEvent) {
  struct Case {
    std::string typed;
    int event;
  } cases[] = {{"", 4}, {"0", 4}, {"99", 4}, {"2", 2}};
  for (const Case& c : cases) {
    DisplayFixture f(kDayScenario);
    ASSERT_TRUE(f.display().start(EventRequest::by_number(1)));
    EXPECT_EQ(f.display().status().last_event_number, 4);
    f.input().push_text(c.typed);
    f.input().push_key(keys::kEnter);
    f.keys_in({'E'});
    EXPECT_EQ(f.display().status().current_event_number, c.event) << '"' << c.typed << '"';
    // The bar is back (its hot letter F in the highlight colour).
    EXPECT_TRUE(cells_show(f.screen(), kButtonBarRow, 7, "orward | ", f.roles().text));
  }
  DisplayFixture f(kDayScenario);
  ASSERT_TRUE(f.display().start(EventRequest::by_number(0)));  // the shell's 0: the last event
  EXPECT_EQ(f.display().status().current_event_number, 4);
}

TEST(EventDisplay, ButtonBarClicksActAsTheirKeys) {
  struct Case {
    int column, key;
  } cases[] = {{5, 'F'},  {13, 'F'}, {14, 0}, {15, 'R'}, {30, 'E'}, {32, 'S'}, {46, 'P'},
               {48, 'T'}, {62, 'Z'}, {63, 0}, {64, 'X'}, {69, 'X'}, {76, 'H'}, {77, 0}};
  for (const Case& c : cases) EXPECT_EQ(button_bar_key(c.column), c.key) << c.column;
  EXPECT_FALSE(on_button_bar(13));
  EXPECT_TRUE(on_button_bar(14));
  EXPECT_TRUE(on_button_bar(27));
  EXPECT_FALSE(on_button_bar(28));

  DisplayFixture f(kDayScenario);
  ASSERT_TRUE(f.display().start(EventRequest::by_number(1)));
  // The press the mouse recorded decides what the click key does.
  f.console().mouse().handle_event(
      {platform::InputKind::LeftPress, 0, 8 * 8 + 3, 20});  // "Forward"
  f.keys_in({keys::kLeftClick});
  EXPECT_EQ(f.display().status().current_event_number, 2);
  f.console().mouse().handle_event({platform::InputKind::LeftPress, 0, 65 * 8 + 3, 20});  // "eXit"
  EXPECT_FALSE(f.display().handle_key(keys::kLeftClick));
}

TEST(EventDisplay, TwoCyclesShowFiveMillisecondsPerDivision) {
  DisplayFixture f(kDayScenario);
  ASSERT_TRUE(f.display().start(EventRequest::by_number(3)));
  const EventDisplayStatus s = f.display().status();
  EXPECT_EQ(s.last_result, database::kTypeWaveform);
  EXPECT_EQ(s.channels_drawn, 1);
  EXPECT_DOUBLE_EQ(s.horizontal_scale, 5000);  // 239 x 256 ticks = 33.2 ms
  EXPECT_TRUE(cells_show(f.screen(), 23, 4, "Horizontal 5 milliseconds/division", f.roles().text));
  // 120 V rms: +-170 V and 5 % more, 357 V high: 50 V per division.
  EXPECT_DOUBLE_EQ(s.vertical_scale, 50);
  EXPECT_TRUE(cells_show(f.screen(), 23, 77 - 25, "Vertical 50 Volts/division", f.roles().text));
}

TEST(EventDisplay, ZoomKeysAndExit) {
  DisplayFixture f(kDayScenario);
  ASSERT_TRUE(f.display().start(EventRequest::by_number(3)));
  const View whole = f.display().status().view;
  f.keys_in({'Z'});
  EXPECT_TRUE(f.display().status().cursors_shown);
  f.keys_in({'z'});
  EventDisplayStatus s = f.display().status();
  EXPECT_EQ(s.zoom_level, 1);
  EXPECT_FALSE(s.cursors_shown);
  EXPECT_NEAR(s.view.x_left, whole.x_left + (whole.x_right - whole.x_left) / 4, 1e-6);
  EXPECT_DOUBLE_EQ(s.horizontal_scale, 2500);
  // X goes back to the whole record, then leaves.
  EXPECT_TRUE(f.display().handle_key('X'));
  EXPECT_EQ(f.display().status().zoom_level, 0);
  EXPECT_EQ(f.display().status().view, whole);
  EXPECT_FALSE(f.display().handle_key('x'));
}

// Voltage on A (120 V peak) and current on B (4 A peak): the combined range +-126 V gives 50 V
// per division, and 126 x 0.04 = 5.04 is the first step to reach 4.2 A.
const char* kVoltageAndCurrent = R"({
  "setups": [{"setup": 1, "ranges": {"A": 4, "B": 0}}],
  "events": [
    {"number": 1, "date": "03/04/96", "time": "09:15:00", "kind": "waveform", "setup": 1,
     "cycles": 3, "channels": {"A": {"amplitude": 120}, "B": {"amplitude": 4, "phase_deg": -30}}}
  ]})";

TEST(EventDisplay, OverlaidVoltageAndCurrentShareTheGridAtARatio) {
  DisplayFixture f(kVoltageAndCurrent);
  f.settings().overlaid_curves = true;
  ASSERT_TRUE(f.display().start(EventRequest::by_number(1)));
  const EventDisplayStatus s = f.display().status();
  EXPECT_EQ(s.channels_drawn, 2);
  EXPECT_DOUBLE_EQ(s.vertical_scale, 50);
  EXPECT_DOUBLE_EQ(s.current_ratio, 0.04);
  EXPECT_DOUBLE_EQ(s.current_vertical_scale, 2);
  const int text = f.roles().text;
  EXPECT_TRUE(cells_show(f.screen(), 23, 4, "Hor. 5 ms/div.", text));
  EXPECT_TRUE(cells_show(f.screen(), 23, 74 - 18, "Vert. 50 Volts/div.", text));
  EXPECT_TRUE(cells_show(f.screen(), 23, 49 - 16, "Vert. 2 Amps/div.", text));
  // Without overlaid curves the current channel has its own scale. The overlaid event left
  // the position on its last channel record, B.
  f.settings().overlaid_curves = false;
  f.keys_in({'R', 'F'});
  EXPECT_EQ(f.display().status().current_channel, 'B');
  EXPECT_DOUBLE_EQ(f.display().status().vertical_scale, 1);
}

TEST(EventDisplay, OverlaidCurvesLeaveOutChannelsNotInTheMask) {
  DisplayFixture f(kVoltageAndCurrent);
  f.settings().overlaid_curves = true;
  f.settings().shown_channels = 0x01;  // A only
  ASSERT_TRUE(f.display().start(EventRequest::by_number(1)));
  EXPECT_EQ(f.display().status().channels_drawn, 1);
  EXPECT_DOUBLE_EQ(f.display().status().current_ratio, 1);
}

TEST(EventDisplay, SetupEnterReloadsWithTheNewSettingsEscKeepsTheOld) {
  DisplayFixture f(kVoltageAndCurrent);
  ASSERT_TRUE(f.display().start(EventRequest::by_number(1)));
  f.input().push_key('O');  // overlaid curves on
  f.input().push_key(keys::kEsc);
  f.keys_in({'S'});
  EXPECT_FALSE(f.settings().overlaid_curves);
  EXPECT_EQ(f.display().status().channels_drawn, 1);
  f.input().push_key('O');
  f.input().push_key(keys::kEnter);
  f.keys_in({'s'});
  EXPECT_TRUE(f.settings().overlaid_curves);
  EXPECT_EQ(f.display().status().channels_drawn, 2);
}

TEST(EventDisplay, PrintShowsTheSiteTextInsteadOfTheBar) {
  DisplayFixture f(kDayScenario);
  bool site_shown = false;
  const int site_colour = ui::ColourTable::for_set(ui::ColourSet::Colour)[3];
  f.context().hooks.print_screen = [&] {
    site_shown = cells_show(f.screen(), kButtonBarRow, kButtonBarColumn, "FEEDER 7  ", site_colour);
  };
  ASSERT_TRUE(f.display().start(EventRequest::by_number(3)));
  f.keys_in({'P'});
  EXPECT_TRUE(site_shown);
  EXPECT_TRUE(cells_show(f.screen(), kButtonBarRow, 7, "orward | ", f.roles().text));
}

TEST(EventDisplay, HelpOnAWaveformShowsTopicFour) {
  DisplayFixture f(kDayScenario);
  std::vector<int> topics;
  f.context().hooks.show_help = [&](ui::Context&, int topic) { topics.push_back(topic); };
  ASSERT_TRUE(f.display().start(EventRequest::by_number(1)));
  f.keys_in({'H'});  // not a waveform: nothing
  EXPECT_TRUE(topics.empty());
  f.input().push_text("3");
  f.input().push_key(keys::kEnter);
  f.keys_in({'E', 'h'});
  EXPECT_EQ(topics, std::vector<int>{4});
}

// A box dragged with the mouse: a press starts the band, the band follows the pointer on each
// pass of the key loop, a second press zooms into the box at once.
TEST(EventDisplay, RubberBandZoomsIntoTheDraggedBox) {
  DisplayFixture f(kDayScenario);
  ASSERT_TRUE(f.display().start(EventRequest::by_number(3)));
  const View whole = f.display().status().view;
  using platform::InputKind;
  platform::KeyReader& reader = f.console().keys();
  f.input().push_mouse(InputKind::LeftPress, 25 + 100, 100);
  ASSERT_EQ(reader.read_key(), keys::kLeftClick);
  f.display().handle_key(keys::kLeftClick);
  f.input().push_mouse(InputKind::MouseMove, 25 + 300, 200);
  EXPECT_EQ(reader.read_key(), keys::kNone);
  f.display().track_pointer();
  f.input().push_mouse(InputKind::LeftPress, 25 + 300, 200);
  ASSERT_EQ(reader.read_key(), keys::kLeftClick);
  f.display().handle_key(keys::kLeftClick);
  const EventDisplayStatus s = f.display().status();
  EXPECT_EQ(s.zoom_level, 1);
  const double ticks_per_pixel = (whole.x_right - whole.x_left) / 589;
  EXPECT_NEAR(s.view.x_left, 100 * ticks_per_pixel, 2 * ticks_per_pixel);
  EXPECT_NEAR(s.view.x_right, 300 * ticks_per_pixel, 2 * ticks_per_pixel);
}

// Index records damaged anywhere (positions, counts, types, values) are shown or passed over;
// none may read outside the files or hang (the sanitizer build checks the reads).
TEST(EventDisplay, DamagedIndexRecordsAreShownWithoutHarm) {
  const database::ConvertedLocation good =
      testkit::location_from_scenario(testkit::shipped_scenario("demo.json"));
  const std::vector<std::uint8_t> clean = good.index.encode();
  std::mt19937 random(4301);
  std::uniform_int_distribution<std::size_t> position(database::kIndexRecordSize, clean.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 12; ++round) {
    DisplayFixture f(testkit::shipped_scenario("demo.json"));
    std::vector<std::uint8_t> damaged = clean;
    for (int i = 0; i < 40; ++i)
      damaged[position(random)] = static_cast<std::uint8_t>(byte(random));
    testkit::write_file(f.context().paths.index_file("0001"), damaged);
    f.settings().overlaid_curves = round % 2 == 1;
    if (!f.display().start(EventRequest::by_number(1))) continue;
    for (int step = 0; step < 40; ++step) f.keys_in({'F'});
    f.keys_in({'Z', 'Z', 'R', 'R', 'R'});
  }
}

TEST(EventDisplay, RunEndsWhenTheInputEnds) {
  DisplayFixture f(kDayScenario);
  f.input().push_key('F');
  run_event_display(f.context(), EventRequest::by_number(1));
  EXPECT_EQ(f.screen().mode(), platform::VideoMode::Text);
  EXPECT_EQ(f.main_screen_redraws(), 1);
}

}  // namespace
}  // namespace qvr::display

namespace qvr::display {
namespace {

// Pictures for a person to look at, written below the build tree: the capacitor-switching
// transient of the demo location on channel A, the same zoomed with the cursors shown, and the
// motor start with its three voltages and the current overlaid.
TEST(EventDisplayPictures, WaveformZoomAndOverlaidChannels) {
  DisplayFixture f(testkit::shipped_scenario("demo.json"));
  ASSERT_TRUE(f.display().start(EventRequest::by_number(10)));
  ASSERT_EQ(f.display().status().last_result, database::kTypeWaveform);
  testkit::save_shot(f.screen(), "event_display_waveform.png");
  f.keys_in({'Z', 'Z', 'Z'});
  EXPECT_EQ(f.display().status().zoom_level, 1);
  EXPECT_TRUE(f.display().status().cursors_shown);
  testkit::save_shot(f.screen(), "event_display_zoomed_cursors.png");

  f.settings().overlaid_curves = true;
  f.input().push_text("7");
  f.input().push_key(keys::kEnter);
  f.keys_in({'E'});
  EXPECT_EQ(f.display().status().current_event_number, 7);
  EXPECT_EQ(f.display().status().channels_drawn, 4);
  testkit::save_shot(f.screen(), "event_display_overlaid.png");

  // An RMS event with its description, from the event before.
  f.settings().overlaid_curves = false;
  f.keys_in({'F'});
  EXPECT_EQ(f.display().status().current_event_number, 8);
  testkit::save_shot(f.screen(), "event_display_rms.png");
}

}  // namespace
}  // namespace qvr::display
