// The harmonic screens on a headless console, opened from the event display on simulator
// waveforms: the window screen with its keys and mouse, the bar graph, Esc during the
// analysis, the text view, a record shorter than a cycle, and the way back.
#include "main/display/harmonic_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "main/display/event_display_test_support.h"
#include "main/display/harmonic_texts.h"
#include "main/output/graphics_test_support.h"
#include "platform/key_codes.h"
#include "testkit/cells.h"
#include "testkit/screen_shot.h"

namespace qvr::display {
namespace {

namespace keys = platform::keys;
using testkit::cells_show;
using testkit::save_shot;

// One waveform event on channel A: 120 V RMS with 5 % of a 3rd and 3 % of a 5th harmonic.
std::string waveform_scenario(double frequency_hz, const std::string& length) {
  return R"({"site": "FEEDER 7", "setups": [{"setup": 1, "ranges": {"A": 4}}],
    "events": [{"number": 1, "date": "05/01/95", "time": "12:00:00", "kind": "waveform", "setup": 1, )" +
         length + R"(, "frequency_hz": )" + std::to_string(frequency_hz) +
         R"(, "channels": {"A": {"nominal_rms": 120, "harmonics": [{"order": 3, "percent": 5},
                                                           {"order": 5, "percent": 3}]}}}]})";
}
const std::string kSixCycles = waveform_scenario(60, R"("cycles": 6)");

class HarmonicFixture {
 public:
  explicit HarmonicFixture(const std::string& scenario, int frequency_tenths = 600)
      : bed_(scenario, {.help_topic = 4, .frequency_tenths = frequency_tenths, .pad_name = false}),
        context_(&bed_.context()) {
    context_->hooks.harmonic_screen = [this](const ShownWaveform& shown) {
      if (!scripted_keys_.empty()) {
        HarmonicScreen screen(*context_, shown);
        screen.start();
        for (int key : scripted_keys_) {
          if (!screen.handle_key(key)) break;
        }
      } else {
        shown_.emplace(shown);
      }
    };
    context_->hooks.print_screen = [this] {
      ++prints_;
      on_print();
    };
    context_->hooks.show_help = [this](ui::Context&, int topic) { help_topics_.push_back(topic); };
    display_ = std::make_unique<EventDisplay>(*context_);
    EXPECT_TRUE(display_->start(EventRequest::by_number(1)));
  }

  // Opens the harmonic screen over the display, to be driven key by key.
  HarmonicScreen& open(std::initializer_list<int> display_keys = {}) {
    for (int key : display_keys) display_->handle_key(key);
    display_->handle_key('T');
    EXPECT_TRUE(shown_.has_value());
    screen_ = std::make_unique<HarmonicScreen>(*context_, *shown_);
    screen_->start();
    return *screen_;
  }
  // "T" in the display, the harmonic screen taking the keys until one leaves it.
  void run_through_display(std::initializer_list<int> harmonic_keys) {
    scripted_keys_ = harmonic_keys;
    display_->handle_key('T');
  }

  HarmonicScreen& screen() { return *screen_; }
  EventDisplay& display() { return *display_; }
  platform::DisplayAdapter& pixels() { return bed_.screen(); }
  platform::QueueInput& input() { return bed_.input(); }
  platform::Console& console() { return bed_.console(); }
  output::GraphicsColours roles() const { return bed_.roles(); }
  int entry(int e) const { return bed_.entry(e); }
  int frequency() const { return bed_.frequency(); }
  int help_topic() const { return bed_.help_topic(); }
  int prints() const { return prints_; }
  const std::vector<int>& help_topics() const { return help_topics_; }
  std::function<void()> on_print = [] {};

  // A left click at a screen pixel, as the key reader hands it over.
  bool click(int x, int y) {
    console().mouse().handle_event({platform::InputKind::LeftPress, 0, x, y});
    EXPECT_EQ(console().keys().read_key(), keys::kLeftClick);
    return screen_->handle_key(keys::kLeftClick);
  }

