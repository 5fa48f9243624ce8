/*
 * Runs one view of a summary plot on the graphics screen, from the choice of channel and first
 * window to the key that ends the view. start() must come first: it sets up a state not yet
 * started, opens the screen and draws. After that the loop passes keys on, and the key and cursor
 * objects call back into draw_plot() to renew the picture. Drawing reads the window from the
 * caller's state and writes back the y range and the record indexes, so a later view can go on
 * from there.
 */
#include "main/plots/trend_plot.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/print_picture.h"
#include "main/plots/plot_axes.h"
#include "main/plots/trend_cursors.h"
#include "main/plots/trend_drawing.h"
#include "main/plots/trend_keys.h"
#include "main/plots/trend_view.h"
#include "platform/event_pump.h"
#include "platform/key_codes.h"

namespace qvr::plots {

namespace {

namespace keys = platform::keys;
using display::ZoomBox;
using platform::Point;

constexpr const char* kScreenTitle = "Velmora 431A/432/433 Summary Plots";
constexpr int kTitleRow = 3;
constexpr int kTitleColumn = 9;
constexpr int kWindowTimesColumn = 39;
constexpr double kShortestWindow = 500;  // hundredths
constexpr double kMargin = 0.05;
constexpr int kDaysInInitialWindow = 365;

double floor_to_second(double x) { return std::floor(x / 100) * 100; }

// Strips spaces only. Text that is empty or all spaces returns early, because substr would throw
// for a start at npos.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

// The screen of a view: level 0, the whole plot drawn with its labels, and the key loop.
struct TrendPlot::Impl {
  // The callbacks capture this, so an Impl must stay where it was built; TrendPlot holds it
  // through a pointer and cannot be copied.
  Impl(TrendPlotContext& c, TrendPlotState& s)
      : view(c, s),
        cursors(view, [this] { draw_plot(); }),
        keys(view, cursors, [this] { draw_plot(); }) {}

  // The declaration order is the order of construction: the cursors are given the view, and the
  // keys are given both.
  TrendView view;
  TrendCursors cursors;
  TrendKeys keys;

  // ---- channels and level 0 ----

  void choose_first_channel() {
    // Stays 0 for the frequency plot and for a mask without bits. Otherwise the lowest set bit
    // wins: bit 2 with first letter 'A' gives 'C'.
    view.state.channel = 0;
    if (view.state.choice == PlotChoice::Frequency) return;
    for (int b = 0; b < view.bits(); ++b) {
      if (view.mask() & (1 << b)) {
        view.state.channel = view.first_letter() + b;
        return;
      }
    }
  }

  void set_level_zero() {
    // Needs at least one record, which start() checks. date0 has to be set before x_of_record is
    // called, since x is counted from its midnight.
    const PlotRecord first = view.record(0);
    view.state.date0 = first.date;
    const double x_start = floor_to_second(view.x_of_record(first));
    double x_end = x_start;
    for (int i = 0; i < view.context.record_count; ++i) {
      const PlotRecord r = view.record(i);
      // The last record in cache order within the limit decides, not the largest x. With record 0
      // on 01/01/95, day 365 still counts and 01/02/96, day 366, does not.
      if (r.date <= view.state.date0 + kDaysInInitialWindow) x_end = view.x_of_record(r);
    }
    x_end = floor_to_second(x_end);
    // A window without width could not be drawn: one event alone gets five seconds.
    if (x_end - x_start < 1) x_end = x_start + kShortestWindow;
    view.state.zoom.clear();
    // The y range of 0 to 1 only fills the box; draw_plot() replaces it with the range drawn.
    view.state.zoom.set(0, ZoomBox{x_start, 0, x_end, 1});
    view.state.started = true;
  }

  void print_value(int row, double value, const std::string& picture) {
    view.screen.print(row, 1, print_picture(picture, value), view.colours().text);
  }

  void draw_labels(const WindowValues& v, const YWindow& trend, const YWindow& impulses) {
    const output::GraphicsColours& c = view.colours();
    for (int row = 3; row <= 23; ++row) view.screen.blank(row, 1, 8);
    view.screen.blank(kTitleRow, 1, 80);
    std::string title;
    switch (view.state.choice) {
      case PlotChoice::Frequency:
        title = "Frequency Summary";
        break;
      case PlotChoice::Sensor:
        title = std::string("Sensor Summary Channel S") + static_cast<char>(view.state.channel);
        break;
      case PlotChoice::RmsImpulse:
        title = std::string("RMS/Imp. Summary Channel ") + static_cast<char>(view.state.channel);
        break;
    }
    view.screen.print(kTitleRow, kTitleColumn, title, c.title);
    view.screen.print(kTitleRow, kWindowTimesColumn,
                      interval_text(view.window().x_left, view.window().x_right, view.state.date0),
                      c.text);

    if (view.state.choice == PlotChoice::Frequency) {
      view.screen.print(4, 7, "Hz", c.text);
    } else if (view.state.choice == PlotChoice::Sensor) {
      // Six characters at most, so the padding count cannot wrap below zero; "DEG F" gets one
      // space and ends in the same column as longer units.
      std::string units = trimmed(v.units).substr(0, 6);
      view.screen.print(4, 3, std::string(6 - units.size(), ' ') + units, c.text);
    } else {
      view.screen.print(4, 5, std::string(1, v.units_letter) + "rms", c.text);
      view.screen.print(14, 4, std::string(1, v.units_letter) + "peak", c.text);
    }

    const std::string trend_picture = value_picture(trend.label_top, trend.label_bottom);
    print_value(5, trend.label_top, trend_picture);
    if (view.rms()) {
      print_value(13, trend.label_bottom, trend_picture);
      const std::string impulse_picture = value_picture(impulses.label_top, impulses.label_bottom);
      print_value(15, impulses.label_top, impulse_picture);
      print_value(23, impulses.label_bottom, impulse_picture);
    } else {
      print_value(13, trend.label_bottom + (trend.label_top - trend.label_bottom) / 2,
                  trend_picture);
      print_value(22, trend.label_bottom, trend_picture);
    }
  }

