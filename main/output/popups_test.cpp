// The graphics popups on a headless console: Screen Setup keys, clicks and limit rules, the
// decoding of the setup summary and the sensor setup, saving and restoring the covered area,
// running short of memory, and help shown over the picture.
#include "main/output/popups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <memory>

#include "common/byte_order.h"
#include "main/output/graphics_test_support.h"
#include "main/output/sensor_setup_view.h"
#include "main/output/setup_summary.h"
#include "main/ui/alert.h"
#include "main/ui/window.h"
#include "platform/headless_presenter.h"
#include "platform/png_writer.h"
#include "testkit/cells.h"
#include "testkit/screen_shot.h"

namespace qvr::output {
namespace {

using platform::InputKind;
using platform::PixelPoint;
using testkit::cells_show;
using testkit::shows_at;

const ui::ColourTable kColour = ui::ColourTable::for_set(ui::ColourSet::Colour);

// Where Screen Setup's lines and columns lie (the popup's text grid starts 1 pixel right of
// and 4 below its area's corner at 175, 35).
PixelPoint screen_setup_cell(int line, int column) {
  return {176 + (column - 1) * 8, 39 + (line - 1) * 14};
}

void save_png(const platform::DisplayAdapter& adapter, const std::string& name) {
  testkit::save_shot(adapter, name);
}

// Test input: queued events, where a click ends the events a look at the input can take, as
// a person's next click comes only after the program has seen the last one (the mouse keeps
// one press until it is asked for it).
class PacedInput final : public platform::InputSource {
 public:
  explicit PacedInput(platform::VirtualClock& clock) : clock_(clock) {}
  void push(platform::InputEvent event) { events_.push_back({event, false}); }
  void push_pause() { events_.push_back({{}, true}); }
  bool empty() const { return events_.empty(); }
  // Hands out the queue in order. A look with timeout 0 that meets a pause uses the pause up and
  // returns empty, so what follows waits for the next call; a call with any other timeout drops
  // the pause and goes straight on to the next event.
  std::optional<platform::InputEvent> wait_event(double timeout_seconds) override {
    while (!events_.empty()) {
      const Entry entry = events_.front();
      events_.pop_front();
      if (!entry.pause) return entry.event;
      if (timeout_seconds == 0) return std::nullopt;
    }
    // With nothing queued, an endless wait would hang the test, so it reads as the end of the
    // input. A finite wait moves the virtual clock on instead, so time passes without a real
    // delay.
    if (!std::isfinite(timeout_seconds)) return platform::InputEvent{InputKind::Quit, 0, 0, 0};
    clock_.advance(timeout_seconds);
    return std::nullopt;
  }

 private:
  // With pause set, the event is a blank that is never handed out.
  struct Entry {
    platform::InputEvent event;
    bool pause = false;
  };
  platform::VirtualClock& clock_;
  std::deque<Entry> events_;
};

struct TestConsole {
  // Both pointers are borrowed: the console owns the objects, so they hold only as long as it
  // does.
  platform::VirtualClock* clock = nullptr;
  PacedInput* input = nullptr;
  std::unique_ptr<platform::Console> console;

  TestConsole() {
    auto c = std::make_unique<platform::VirtualClock>();
    // Must be built before the clock is moved into the console. The reference it keeps stays good,
    // as moving a unique_ptr leaves the object where it is.
    auto in = std::make_unique<PacedInput>(*c);
    clock = c.get();
    input = in.get();
    console = std::make_unique<platform::Console>(
        std::move(c), std::move(in), std::make_unique<platform::HeadlessPresenter>(), true);
    console->mouse().initialise();
  }
  platform::DisplayAdapter& display() { return console->display(); }
};

// An event display screen with something drawn where the popups open.
struct PopupTest : ::testing::Test {
  // The order of these three members matters: screen is built from t's console and io from screen,
  // and members are initialised in the order they are declared.
  TestConsole t;
  GraphicsScreen screen{*t.console, kColour};
  PopupIo io{screen};
  int prints = 0;

