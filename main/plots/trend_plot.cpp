#include "main/plots/trend_plot.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/print_picture.h"
#include "main/output/graphics_screen.h"
#include "main/output/rubber_band.h"
#include "main/plots/plot_axes.h"
#include "platform/event_pump.h"
#include "platform/key_codes.h"

namespace qvr::plots {

namespace {

namespace keys = platform::keys;
using display::ZoomBox;
using platform::Point;

constexpr const char* kScreenTitle = "Velmora 431A/432/433 Summary Plots";
constexpr int kButtonColumn = 4;
constexpr int kTitleRow = 3;
constexpr int kTitleColumn = 9;
constexpr int kWindowTimesColumn = 39;
constexpr int kAxisRow = 24;
constexpr int kAxisColumn = 10;
constexpr int kCursorNameColumn = 64;
constexpr int kSpeedDigitColumn = kCursorNameColumn + 13;
constexpr int kMessageColumn = 23;
constexpr std::uint16_t kGridStyle = 0x3333;
constexpr std::uint16_t kDottedStyle = 0xAAAA;
constexpr double kShortestZoom = 500;  // hundredths
constexpr int kCursorSeparation = 5;   // pixels
constexpr double kMargin = 0.05;
constexpr int kFirstDisplayableLimit = 10000;
constexpr int kDaysInInitialWindow = 365;

struct HotLetter {
  char letter;
  int column;
};
constexpr HotLetter kHotLetters[] = {{'V', 7},  {'N', 24}, {'S', 40}, {'P', 49},
                                     {'Z', 58}, {'X', 66}, {'H', 72}};
struct ButtonSpan {
  int first, last;
  char key;
};
constexpr ButtonSpan kButtonSpans[] = {{5, 20, 'V'},  {22, 36, 'N'}, {38, 45, 'S'}, {47, 54, 'P'},
                                       {56, 62, 'Z'}, {64, 69, 'X'}, {71, 76, 'H'}};

int upper(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

const platform::PixelRect& box() { return output::kPlotInnerBox; }
int box_width() { return box().right - box().left; }  // 546: pixels from the left edge to the right

double floor_to_second(double x) { return std::floor(x / 100) * 100; }

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

int trend_button_key(int column) {
  for (const ButtonSpan& b : kButtonSpans) {
    if (column >= b.first && column <= b.last) return b.key;
  }
  return 0;
}

struct TrendPlot::Impl {
  Impl(TrendPlotContext& c, TrendPlotState& s)
      : context(c), state(s), screen(c.console, c.colours), band(screen.painter(), box(), 15) {}

  TrendPlotContext& context;
  TrendPlotState& state;
  output::GraphicsScreen screen;
  output::RubberBand band;
  int redraws = 0;
  double division_length = 0;
  bool last_segment_dotted = false;
  bool drawn_cursors = false;  // the cursor lines are on the screen

  const output::GraphicsColours& colours() const { return screen.colours(); }
  platform::Painter& painter() { return screen.painter(); }
  int kind() const { return plot_kind_of(state.choice); }
  bool rms() const { return state.choice == PlotChoice::RmsImpulse; }
  const ZoomBox& window() const { return state.zoom.current(); }

  PlotRecord record(int i) { return PlotRecord::decode(context.cache.get(i)); }
  double x_of_record(const PlotRecord& r) const { return x_of(r, state.date0); }
  bool matches(const PlotRecord& r) const {
    return r.kind == kind() && (kind() == kFrequencyKind || r.channel == state.channel);
  }

  int plot_colour() const {
    if (rms()) return colours().channel_colour(static_cast<char>(state.channel));
    if (state.choice == PlotChoice::Sensor)
      return colours().channel[(std::max(state.channel - '1', 0)) % 4];
    return colours().channel[2];
  }

  // ---- channels and level 0 ----

  int mask() const { return rms() ? context.summary.channel_mask : context.summary.sensor_mask; }
  int bits() const { return rms() ? 4 : 8; }
  int first_letter() const { return rms() ? 'A' : '1'; }

  void choose_first_channel() {
    state.channel = 0;
    if (state.choice == PlotChoice::Frequency) return;
    for (int b = 0; b < bits(); ++b) {
      if (mask() & (1 << b)) {
        state.channel = first_letter() + b;
        return;
      }
    }
  }

  // The next set bit after the active channel's, wrapping; the same channel when it is alone.
  int next_channel() const {
    if (state.choice == PlotChoice::Frequency || state.channel == 0) return state.channel;
    const int current = state.channel - first_letter();
    for (int step = 1; step <= bits(); ++step) {
      const int b = (current + step) % bits();
      if (mask() & (1 << b)) return first_letter() + b;
    }
    return state.channel;
  }

  void set_level_zero() {
    const PlotRecord first = record(0);
    state.date0 = first.date;
    const double x_start = floor_to_second(x_of_record(first));
    double x_end = x_start;
    for (int i = 0; i < context.record_count; ++i) {
      const PlotRecord r = record(i);
      if (r.date <= state.date0 + kDaysInInitialWindow) x_end = x_of_record(r);
    }
    x_end = floor_to_second(x_end);
    // A window without width could not be drawn: one event alone gets five seconds.
    if (x_end - x_start < 1) x_end = x_start + kShortestZoom;
    state.zoom.clear();
    state.zoom.set(0, ZoomBox{x_start, 0, x_end, 1});
    state.started = true;
  }

  // ---- the window's values ----

  struct WindowValues {
    ValueRange trend;
    ValueRange impulses;
    int first_index = 0;
    int last_index = -1;
    std::string units;  // of the first record shown
    char units_letter = 'V';
  };

  WindowValues window_values() {
    const ZoomBox& w = window();
    WindowValues v;
    bool any = false;
    bool any_window_record = false;
    double level_before = 0;
    bool have_level_before = false;
    std::optional<PlotRecord> any_match;
    for (int i = 0; i < context.record_count; ++i) {
      const PlotRecord r = record(i);
      const double x = x_of_record(r);
      if (x < w.x_left) {
        if (matches(r)) {
          level_before = level_of(r);
          have_level_before = true;
          if (!any_match) any_match = r;
        }
        continue;
      }
      if (x > w.x_right) break;
      if (!any_window_record) v.first_index = i;
      any_window_record = true;
      v.last_index = i;
      if (!matches(r)) continue;
      if (!any) {
        any = true;
        v.trend = {r.value_c, r.value_c};
        v.units = r.units_text();
        v.units_letter = r.units_letter();
      }
      v.trend.min =
          std::min({v.trend.min, static_cast<double>(r.value_b), static_cast<double>(r.value_c)});
      v.trend.max =
          std::max({v.trend.max, static_cast<double>(r.value_a), static_cast<double>(r.value_c)});
      if (rms()) {
        v.impulses.min = std::min({v.impulses.min, static_cast<double>(r.impulse_positive()),
                                   static_cast<double>(r.impulse_negative())});
        v.impulses.max = std::max({v.impulses.max, static_cast<double>(r.impulse_positive()),
                                   static_cast<double>(r.impulse_negative())});
      }
    }
    if (!any_window_record) v.first_index = v.last_index + 1;
    if (!any) {
      // No event of the plot in the window: the level before it, flat.
      v.trend = {level_before, level_before};
      if (!have_level_before && any_match) v.trend = {any_match->value_c, any_match->value_c};
      if (any_match) {
        v.units = any_match->units_text();
        v.units_letter = any_match->units_letter();
      }
    }
    return v;
  }

  double level_of(const PlotRecord& r) const {
    if (kind() == kRmsKind) return r.value_c != 0 ? r.value_c : r.value_a;
    return r.value_b;
  }

  // ---- drawing ----

  void set_window(double bottom, double top) {
    (void)painter().set_viewport(box());
    (void)painter().set_window(platform::Window{window().x_left, bottom, window().x_right, top,
                                                platform::WindowAxis::YUp});
  }

  void draw_separator() {
    const int mid = (box().top + box().bottom) / 2;
    platform::PainterStateSaver saver(painter());
    painter().reset_window();
    painter().reset_viewport();
    painter().line(Point{box().left, mid}, Point{box().right, mid}, colours().frame);
  }

  void print_value(int row, double value, const std::string& picture) {
    screen.print(row, 1, print_picture(picture, value), colours().text);
  }

  void draw_labels(const WindowValues& v, const YWindow& trend, const YWindow& impulses) {
    const output::GraphicsColours& c = colours();
    for (int row = 3; row <= 23; ++row) screen.blank(row, 1, 8);
    screen.blank(kTitleRow, 1, 80);
    std::string title;
    switch (state.choice) {
      case PlotChoice::Frequency:
        title = "Frequency Summary";
        break;
      case PlotChoice::Sensor:
        title = std::string("Sensor Summary Channel S") + static_cast<char>(state.channel);
        break;
      case PlotChoice::RmsImpulse:
        title = std::string("RMS/Imp. Summary Channel ") + static_cast<char>(state.channel);
        break;
    }
    screen.print(kTitleRow, kTitleColumn, title, c.title);
    screen.print(kTitleRow, kWindowTimesColumn,
                 interval_text(window().x_left, window().x_right, state.date0), c.text);

    if (state.choice == PlotChoice::Frequency) {
      screen.print(4, 7, "Hz", c.text);
    } else if (state.choice == PlotChoice::Sensor) {
      std::string units = trimmed(v.units).substr(0, 6);
      screen.print(4, 3, std::string(6 - units.size(), ' ') + units, c.text);
    } else {
      screen.print(4, 5, std::string(1, v.units_letter) + "rms", c.text);
      screen.print(14, 4, std::string(1, v.units_letter) + "peak", c.text);
    }

    const std::string trend_picture = value_picture(trend.label_top, trend.label_bottom);
    print_value(5, trend.label_top, trend_picture);
    if (rms()) {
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

  void print_axis_row() {
    screen.print(kAxisRow, kAxisColumn, division_text(division_for(window().width())),
                 colours().text);
  }

  void draw_time_grid(double bottom, double top) {
    const Division& d = division_for(window().width());
    division_length = d.length;
    for (double x = window().x_left + d.length; x <= window().x_right; x += d.length) {
      painter().line(Point{x, bottom}, Point{x, top}, colours().grid, kGridStyle);
    }
  }

  // The trend of the plot's records and, for the RMS plot, the limits and the impulses.
  void draw_trend(const YWindow& trend, const std::optional<YWindow>& impulses,
                  double floor_value) {
    const ZoomBox w = window();
    const int colour = plot_colour();
    const int dotted_colour = colours().highlight;
    auto y = [&](double value) { return std::max(value, floor_value); };
    std::optional<double> level;
    double pen_x = w.x_left;
    bool dotted_end = false;
    // The limits: the values in force and where they started.
    double high = 0, low = 0, limit_x = w.x_left;
    bool limits = false;
    // The impulse pane's zero line runs with the power periods.
    double zero_x = w.x_left;

    auto draw_limits_to = [&](double x) {
      if (!limits) return;
      painter().line(Point{limit_x, y(high)}, Point{x, y(high)}, colours().grid, kDottedStyle);
      painter().line(Point{limit_x, y(low)}, Point{x, y(low)}, colours().grid, kDottedStyle);
    };
    auto draw_zero_to = [&](double x, bool dotted) {
      if (!impulses) return;
      set_window(impulses->bottom, impulses->top);
      painter().line(Point{zero_x, 0}, Point{x, 0}, dotted ? dotted_colour : colour,
                     dotted ? kDottedStyle : platform::kSolidLine);
      set_window(trend.bottom, trend.top);
      zero_x = x;
    };

    set_window(trend.bottom, trend.top);
    for (int i = 0; i < context.record_count; ++i) {
      const PlotRecord r = record(i);
      const double x = x_of_record(r);
      if (r.kind == kPowerOnKind || r.kind == kPowerOffKind) {
        const bool off = r.kind == kPowerOffKind;
        if (x > w.x_right) {
          dotted_end = off;
          break;
        }
        if (x < w.x_left) continue;
        if (level) {
          painter().line(Point{pen_x, y(*level)}, Point{x, y(*level)}, off ? dotted_colour : colour,
                         off ? kDottedStyle : platform::kSolidLine);
          pen_x = x;
        }
        draw_zero_to(x, off);
        continue;
      }
      if (!matches(r)) continue;
      if (x > w.x_right) break;
      if (x < w.x_left || !level) {
        level = level_of(r);
        pen_x = w.x_left;
        if (rms()) {
          high = r.high_limit;
          low = r.low_limit;
          limit_x = w.x_left;
          limits = true;
        }
        // The first record of the walk inside the window only sets the level.
        if (x >= w.x_left && rms()) draw_impulses(r, x, impulses, trend, colour);
        continue;
      }
      // A record inside the window.
      if (rms()) {
        if (r.high_limit != high || r.low_limit != low) {
          draw_limits_to(x);
          high = r.high_limit;
          low = r.low_limit;
          limit_x = x;
        }
        const double after = r.value_c != 0 ? r.value_c : r.value_a;
        painter().line(Point{pen_x, y(*level)}, Point{x, y(*level)}, colour);
        painter().line(Point{x, y(*level)}, Point{x, y(r.value_b)}, colour);
        painter().line(Point{x, y(r.value_b)}, Point{x, y(r.value_a)}, colour);
        painter().line(Point{x, y(r.value_a)}, Point{x, y(after)}, colour);
        level = after;
        draw_impulses(r, x, impulses, trend, colour);
      } else {
        painter().line(Point{pen_x, y(*level)}, Point{x, y(*level)}, colour);
        painter().line(Point{x, y(*level)}, Point{x, y(r.value_b)}, colour);
        level = r.value_b;
      }
      pen_x = x;
    }
    last_segment_dotted = dotted_end;
    if (level) {
      painter().line(Point{pen_x, y(*level)}, Point{w.x_right, y(*level)},
                     dotted_end ? dotted_colour : colour,
                     dotted_end ? kDottedStyle : platform::kSolidLine);
    }
    draw_limits_to(w.x_right);
    draw_zero_to(w.x_right, dotted_end);
  }

  void draw_impulses(const PlotRecord& r, double x, const std::optional<YWindow>& impulses,
                     const YWindow& trend, int colour) {
    if (!impulses) return;
    if (r.impulse_positive() == 0 && r.impulse_negative() == 0) return;
    set_window(impulses->bottom, impulses->top);
    painter().line(Point{x, 0}, Point{x, r.impulse_positive()}, colour);
    painter().line(Point{x, 0}, Point{x, r.impulse_negative()}, colour);
    set_window(trend.bottom, trend.top);
  }

  void draw_plot() {
    ++redraws;
    const WindowValues v = window_values();
    state.first_index = v.first_index;
    state.last_index = v.last_index;
    const output::PlotScaleValues& scale = context.scale;

    ValueRange trend_range = widened(v.trend);
    double floor_value = -HUGE_VAL;
    if (scale.fixed_limits) {
      trend_range = {scale.low_limit, scale.high_limit};
      floor_value = scale.low_limit - kMargin * (scale.high_limit - scale.low_limit);
    }
    if (rms() && trend_range.min < 0) trend_range.min = 0;
    if (trend_range.max - trend_range.min <= 0)
      trend_range = widened({trend_range.min, trend_range.min});
    const YWindow trend = y_window(trend_range, rms() ? Pane::RmsUpper : Pane::Single);
    std::optional<YWindow> impulses;
    if (rms()) impulses = y_window(widened(v.impulses), Pane::ImpulseLower);

    // The level's window keeps the y range drawn.
    ZoomBox stored = window();
    stored.y_bottom = trend.bottom;
    stored.y_top = trend.top;
    state.zoom.set_current(stored);

    screen.clear_plot_area();
    {
      platform::PainterStateSaver saver(painter());
      set_window(trend.bottom, trend.top);
      draw_time_grid(trend.bottom, trend.top);
      if (!rms()) {
        const double middle = trend.label_bottom + (trend.label_top - trend.label_bottom) / 2;
        painter().line(Point{window().x_left, middle}, Point{window().x_right, middle},
                       colours().grid, kGridStyle);
      }
      draw_trend(trend, impulses, floor_value);
    }
    if (rms()) draw_separator();
    draw_labels(v, trend, impulses.value_or(YWindow{}));
    drawn_cursors = false;
    if (state.cursors_shown) {
      put_cursors();
      print_cursor_row();
    } else {
      print_axis_row();
    }
  }

  void draw_button_bar() {
    screen.blank(output::kButtonBarRow, 1, 80);
    screen.print(output::kButtonBarRow, kButtonColumn, kTrendButtonBar, colours().text);
    for (const HotLetter& h : kHotLetters) {
      screen.print(output::kButtonBarRow, h.column, std::string(1, h.letter), colours().highlight);
    }
  }

  // ---- cursors ----

  int pixel_of(double x) const {
    const double span = window().width();
    return box().left + static_cast<int>(std::lround((x - window().x_left) * box_width() / span));
  }
  double x_at_relative(int relative) const {
    return window().x_left + static_cast<double>(relative) * window().width() / box_width();
  }
  int relative_of(double x) const { return pixel_of(x) - box().left; }

  void put_cursors() {
    screen.put_vertical_cursor(pixel_of(state.left_x));
    screen.put_vertical_cursor(pixel_of(state.right_x));
    drawn_cursors = !drawn_cursors;
  }

  void print_cursor_row() {
    screen.blank(kAxisRow, 1, 80);
    screen.print(kAxisRow, kAxisColumn, interval_text(state.left_x, state.right_x, state.date0),
                 colours().highlight);
    screen.print(
        kAxisRow, kCursorNameColumn,
        std::string(state.left_active ? "LEFT  " : "RIGHT ") + "Speed: ", colours().highlight);
    screen.print(kAxisRow, kSpeedDigitColumn, std::string(1, static_cast<char>('0' + state.speed)),
                 colours().highlight);
  }

  void clamp_into_window(double& x) { x = std::clamp(x, window().x_left, window().x_right); }

  void show_cursors() {
    const ZoomBox& w = window();
    if (const auto deeper = state.zoom.remembered_deeper()) {
      state.left_x = deeper->x_left;
      state.right_x = deeper->x_right;
      clamp_into_window(state.left_x);
      clamp_into_window(state.right_x);
      state.zoom.forget_from(state.zoom.level() + 1);
    } else {
      state.left_x = w.x_left + w.width() / 4;
      state.right_x = w.x_right - w.width() / 4;
    }
    state.speed = 3;
    state.left_active = true;
    state.cursors_shown = true;
    put_cursors();
    print_cursor_row();
  }

  void hide_cursors() {
    if (drawn_cursors) put_cursors();
    state.cursors_shown = false;
    screen.blank(kAxisRow, kCursorNameColumn, 15);
    screen.blank(kAxisRow, 1, 80);
    print_axis_row();
  }

  void zoom_in() {
    if (state.zoom.level() >= display::ZoomStack::kDeepestLevel) return;
    double a = std::min(state.left_x, state.right_x);
    double b = std::max(state.left_x, state.right_x);
    if (b - a < kShortestZoom) {
      const double centre = (a + b) / 2;
      a = centre - kShortestZoom / 2;
      b = centre + kShortestZoom / 2;
    }
    const ZoomBox below = window();
    state.zoom.zoom_in(ZoomBox{a, below.y_bottom, b, below.y_top});
    if (drawn_cursors) put_cursors();
    state.cursors_shown = false;
    screen.blank(kAxisRow, kCursorNameColumn, 15);
    draw_plot();
  }

  // Moves the active cursor to a relative pixel column within the separation limits.
  void move_active_to(int relative) {
    const int left = relative_of(state.left_x);
    const int right = relative_of(state.right_x);
    if (drawn_cursors) put_cursors();
    if (state.left_active) {
      const int moved = std::clamp(relative, 0, std::max(right - kCursorSeparation, 0));
      state.left_x = x_at_relative(moved);
    } else {
      const int moved =
          std::clamp(relative, std::min(left + kCursorSeparation, box_width()), box_width());
      state.right_x = x_at_relative(moved);
    }
    put_cursors();
    print_cursor_row();
  }

  bool cursor_key(int key) {
    if (!state.cursors_shown) return false;
    const int step = 3 * state.speed - 2;
    if (key == keys::kLeft || key == keys::kRight) {
      const int sign = key == keys::kLeft ? -1 : 1;
      const int from = relative_of(state.left_active ? state.left_x : state.right_x);
      move_active_to(from + sign * step);
      return true;
    }
    if (key == keys::kSpace) {
      state.left_active = !state.left_active;
      screen.print(kAxisRow, kCursorNameColumn, state.left_active ? "LEFT  " : "RIGHT ",
                   colours().highlight);
      return true;
    }
    if (key >= '1' && key <= '9') {
      state.speed = key - '0';
      screen.print(kAxisRow, kSpeedDigitColumn, std::string(1, static_cast<char>(key)),
                   colours().highlight);
      return true;
    }
    return false;
  }

  // ---- keys ----

  int view_first_event() {
    const double a = state.cursors_shown ? std::min(state.left_x, state.right_x) : window().x_left;
    const double b = state.cursors_shown ? std::max(state.left_x, state.right_x) : window().x_right;
    for (int i = 0; i < context.record_count; ++i) {
      const PlotRecord r = record(i);
      const double x = x_of_record(r);
      if (x > b) break;
      if (x >= a && matches(r) && r.event_number < kFirstDisplayableLimit) {
        state.view_record = i + 2;
        context.console.mouse().hide_pointer();
        painter().clear_screen(colours().background);
        return kPlotViewEvent;
      }
    }
    screen.print(output::kStatusRow, kMessageColumn,
                 state.cursors_shown ? kNoEventsBetweenCursors : kNoEventsInWindow,
                 colours().status);
    context.console.speaker().beep();
    context.console.delay(2.0);
    screen.restore_status_line();
    return 1;
  }

  void next() {
    const int channel = next_channel();
    if (channel == state.channel) return;
    state.channel = channel;
    band.abandon();
    state.cursors_shown = false;
    draw_plot();
  }

  void setup() {
    const output::PlotScaleValues copy = context.scale;
    output::PopupIo io{screen, context.colours.set(), {}, context.hooks.print_screen};
    const int answer = output::scale_setup_popup(io, context.scale);
    if (answer == keys::kEsc) context.scale = copy;
    if (!(context.scale == copy)) draw_plot();
  }

  void print() {
    screen.print(output::kButtonBarRow, kButtonColumn, context.location_name + std::string(32, ' '),
                 colours().text);
    if (context.hooks.print_screen) context.hooks.print_screen();
    draw_button_bar();
  }

  void help() {
    if (!context.hooks.show_help) return;
    const int saved = context.help_topic;
    context.help_topic = kTrendPlotHelpTopic;
    if (context.hooks.close_cache) context.hooks.close_cache();
    output::PopupIo io{screen, context.colours.set(), {}, context.hooks.print_screen};
    output::graphics_help(io, kTrendPlotHelpTopic, context.hooks.show_help);
    if (context.hooks.reopen_cache) context.hooks.reopen_cache();
    context.help_topic = saved;
  }

  void zoom_key() {
    if (!state.cursors_shown) {
      show_cursors();
    } else if (state.zoom.level() < display::ZoomStack::kDeepestLevel) {
      zoom_in();
    }
  }

  bool escape() {
    if (band.active()) {
      band.cancel();
      return true;
    }
    if (state.cursors_shown) {
      hide_cursors();
      return true;
    }
    if (state.zoom.zoom_out()) draw_plot();
    return true;
  }

  // A left click in the plot: moves the active cursor, or starts and ends a rubber band.
  void click_in_plot(platform::PixelPoint at) {
    if (band.active()) {
      band.stretch_to(at);
      const auto rect = band.finish();
      if (!rect || rect->right - rect->left < 1) return;
      state.left_x = x_at_relative(rect->left - box().left);
      state.right_x = x_at_relative(rect->right - box().left);
      state.left_active = true;
      state.speed = 3;
      state.cursors_shown = true;
      drawn_cursors = false;
      if (state.zoom.level() < display::ZoomStack::kDeepestLevel) {
        zoom_in();
      } else {
        put_cursors();
        print_cursor_row();
      }
      return;
    }
    if (state.cursors_shown) {
      move_active_to(at.x - box().left);
      return;
    }
    band.start(at);
  }

  int handle(int key) {
    if (key == keys::kLeftClick) {
      platform::Mouse& mouse = context.console.mouse();
      const platform::PixelPoint at{mouse.event_x(), mouse.event_y()};
      if (box().contains(at.x, at.y)) {
        click_in_plot(at);
        return 1;
      }
      if (mouse.event_text_row() != output::kButtonBarRow) return 1;
      key = trend_button_key(mouse.event_text_column());
      if (key == 0) return 1;
      if (band.active()) band.cancel();
    }
    if (cursor_key(key)) return 1;
    switch (upper(key)) {
      case 'V':
        return view_first_event();
      case 'N':
        if (state.choice != PlotChoice::Frequency) next();
        return 1;
      case 'S':
        setup();
        return 1;
      case 'P':
        print();
        return 1;
      case 'Z':
        zoom_key();
        return 1;
      case 'X':
        if (state.zoom.level() > 0) {
          if (band.active()) band.cancel();
          state.cursors_shown = false;
          state.zoom.go_to(0);
          draw_plot();
          return 1;
        }
        return kPlotLeft;
      case 'H':
        help();
        return 1;
      case keys::kEsc:
        escape();
        return 1;
      default:
        return 1;
    }
  }
};

TrendPlot::TrendPlot(TrendPlotContext& context, TrendPlotState& state)
    : impl_(std::make_unique<Impl>(context, state)) {}

TrendPlot::~TrendPlot() = default;

bool TrendPlot::start() {
  Impl& s = *impl_;
  if (s.context.record_count <= 0) return false;
  s.context.help_topic = kTrendPlotHelpTopic;
  if (!s.state.started) {
    s.choose_first_channel();
    s.set_level_zero();
  }
  s.screen.open_plot_screen(kScreenTitle, s.context.location_name,
                            s.rms() ? output::PlotPanes::Two : output::PlotPanes::One);
  s.draw_button_bar();
  s.draw_plot();
  return true;
}

int TrendPlot::handle_key(int key) { return impl_->handle(key); }

void TrendPlot::track_pointer() {
  Impl& s = *impl_;
  if (!s.band.active()) return;
  const platform::Mouse& mouse = s.context.console.mouse();
  s.band.stretch_to(platform::PixelPoint{mouse.motion_x(), mouse.motion_y()});
}

int TrendPlot::run_key_loop() {
  platform::Console& console = impl_->context.console;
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
  out.window = s.state.zoom.current();
  out.zoom_level = s.state.zoom.level();
  out.channel = s.state.channel;
  out.cursors_shown = s.state.cursors_shown;
  out.left_x = s.state.left_x;
  out.right_x = s.state.right_x;
  out.left_active = s.state.left_active;
  out.speed = s.state.speed;
  out.first_index = s.state.first_index;
  out.last_index = s.state.last_index;
  out.division_length = s.division_length;
  out.last_segment_dotted = s.last_segment_dotted;
  out.redraws = s.redraws;
  out.band_active = s.band.active();
  return out;
}

int run_trend_plot(TrendPlotContext& context, TrendPlotState& state) {
  TrendPlot plot(context, state);
  if (!plot.start()) return kPlotLeft;
  return plot.run_key_loop();
}

}  // namespace qvr::plots