  void draw_plot() {
    ++view.redraws;
    const WindowValues v = window_values(view);
    view.state.first_index = v.first_index;
    view.state.last_index = v.last_index;
    const output::PlotScaleValues& scale = view.context.scale;

    ValueRange trend_range = widened(v.trend);
    // Minus infinity means no floor. Fixed limits put it a margin below the low one: 58 and 62
    // give 58 - 0.05 * 4 = 57.8.
    double floor_value = -HUGE_VAL;
    if (scale.fixed_limits) {
      trend_range = {scale.low_limit, scale.high_limit};
      floor_value = scale.low_limit - kMargin * (scale.high_limit - scale.low_limit);
    }
    if (view.rms() && trend_range.min < 0) trend_range.min = 0;
    // Fixed limits skip widened() above, and raising the minimum to 0 can close the range, so a
    // range without height is widened here, as {85, 85} becomes {84.9, 85.1}.
    if (trend_range.max - trend_range.min <= 0)
      trend_range = widened({trend_range.min, trend_range.min});
    // The RMS window reaches far below its lowest label to leave room for the impulse pane: 100 to
    // 200 gives a top of 205 and a bottom of -20.
    const YWindow trend = y_window(trend_range, view.rms() ? Pane::RmsUpper : Pane::Single);
    std::optional<YWindow> impulses;
    if (view.rms()) impulses = y_window(widened(v.impulses), Pane::ImpulseLower);

    // The level's window keeps the y range drawn.
    ZoomBox stored = view.window();
    stored.y_bottom = trend.bottom;
    stored.y_top = trend.top;
    view.state.zoom.set_current(stored);

    view.screen.clear_plot_area();
    {
      platform::PainterStateSaver saver(view.painter());
      set_trend_window(view, trend.bottom, trend.top);
      draw_time_grid(view, trend.bottom, trend.top);
      if (!view.rms()) {
        const double middle = trend.label_bottom + (trend.label_top - trend.label_bottom) / 2;
        view.painter().line(Point{view.window().x_left, middle},
                            Point{view.window().x_right, middle}, view.colours().grid,
                            kTrendGridStyle);
      }
      draw_trend(view, trend, impulses, floor_value);
    }
    if (view.rms()) draw_pane_separator(view);
    draw_labels(v, trend, impulses.value_or(YWindow{}));
    // The cleared plot area took the old cursors with it, so the flag must drop before they are
    // put back.
    view.drawn_cursors = false;
    if (view.state.cursors_shown) {
      cursors.put_cursors();
      cursors.print_cursor_row();
    } else {
      view.print_axis_row();
    }
  }
};

TrendPlot::TrendPlot(TrendPlotContext& context, TrendPlotState& state)
    : impl_(std::make_unique<Impl>(context, state)) {}

TrendPlot::~TrendPlot() = default;

bool TrendPlot::start() {
  Impl& s = *impl_;
  if (s.view.context.record_count <= 0) return false;
  s.view.context.help_topic = kTrendPlotHelpTopic;
  // A state that was used before keeps its channel and zoom levels, so this step is skipped when
  // the user returns from an event.
  if (!s.view.state.started) {
    s.choose_first_channel();
    s.set_level_zero();
  }
  s.view.screen.open_plot_screen(kScreenTitle, s.view.context.location_name,
                                 s.view.rms() ? output::PlotPanes::Two : output::PlotPanes::One);
  draw_trend_button_bar(s.view);
  s.draw_plot();
  return true;
}

int TrendPlot::handle_key(int key) { return impl_->keys.handle(key); }

void TrendPlot::track_pointer() {
  Impl& s = *impl_;
  if (!s.view.band.active()) return;
  const platform::Mouse& mouse = s.view.context.console.mouse();
  s.view.band.stretch_to(platform::PixelPoint{mouse.motion_x(), mouse.motion_y()});
}

// The band is stretched before each look for a key. A quit request is tested before the key is
// used, so a key read in that pass is dropped.
int TrendPlot::run_key_loop() {
  platform::Console& console = impl_->view.context.console;
  for (;;) {
    track_pointer();
    const int key = console.keys().read_key();
    if (console.quit_requested()) return kPlotLeft;
    if (key == keys::kNone) {
      console.events().wait_for_event(platform::kForever);
      continue;
    }
    const int result = handle_key(key);
    if (result != 1) return result;
  }
}

void TrendPlot::redraw() { impl_->draw_plot(); }

TrendPlotStatus TrendPlot::status() const {
  const Impl& s = *impl_;
  TrendPlotStatus out;
  out.window = s.view.state.zoom.current();
  out.zoom_level = s.view.state.zoom.level();
  out.channel = s.view.state.channel;
  out.cursors_shown = s.view.state.cursors_shown;
  out.left_x = s.view.state.left_x;
  out.right_x = s.view.state.right_x;
  out.left_active = s.view.state.left_active;
  out.speed = s.view.state.speed;
  out.first_index = s.view.state.first_index;
  out.last_index = s.view.state.last_index;
  out.division_length = s.view.division_length;
  out.last_segment_dotted = s.view.last_segment_dotted;
  out.redraws = s.view.redraws;
  out.band_active = s.view.band.active();
  return out;
}

int run_trend_plot(TrendPlotContext& context, TrendPlotState& state) {
  TrendPlot plot(context, state);
  if (!plot.start()) return kPlotLeft;
  return plot.run_key_loop();
}

}  // namespace qvr::plots