  PopupTest() {
    screen.open_event_screen("EVENT DISPLAY", "SUBSTATION 4 FEEDER B");
    // Twelve lines in colour 9, at y = 60, 80 ... 280, give the covered area a known picture, so
    // that an area put back wrongly shows up when the planes are compared.
    for (int y = 60; y < 300; y += 20)
      screen.painter().line(platform::Point{26, y}, platform::Point{613, y}, 9);
    // 655360 bytes, well above the 112080 that the whole 640 x 350 screen needs; the tests for
    // short memory put in their own function.
    io.free_memory = [] { return std::optional<std::uint64_t>(640 * 1024); };
    io.print_screen = [this] { ++prints; };
  }
  void keys(std::string_view text) {
    // The cast keeps a character above 127 from becoming a negative key code where char is signed.
    for (char c : text) key(static_cast<unsigned char>(c));
  }
  void key(int code) { t.input->push({InputKind::Key, code, 0, 0}); }
  // One run of looks with timeout 0 takes the move, the press and the release, then meets the
  // pause and comes back empty before the next click.
  void click(PixelPoint at) {
    t.input->push({InputKind::MouseMove, 0, at.x, at.y});
    t.input->push({InputKind::LeftPress, 0, at.x, at.y});
    t.input->push({InputKind::LeftRelease, 0, at.x, at.y});
    t.input->push_pause();
  }
  void right_click(PixelPoint at) {
    t.input->push({InputKind::RightPress, 0, at.x, at.y});
    t.input->push_pause();
  }
};

TEST(LimitRules, LimitsStayAtLeastATenthApart) {
  // low tells which limit was typed: true makes other the high limit and calls
  // corrected_low_limit, false makes other the low limit and calls corrected_high_limit.
  struct Case {
    float typed;
    float other;
    bool low;
    float result;
  };
  const Case cases[] = {
      {10.0f, 10.0f, true, 9.9f},                               // low equal to high
      {50.0f, 10.0f, true, 9.9f},                               // low above high
      {9.95f, 10.0f, true, 9.9f},                               // within a tenth
      {9.0f, 10.0f, true, 9.0f},   {5.0f, 9.9f, false, 10.0f},  // high below low
      {9.95f, 9.9f, false, 10.0f}, {20.0f, 9.9f, false, 20.0f}, {0.0f, 0.0f, false, 0.1f},
  };
  for (const Case& c : cases) {
    const float result =
        c.low ? corrected_low_limit(c.typed, c.other) : corrected_high_limit(c.typed, c.other);
    // 0.1 has no exact float form, so 10 - 0.1 need not equal 9.9f to the last bit; hence a
    // tolerance.
    EXPECT_NEAR(result, c.result, 1e-5) << c.typed << " against " << c.other;
  }
}

TEST(SaveArea, BytesForAnArea) {
  // 226 / 8 counts as 28 whole bytes a line, which makes 201 * 28 * 4 + 80 = 22592, the figure the
  // message on row 25 shows when memory is short.
  EXPECT_EQ(save_area_bytes(226, 201), 201u * 28u * 4u + 80u);
  EXPECT_EQ(save_area_bytes(640, 350), 112080u);
}

// Each case types its keys and then a closing Enter. An Enter or Esc inside a limit field ends
// just that field, so the popup must still return kKeyEnter, even after "L3" and Esc.
TEST_F(PopupTest, ScreenSetupKeys) {
  struct Case {
    const char* name;
    const char* typed;  // then Enter closes the popup
    ScreenSetupValues start;
    ScreenSetupValues result;
  };
  const ScreenSetupValues plain{};
  // The limits already stand at their least distance, so a high limit of 5 is pushed up to 9.9 +
  // 0.1 = 10.0 and an edit shows its correction at once.
  const ScreenSetupValues fixed{false, 0x0F, true, 10.0f, 9.9f};
  // Channels toggle bits: "oAc" clears bits 0 and 2 of 0x0F and leaves 0x0A. In "FH10\rL10\r" the
  // low limit 10 exceeds 10 - 0.1 and becomes 9.9. In "H\b125\b\r" the last backspace takes the 5
  // off, and 12 is far enough above 9.9 to stand.
  const Case cases[] = {
      {"channel keys need overlaid curves", "aB", plain, plain},
      {"overlaid, then channels toggle", "oAc", plain, {true, 0x0A, false, 0, 0}},
      {"channel toggled twice", "Obb", plain, {true, 0x0F, false, 0, 0}},
      {"limits need fixed limits", "H5", plain, plain},
      {"fixed off keeps the values", "f", fixed, {false, 0x0F, false, 10.0f, 9.9f}},
      {"low equal to high", "FH10\rL10\r", plain, {false, 0x0F, true, 10.0f, 9.9f}},
      {"high below low", "H5\r", fixed, {false, 0x0F, true, 10.0f, 9.9f}},
      {"not a number reads 0", "L-\r", fixed, {false, 0x0F, true, 10.0f, 0.0f}},
      {"letters are not typed into the field", "Lx7\r", fixed, {false, 0x0F, true, 10.0f, 7.0f}},
      {"Esc leaves the field unchanged", "L3\x1b", fixed, fixed},
      {"backspace edits", "H\b125\b\r", fixed, {false, 0x0F, true, 12.0f, 9.9f}},
  };
  for (const Case& c : cases) {
    ScreenSetupValues values = c.start;
    keys(c.typed);
    key(13);
    EXPECT_EQ(screen_setup_popup(io, 17, values), kKeyEnter) << c.name;
    // Compared field by field because operator== on the whole struct would demand bit-exact
    // floats.
    EXPECT_EQ(values.overlaid_curves, c.result.overlaid_curves) << c.name;
    EXPECT_EQ(values.shown_channels, c.result.shown_channels) << c.name;
    EXPECT_EQ(values.fixed_limits, c.result.fixed_limits) << c.name;
    EXPECT_NEAR(values.high_limit, c.result.high_limit, 1e-5) << c.name;
    EXPECT_NEAR(values.low_limit, c.result.low_limit, 1e-5) << c.name;
    // A key left over would be read by the next case's popup and spoil its result.
    EXPECT_TRUE(t.input->empty()) << c.name;
  }
}

TEST_F(PopupTest, ScreenSetupResultsAndRestoredArea) {
  // A copy of all four planes, taken after the fixture has drawn, so equality later means that
  // each pixel is back as it was.
  const auto before = t.display().planes();
  ScreenSetupValues values;
  // The lower-case letter is typed, yet the result is the upper-case 'S' of kKeyViewEventSetup.
  key('s');
  EXPECT_EQ(screen_setup_popup(io, 2, values), kKeyViewEventSetup);
  EXPECT_EQ(t.display().planes(), before);

  key(27);
  EXPECT_EQ(screen_setup_popup(io, 2, values), kKeyEsc);
  right_click(PixelPoint{10, 200});  // anywhere
  EXPECT_EQ(screen_setup_popup(io, 2, values), kKeyEsc);
  EXPECT_EQ(t.display().planes(), before);
  EXPECT_EQ(values, ScreenSetupValues{});
}

TEST_F(PopupTest, ScreenSetupClicksActAsTheLineKeys) {
  ScreenSetupValues values;
  // Overlaid Curves has to come first, since the channel lines do nothing while it is off. All six
  // clicks are queued before the popup opens; OK ends the first call, and the last click is left
  // for the second call below.
  click(screen_setup_cell(2, 10));   // Overlaid Curves
  click(screen_setup_cell(4, 12));   // Show B
  click(PixelPoint{500, 100});       // outside: nothing
  click(screen_setup_cell(8, 10));   // Fixed Limits
  click(screen_setup_cell(12, 12));  // OK (enter)
  click(screen_setup_cell(13, 10));  // View Event Setup
  EXPECT_EQ(screen_setup_popup(io, 2, values), kKeyEnter);
  EXPECT_TRUE(values.overlaid_curves);
  // 0x0F with bit 1, channel B, cleared.
  EXPECT_EQ(values.shown_channels, 0x0D);
  EXPECT_TRUE(values.fixed_limits);
  EXPECT_EQ(screen_setup_popup(io, 2, values), kKeyViewEventSetup);
}

TEST_F(PopupTest, ScreenSetupShowsItsSwitchesAndLimits) {
  // 0x05 sets bits 0 and 2, so A and C carry an X and B must show a blank.
  ScreenSetupValues values{true, 0x05, true, 132.0f, 108.0f};
  const GraphicsColours& c = screen.colours();
  // The poll can run many times in one call; this makes the check run once, and proves at the end
  // that it ran at all.
  bool looked = false;
  // Queued in advance so that the popup closes by itself after it has been looked at.
  keys("\r");
  const auto check = [&] {
    platform::DisplayAdapter& d = t.display();
    EXPECT_TRUE(shows_at(d, screen_setup_cell(1, 3), "      Screen Setup ", c.title, c.background));
    EXPECT_TRUE(shows_at(d, screen_setup_cell(2, 6), "X", c.highlight, c.background));
    EXPECT_TRUE(shows_at(d, screen_setup_cell(3, 6), "X", c.highlight, c.background));  // A
    EXPECT_TRUE(shows_at(d, screen_setup_cell(4, 6), " ", c.highlight, c.background));  // B
    EXPECT_TRUE(shows_at(d, screen_setup_cell(5, 6), "X", c.highlight, c.background));  // C
    EXPECT_TRUE(shows_at(d, screen_setup_cell(9, 17), "   132.0", c.text, c.background));
    EXPECT_TRUE(shows_at(d, screen_setup_cell(10, 17), "   108.0", c.text, c.background));
    EXPECT_TRUE(shows_at(d, screen_setup_cell(10, 5), "L", c.highlight, c.background));
    save_png(d, "screen_setup_popup.png");
    looked = true;
  };
  // Every key read polls the driver first: look at the popup there, as it stands.
  t.console->set_driver_poll([&] {
    if (!looked) check();
    return false;
  });
  EXPECT_EQ(screen_setup_popup(io, 17, values), kKeyEnter);
  EXPECT_TRUE(looked);
}

TEST_F(PopupTest, WithoutTheMemoryThePopupIsNotShown) {
  // 1000 bytes are fewer than the 22592 the popup's area needs, so it has to give up before
  // drawing.
  io.free_memory = [] { return std::optional<std::uint64_t>(1000); };
  const auto before = t.display().planes();
  const int beeps = t.console->speaker().beep_count();
  ScreenSetupValues values;
  keys("o");  // not read: the popup never opens
  EXPECT_EQ(screen_setup_popup(io, 2, values), kKeyEsc);
  EXPECT_EQ(t.console->speaker().beep_count(), beeps + 1);
  EXPECT_FALSE(values.overlaid_curves);
  EXPECT_TRUE(
      cells_show(t.display(), 25, 23, " 1000 free can not get  22592", screen.colours().status));
  // Only row 25 changed.
  for (int plane = 0; plane < 4; ++plane) {
    for (int y = 0; y < 24 * 14; ++y) {
      const auto row = t.display().plane_line(plane, y);
      const std::size_t at =
          (static_cast<std::size_t>(plane) * 350 + static_cast<std::size_t>(y)) * 80;
      // ASSERT rather than EXPECT, so that a wrong picture stops at the first differing line
      // instead of reporting up to 1344 of them.
      ASSERT_TRUE(
          std::equal(row.begin(), row.end(), before.begin() + static_cast<std::ptrdiff_t>(at)));
    }
  }
}

// A setup block: ranges A VH (4), B VL (5), C I5 (0), D I3K (3), frequency 60.0 Hz, and the
// channel words.
std::array<std::uint8_t, 64> setup_block() {
  std::array<std::uint8_t, 64> block{};
  // Channel bytes as the long at +0: A in its most significant byte. High bits are not part
  // of the range code.
  put_le32(block, 0, 0xF4050003u);
  // The frequency is kept in tenths: 600 reads as 60.0 Hz.
  put_le16(block, 4, 600);
  // Raw words, whose scale depends on the channel's range: 1320 is 132 for VH (by 10), 13200 is
  // 132.0 for VL (by 100), 1500 is 1.50 for I5 (by 1000), and 45 stays 45 for I3K.
  const std::array<int, 4> hi = {1320, 13200, 1500, 45};
  const std::array<int, 4> lo = {1080, 10800, -250, 0};
  const std::array<int, 4> sens = {30, 300, 100, 2};
  const std::array<int, 4> wave = {100, 1000, 500, 10};
  // 40000 and 0xFFFF do not fit a signed 16-bit word, so reading the impulse limits as signed
  // would show them as negative.
  const std::array<std::uint16_t, 4> imp = {2000, 5000, 40000, 0xFFFF};
  for (std::size_t c = 0; c < 4; ++c) {
    // Each table is four 16-bit words in channel order A to D, so channel D's high limit lies at
    // 24 + 6 = 30. The cast stores a negative value as two's complement: -250 goes in as 0xFF06.
    put_le16(block, 24 + 2 * c, static_cast<std::uint16_t>(hi[c]));
    put_le16(block, 32 + 2 * c, static_cast<std::uint16_t>(lo[c]));
    put_le16(block, 40 + 2 * c, static_cast<std::uint16_t>(sens[c]));
    put_le16(block, 16 + 2 * c, static_cast<std::uint16_t>(wave[c]));
    put_le16(block, 8 + 2 * c, imp[c]);
  }
  return block;
}

// The lines must match to the character: a label of 7 characters, then 6 for each channel. Low
// limit C shows the sign and the divisor together: -250 / 1000 = -0.25.
TEST(SetupSummary, DecodesRangesDivisorsAndTheUnsignedImpulse) {
  const auto block = setup_block();
  const SetupSummaryLines lines = setup_summary_lines(3, block);
  EXPECT_EQ(lines.title, "Setup # 3");
  EXPECT_EQ(lines.heads, "            A     B     C     D");
  EXPECT_EQ(lines.settings[0], "Range     VH    VL    I5    I3K");
  EXPECT_EQ(lines.settings[1], "Hi Lim    132 132.0  1.50    45");
  EXPECT_EQ(lines.settings[2], "Lo Lim    108 108.0 -0.25     0");
  EXPECT_EQ(lines.settings[3], "Sens.       3   3.0  0.10     2");
  EXPECT_EQ(lines.settings[4], "Imp.      200  50.0 40.00 65535");
  EXPECT_EQ(lines.settings[5], "Wave       10  10.0  0.50    10");
  EXPECT_EQ(lines.frequency, "Frequency  60.0 (All Channels)");
}

TEST(SetupSummary, RangeNamesAndAnUnknownCode) {
  const char* names[] = {"   I5 ", "   I30", "  I300", "   I3K", "   VH ", "   VL ", "   Off"};
  for (int code = 0; code < 7; ++code) EXPECT_EQ(range_name(code), names[code]);
  // Code 7 has no range: no name and no values rather than a value read with a wrong divisor.
  auto block = setup_block();
  // The long is stored low byte first, so byte 0 is channel D and byte 3 is channel A.
  block[0] = 0x07;  // channel D
  const SetupSummaryLines lines = setup_summary_lines(16, block);
  EXPECT_EQ(lines.title, "Setup #16");
  // Channel D's field is the last six characters of the line, from 7 + 3 * 6 = 25 on.
  EXPECT_EQ(lines.settings[0].substr(25), "      ");
  EXPECT_EQ(lines.settings[1].substr(25), "      ");
}

TEST_F(PopupTest, SetupSummaryPrintsAndLeaves) {
  const auto before = t.display().planes();
  const auto block = setup_block();
  keys("pP");
  click(PixelPoint{180 + 1 + 22 * 8, 49 + 4 + 12 * 14 + 3});  // eXit
  bool shot = false;
  // Replaces the fixture's handler, so it has to count the prints itself; the picture is saved on
  // the first one only.
  io.print_screen = [&] {
    if (!shot) save_png(t.display(), "setup_summary.png");
    shot = true;
    ++prints;
  };
  EXPECT_EQ(setup_summary_popup(io, 3, block), 'X');
  EXPECT_EQ(prints, 2);
  EXPECT_EQ(t.display().planes(), before);
  key(27);
  EXPECT_EQ(setup_summary_popup(io, 3, block), kKeyEsc);
}

// Span and zero are signed words at 0 and 2, the units six characters at 4, and the sensitivity a
// word at 10 in tenths of a percent, so 25 reads as 2.5%.
TEST(SensorSetup, DecodesTheSensorEntry) {
  std::array<std::uint8_t, 12> entry{};
  put_le16(entry, 0, 500);
  put_le16(entry, 2, static_cast<std::uint16_t>(-500));
  put_text(entry, 4, 6, "KPA");
  put_le16(entry, 10, 25);
  const auto lines = sensor_setup_lines(5, entry);
  const std::array<SensorSetupLine, 6> expected = {{{"Channel .......... ", "S5"},
                                                    {"Status ........... ", "On"},
                                                    {"Span Value ....... ", "  +500"},
                                                    {"Zero Value ....... ", "  -500"},
                                                    {"Units ............ ", "KPA   "},
                                                    {"Sensitivity ...... ", " 2.5%"}}};
  EXPECT_EQ(lines, expected);
}

TEST_F(PopupTest, SensorSetupLeavesWithX) {
  const auto before = t.display().planes();
  std::array<std::uint8_t, 12> entry{};
  put_le16(entry, 0, 150);
  put_le16(entry, 2, 50);
  put_text(entry, 4, 6, "RPM");
  put_le16(entry, 10, 20);
  // Lower-case letters work too: "p" prints once, and "x" leaves with the upper-case 'X' as the
  // result.
  keys("px");
  io.print_screen = [&] {
    save_png(t.display(), "sensor_setup.png");
    ++prints;
  };
  EXPECT_EQ(sensor_setup_popup(io, 2, entry), 'X');
  EXPECT_EQ(prints, 1);
  EXPECT_EQ(t.display().planes(), before);
}

TEST_F(PopupTest, HelpIsShownOverThePictureAndThePictureComesBack) {
  const auto before = t.display().planes();
  int shown_topic = 0;
  // Queued before the help opens, for wait_for_any_action at the end of the viewer; without it
  // that wait would meet an empty queue.
  key(' ');
  graphics_help(io, 4, [&](ui::Context& context, int topic) {
    shown_topic = topic;
    ui::Window window(context, {8, 20, 12, 60}, "HELP");
    window.text(2, 3, "Help page text");
    context.wait_event(0);  // lets the window appear
    // The window's cells stand on the graphics; the picture around it is untouched.
    EXPECT_NE(t.display().planes(), before);
    const auto& attr_cell = context.screen().cell(9, 22);
    EXPECT_EQ(attr_cell.character, 'H');
    EXPECT_TRUE(cells_show(t.display(), 9, 22, "Help page text", attr_cell.attribute & 0x0F,
                           (attr_cell.attribute >> 4) & 0x07));
    // This pixel lies on the fixture's first line, in text row 5, above the window's top row 8.
    EXPECT_EQ(t.display().pixel(100, 60), 9);
    ui::wait_for_any_action(context);
  });
  EXPECT_EQ(shown_topic, 4);
  // Checked after graphics_help has returned, when the viewer's window is already gone.
  EXPECT_EQ(t.display().planes(), before);
}

TEST_F(PopupTest, HelpWithoutMemoryShowsTheAlertOnly) {
  // 50000 bytes are too few for the 112080 of a whole screen, though they would do for the 22592
  // of Screen Setup.
  io.free_memory = [] { return std::optional<std::uint64_t>(50000); };
  const auto before = t.display().planes();
  bool viewer_ran = false;
  const int beeps = t.console->speaker().beep_count();
  key(' ');  // closes the alert
  graphics_help(io, 4, [&](ui::Context&, int) { viewer_ran = true; });
  EXPECT_FALSE(viewer_ran);
  EXPECT_EQ(t.console->speaker().beep_count(), beeps + 1);  // the alert's beep
  // Shows that the alert itself took the key, so nothing is left for the screen beneath.
  EXPECT_TRUE(t.input->empty());
  EXPECT_EQ(t.display().planes(), before);
}

}  // namespace
}  // namespace qvr::output