  // The pixels of the event plot area.
  std::vector<int> plot_pixels() {
    std::vector<int> out;
    const platform::PixelRect& a = output::kEventPlotArea;
    for (int y = a.top; y <= a.bottom; ++y) {
      for (int x = a.left; x <= a.right; ++x) out.push_back(pixels().pixel(x, y));
    }
    return out;
  }

 private:
  testing::DisplayTestBed bed_;
  EventDisplayContext* context_;
  int prints_ = 0;
  std::vector<int> help_topics_;
  std::vector<int> scripted_keys_;
  std::optional<ShownWaveform> shown_;
  std::unique_ptr<EventDisplay> display_;
  std::unique_ptr<HarmonicScreen> screen_;
};

bool bar_shown(HarmonicFixture& f, const HarmonicButtonBar& bar) {
  if (!cells_show(f.pixels(), 2, bar.column, bar.text.substr(0, 1), f.roles().text)) return false;
  for (const HarmonicHotLetter& hot : bar.hot_letters) {
    if (!cells_show(f.pixels(), 2, hot.column, std::string(1, hot.letter), f.roles().highlight))
      return false;
  }
  return cells_show(f.pixels(), 2, 77, "|", f.roles().text);
}

constexpr double kSixCyclesLastTick = 6 * 30720 - 256;

TEST(HarmonicScreen, WindowScreenOpensOnOneCycleFromTheViewShown) {
  HarmonicFixture f(kSixCycles);
  HarmonicScreen& s = f.open();
  const HarmonicStatus st = s.status();
  EXPECT_EQ(st.view, HarmonicView::Window);
  EXPECT_EQ(st.window, (HarmonicWindow{0, 30720, 600, 3, PickedLine::None}));
  EXPECT_TRUE(bar_shown(f, kWindowButtonBar));
  EXPECT_TRUE(cells_show(f.pixels(), 23, 4, window_frequency_line(600, 3), f.roles().text));
  // The left line at the record's start stays inside the plot box; the right one a cycle on.
  EXPECT_EQ(st.left_line_pixel, 26);
  EXPECT_EQ(st.right_line_pixel,
            25 + static_cast<int>(std::lround(30720 / kSixCyclesLastTick * 589)));
  EXPECT_EQ(f.pixels().pixel(*st.right_line_pixel, 44), f.roles().cursor);
  save_shot(f.pixels(), "harmonic_window.png");

  // Zoomed in, the window starts at the view's left edge.
  HarmonicFixture zoomed(kSixCycles);
  HarmonicScreen& z = zoomed.open({'Z', 'Z'});
  const double left = std::trunc(kSixCyclesLastTick / 4 / 256) * 256;
  EXPECT_EQ(z.status().window.left, left);
  EXPECT_EQ(z.status().window.right, left + 30720);
}

TEST(HarmonicScreen, FrequencyKeysChangeTheDefaultFrequency) {
  HarmonicFixture f(kSixCycles);
  HarmonicScreen& s = f.open();
  const int text = f.roles().text;
  s.handle_key('+');
  EXPECT_EQ(f.frequency(), 601);
  EXPECT_TRUE(cells_show(f.pixels(), 23, 15, "60.1", text));
  for (int i = 0; i < 60; ++i) s.handle_key('+');
  EXPECT_EQ(f.frequency(), 650);
  EXPECT_TRUE(cells_show(f.pixels(), 23, 15, "65.0", text));
  for (int i = 0; i < 250; ++i) s.handle_key('-');
  EXPECT_EQ(f.frequency(), 450);
  EXPECT_TRUE(cells_show(f.pixels(), 23, 15, "45.0", text));
  EXPECT_NEAR(s.status().window.right, 40960, 312);  // one 45 Hz cycle, through the pixels

  s.handle_key('7');
  EXPECT_TRUE(cells_show(f.pixels(), 23, 76, " 7", text));
  s.handle_key('u');
  EXPECT_EQ(f.frequency(), 600);
  EXPECT_EQ(s.status().window, (HarmonicWindow{0, 30720, 600, 3, PickedLine::None}));
  EXPECT_TRUE(cells_show(f.pixels(), 23, 4, window_frequency_line(600, 3), text));
  s.handle_key(keys::kRight);
  s.handle_key('F');
  EXPECT_EQ(f.frequency(), 500);
  EXPECT_EQ(s.status().window, (HarmonicWindow{2048, 2048 + 36864, 500, 3, PickedLine::None}));
}

TEST(HarmonicScreen, LinesFollowArrowsAndTheMouse) {
  HarmonicFixture f(kSixCycles);
  HarmonicScreen& s = f.open();
  s.handle_key(keys::kRight);
  s.handle_key(keys::kRight);
  EXPECT_EQ(s.status().window.left, 4096);
  s.handle_key(keys::kLeft);
  EXPECT_EQ(s.status().window.left, 2048);

  // The right line picked up within 3 pixels and dropped further right: a lower frequency.
  const int right = *s.status().right_line_pixel;
  f.click(right + 2, 150);
  EXPECT_EQ(s.status().window.picked, PickedLine::Right);
  EXPECT_EQ(f.console().mouse().chosen_shape(), platform::kPointerCrossHair);
  s.handle_key('X');  // nothing happens while a line is picked up
  EXPECT_EQ(s.status().view, HarmonicView::Window);
  f.click(right + 20, 150);
  EXPECT_EQ(s.status().window.picked, PickedLine::None);
  EXPECT_LT(f.frequency(), 600);
  EXPECT_EQ(f.frequency(), frequency_tenths_for_cycle(s.status().window.width()));
  EXPECT_TRUE(cells_show(f.pixels(), 23, 15, frequency_field(f.frequency()), f.roles().text));

  // The left line moves the window; Esc drops a pick-up where it is.
  const double width = s.status().window.width();
  f.click(*s.status().left_line_pixel - 3, 200);
  EXPECT_EQ(s.status().window.picked, PickedLine::Left);
  f.click(300, 200);
  EXPECT_NEAR(s.status().window.left, (300 - 25) * kSixCyclesLastTick / 589, 512);
  EXPECT_EQ(s.status().window.width(), width);
  f.click(*s.status().left_line_pixel, 200);
  s.handle_key(keys::kEsc);
  EXPECT_EQ(s.status().window.picked, PickedLine::None);

  // A click on the button bar acts as its key.
  f.click(8 * 8 + 3, 20);  // "U = 60Hz"
  EXPECT_EQ(f.frequency(), 600);
}

TEST(HarmonicScreen, PrintAndHelp) {
  HarmonicFixture f(kSixCycles);
  HarmonicScreen& s = f.open();
  bool site_text_shown = false;
  f.on_print = [&] { site_text_shown = cells_show(f.pixels(), 2, 4, "FEEDER 7", f.entry(3)); };
  s.handle_key('p');
  EXPECT_EQ(f.prints(), 1);
  EXPECT_TRUE(site_text_shown);
  EXPECT_TRUE(bar_shown(f, kWindowButtonBar));
  s.handle_key('h');
  EXPECT_EQ(f.help_topics(), std::vector<int>{6});
  EXPECT_EQ(f.help_topic(), 6);
  EXPECT_FALSE(s.handle_key('x'));
  EXPECT_EQ(f.help_topic(), 4);  // the display's topic again
}

TEST(HarmonicScreen, AnalysisDrawsTheBarGraphAndResults) {
  HarmonicFixture f(kSixCycles);
  HarmonicScreen& s = f.open();
  s.handle_key('A');
  ASSERT_NE(s.analysis(), nullptr);
  const HarmonicAnalysis& a = *s.analysis();
  EXPECT_EQ(s.status().view, HarmonicView::BarGraph);
  EXPECT_EQ(a.computed(), 50);
  EXPECT_EQ(a.point_count(), 120);
  EXPECT_EQ(a.largest()[0].harmonic, 3);
  EXPECT_EQ(a.largest()[1].harmonic, 5);

  const int grid = f.roles().grid;
  const int text = f.roles().text;
  EXPECT_TRUE(cells_show(f.pixels(), 5, 6, "100%  ", grid));
  EXPECT_TRUE(cells_show(f.pixels(), 6, 6, " 90   ", grid));
  EXPECT_TRUE(cells_show(f.pixels(), 15, 6, "  0   ", grid));
  EXPECT_TRUE(cells_show(f.pixels(), 16, 13, kHarmonicAxisNumbers, grid));
  EXPECT_TRUE(cells_show(f.pixels(), 18, 6, "HARMONIC NUMBER:", f.entry(6)));
  EXPECT_TRUE(cells_show(f.pixels(), 19, 6, "TOTAL HARMONIC DISTORTION:", f.entry(6)));
  EXPECT_TRUE(cells_show(f.pixels(), 20, 6, "ODD CONTRIBUTION:", f.entry(6)));
  EXPECT_TRUE(cells_show(f.pixels(), 21, 6, "EVEN CONTRIBUTION:", f.entry(6)));
  EXPECT_TRUE(cells_show(f.pixels(), 18, 33, "   50", text));
  EXPECT_TRUE(cells_show(f.pixels(), 19, 33, distortion_field(a.total_distortion()), text));
  EXPECT_TRUE(cells_show(f.pixels(), 21, 33, distortion_field(a.even_distortion()), text));
  EXPECT_TRUE(cells_show(f.pixels(), 18, 44, " 3rd:    5.0% Phase: ", text));
  EXPECT_TRUE(cells_show(f.pixels(), 19, 44, " 5th:    3.0% Phase: ", text));
  EXPECT_TRUE(cells_show(f.pixels(), 23, 4, kAxesLegend, text));
  EXPECT_TRUE(cells_show(f.pixels(), 24, 4, analysis_frequency_line(600), text));
  EXPECT_TRUE(bar_shown(f, kAnalysisButtonBar));

  // Bars in colour table entry 3 on the window -95...496 by -80...112: the fundamental at
  // x = -20 reaches 100, the 3rd at x = 0 about 5.
  platform::Painter probe(f.pixels());
  (void)probe.set_viewport(output::kEventPlotArea);
  (void)probe.set_window({-95, -80, 496, 112, platform::WindowAxis::YUp});
  const auto at = [&](double x, double y) {
    const platform::PixelPoint p = probe.to_pixel({x, y});
    return f.pixels().pixel(p.x, p.y);
  };
  EXPECT_EQ(at(-20, 95), f.entry(3));
  EXPECT_EQ(at(0, 3), f.entry(3));
  EXPECT_NE(at(0, 8), f.entry(3));
  EXPECT_NE(at(10, 3), f.entry(3));  // the 4th: no bar to speak of
  save_shot(f.pixels(), "harmonic_bar_graph.png");
}

TEST(HarmonicScreen, TextViewListsEveryHarmonic) {
  HarmonicFixture f(kSixCycles);
  HarmonicScreen& s = f.open();
  s.handle_key('A');
  s.handle_key('t');
  const HarmonicAnalysis& a = *s.analysis();
  const int text = f.roles().text;
  EXPECT_EQ(s.status().view, HarmonicView::TextView);
  EXPECT_TRUE(bar_shown(f, kTextViewButtonBar));
  EXPECT_EQ(text_view_entry(a, 1, "Volts").substr(0, 12), "Fnd: 119.65V");
  EXPECT_EQ(text_view_entry(a, 3, "Volts").substr(0, 12), " 3rd:   5.0%");
  EXPECT_EQ(text_view_entry(a, 5, "Volts").substr(0, 12), " 5th:   3.0%");
  for (int h = 1; h <= 50; ++h) {
    EXPECT_TRUE(cells_show(f.pixels(), text_view_row(h), text_view_column(h),
                           text_view_entry(a, h, "Volts"), text))
        << h;
  }
  EXPECT_TRUE(cells_show(f.pixels(), 23, 4, text_view_summary(a), text));
  save_shot(f.pixels(), "harmonic_text_view.png");

  // "Text" is no button while the text view is shown; "Print" writes the location's name.
  f.click(58 * 8, 20);
  EXPECT_EQ(s.status().view, HarmonicView::TextView);
  bool name_shown = false;
  f.on_print = [&] { name_shown = cells_show(f.pixels(), 2, 34, "  TEST SITE", f.entry(3)); };
  f.click(66 * 8, 20);
  EXPECT_TRUE(name_shown);
  EXPECT_TRUE(bar_shown(f, kTextViewButtonBar));

  // "eXit": the window screen again over the waveform, with the RMS summary.
  f.click(74 * 8, 20);
  EXPECT_EQ(s.status().view, HarmonicView::Window);
  EXPECT_TRUE(bar_shown(f, kWindowButtonBar));
  EXPECT_TRUE(cells_show(f.pixels(), 23, 4, window_frequency_line(600, 3), text));
  EXPECT_TRUE(s.status().left_line_pixel.has_value());
}

TEST(HarmonicScreen, EscDuringTheAnalysisKeepsWhatWasComputed) {
  HarmonicFixture f(kSixCycles);
  HarmonicScreen& s = f.open();
  // Each harmonic looks at one key: Esc is read after the third.
  f.input().push_key('q');
  f.input().push_key('q');
  f.input().push_key(keys::kEsc);
  s.handle_key('A');
  const HarmonicAnalysis& a = *s.analysis();
  EXPECT_EQ(a.computed(), 3);
  EXPECT_TRUE(cells_show(f.pixels(), 18, 33, "    3", f.roles().text));
  EXPECT_NEAR(a.total_distortion(), std::hypot(a.value(2).percent, a.value(3).percent), 1e-9);
  s.handle_key('T');
  EXPECT_TRUE(cells_show(f.pixels(), 7, 6, text_view_entry(a, 3, "Volts"), f.roles().text));
  EXPECT_TRUE(cells_show(f.pixels(), 8, 6, std::string(20, ' '), f.roles().text));
}

TEST(HarmonicScreen, RecordShorterThanACycleIsAnalysedAtOnce) {
  // 10 ms at 60 Hz: 72 points, fewer than the 120 of a cycle.
  HarmonicFixture f(waveform_scenario(60, R"("duration_ms": 10)"));
  HarmonicScreen& s = f.open();
  EXPECT_EQ(s.status().view, HarmonicView::BarGraph);
  EXPECT_EQ(s.analysis()->computed(), 50);
  EXPECT_EQ(s.analysis()->point_count(), 120);
  EXPECT_FALSE(s.status().left_line_pixel.has_value());
  EXPECT_EQ(f.frequency(), 600);
  EXPECT_FALSE(s.handle_key('X'));  // straight back to the display
  EXPECT_TRUE(cells_show(f.pixels(), 24, 4, "Vrms: Prev=", f.roles().grid));
}

TEST(HarmonicScreen, BackInTheDisplayTheWaveformIsAsItWas) {
  HarmonicFixture f(kSixCycles);
  const std::vector<int> before = f.plot_pixels();
  f.run_through_display({'+', 'A', 'T', 'X', 'X'});
  EXPECT_EQ(f.frequency(), 601);  // the frequency left is the default in memory
  EXPECT_EQ(f.plot_pixels(), before);
  EXPECT_EQ(f.display().status().zoom_level, 0);
  EXPECT_TRUE(cells_show(f.pixels(), 2, 7, "orward | ", f.roles().text));
  EXPECT_TRUE(cells_show(f.pixels(), 23, 4, "Horizontal", f.roles().text));
  save_shot(f.pixels(), "harmonic_back_in_display.png");
}

}  // namespace
}  // namespace qvr::display
