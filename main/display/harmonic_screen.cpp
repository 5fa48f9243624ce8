/*
 * Lets the user lay a one-cycle window over a plotted waveform, analyses that cycle and shows the
 * result as a bar graph or as text. State::start opens the window screen, or analyses at once when
 * the record is shorter than a cycle. After that each key goes to window_key or analysis_key,
 * depending on the current view. A handler that returns false ends the screen, and finish then
 * restores the help topic and the pointer. The drawn line columns must match what is on screen, so
 * code that clears the plot also calls forget_lines.
 */
#include "main/display/harmonic_screen.h"

#include <algorithm>
#include <string>

#include "main/display/button_bar.h"
#include "main/display/harmonic_texts.h"
#include "main/display/waveform_plot.h"
#include "platform/key_codes.h"

namespace qvr::display {

namespace {

namespace keys = platform::keys;
using platform::Point;

constexpr int kFrequencyRow = 23;
constexpr int kSummaryRow = 24;
constexpr int kLineColumn = 4;
constexpr int kLineWidth = 74;
constexpr int kBarColourEntry = 3;    // the bars, and the site text or location name when printing
constexpr int kLabelColourEntry = 6;  // the result labels and "press <Esc> to interrupt..."
constexpr int kInterruptColumn = 34;
constexpr int kLocationNameColumn = 34;

// The bar graph's logical window over the event plot area.
constexpr double kGraphLeft = -95;
constexpr double kGraphRight = 496;
constexpr double kGraphBottom = -80;
// Leaves some room above the 100 % line; draw_harmonic_bar cuts taller bars off here.
constexpr double kGraphTop = 112;

// Running results (rows 18 to 21, column 33) and the four largest harmonics (column 44).
constexpr int kResultsRow = 18;
constexpr int kResultsColumn = 33;
constexpr int kLargestColumn = 44;

int upper(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

// Bars stand 10 units apart: harmonic 1 at -20 and harmonic 50 at 470, both inside the zero line
// drawn from -31 to 475.
double bar_x(int harmonic) { return 10.0 * harmonic - 30.0; }

}  // namespace

// Holds the context and the shown waveform by reference, so both must outlive the screen.
struct HarmonicScreen::State {
  State(EventDisplayContext& c, const ShownWaveform& s)
      : context(c), shown(s), screen(s.screen), last_tick(s.samples.last_tick()) {}

  EventDisplayContext& context;
  const ShownWaveform& shown;
  output::GraphicsScreen& screen;
  const double last_tick;

  HarmonicView view = HarmonicView::Window;
  HarmonicWindow window;
  // Analysed at once, without the window screen: "X" on the analysis goes back to the display.
  bool direct = false;
  // Empty while no line is drawn. The column is remembered because erasing has to hit exactly the
  // place where the line was put.
  std::optional<int> left_pixel;  // where the lines are drawn (screen columns)
  std::optional<int> right_pixel;
  // Empty until the first run_analysis; a later run replaces it.
  std::optional<HarmonicAnalysis> analysis;
  int saved_help_topic = 0;

  platform::Painter& painter() { return screen.painter(); }
  const output::GraphicsColours& colours() const { return screen.colours(); }
  int table_colour(int entry) const { return context.colours[entry]; }
  platform::Mouse& mouse() { return screen.console().mouse(); }

  // ---- the waveform and its lines ----

  // Pixels and ticks of the waveform view on screen (the painter's logical window).
  PlotMapping mapping() const {
    const std::optional<platform::Window>& w = screen.painter().window();
    // With no logical window set, the whole record is taken to fill the plot's width.
    if (!w) return PlotMapping{ZoomBox{0, 0, last_tick, 1}};
    // The window's corners may come in either order, while the box is built with the lower value
    // first.
    return PlotMapping{ZoomBox{std::min(w->x1, w->x2), std::min(w->y1, w->y2),
                               std::max(w->x1, w->x2), std::max(w->y1, w->y2)}};
  }

  // The screen column a line at a tick is drawn in: its pixel, kept inside the plot box so
  // that a line at the record's start stays visible.
  int line_pixel(double ticks) const {
    const platform::PixelRect& area = screen.cursor_area();
    // x_pixel counts from the plot area's left edge, so that edge is added to get a screen column.
    return std::clamp(output::kEventPlotArea.left + mapping().x_pixel(ticks), area.left,
                      area.right);
  }

  // Putting the cursor a second time at the same column takes it off again, so the old line is
  // removed before the new one is drawn. Passing nullopt just erases.
  void put_line(std::optional<int>& drawn, std::optional<int> at) {
    if (drawn) screen.put_vertical_cursor(*drawn);
    drawn = at;
    if (drawn) screen.put_vertical_cursor(*drawn);
  }
  void draw_left_line() { put_line(left_pixel, line_pixel(window.left)); }
  void draw_right_line() { put_line(right_pixel, line_pixel(window.right)); }
  void draw_lines() {
    draw_left_line();
    draw_right_line();
  }
  void erase_lines() {
    put_line(left_pixel, std::nullopt);
    put_line(right_pixel, std::nullopt);
  }
  // The screen was cleared: the lines are gone without erasing.
  void forget_lines() {
    // Calling erase_lines here instead would draw stray lines, since there is nothing left on the
    // plot to take off.
    left_pixel.reset();
    right_pixel.reset();
  }

  // The whole record at zoom level 0: grid, curve, the plot box; the logical window is the
  // view's.
  void redraw_record() {
    forget_lines();
    if (shown.redraw_record) {
      shown.redraw_record();
      return;
    }
    const ScaledView scaled = scale_view({0, last_tick, shown.y_range.bottom, shown.y_range.top});
    screen.clear_event_plot();
    // Has to come before the grid and the curve, which are drawn in these coordinates. It also
    // replaces the bar graph's window, which mapping() would otherwise read when placing the
    // lines.
    screen.set_event_window(scaled.view.x_left, scaled.view.y_bottom, scaled.view.x_right,
                            scaled.view.y_top);
    draw_grid(painter(), scaled.view, scaled.vertical, scaled.horizontal, colours().grid);
    plot_channel(painter(), shown.samples, 0, static_cast<int>(shown.samples.values.size()) - 1,
                 shown.record.waveform_scale, shown.channel_colour);
  }

  void print_rms_summary() {
    screen.blank(kSummaryRow, kLineColumn, kLineWidth);
    screen.print(kSummaryRow, kLineColumn, shown.rms_summary_text, colours().grid);
  }

  // ---- texts ----

  void draw_bar(const HarmonicButtonBar& bar) {
    // The whole bar goes down in the text colour first; the hot letters are then printed over it
    // in the highlight colour.
    screen.print(output::kButtonBarRow, bar.column, bar.text, colours().text);
    for (const HarmonicHotLetter& hot : bar.hot_letters) {
      screen.print(output::kButtonBarRow, hot.column, std::string(1, hot.letter),
                   colours().highlight);
    }
  }
  const HarmonicButtonBar& current_bar() const {
    switch (view) {
      case HarmonicView::Window:
        return kWindowButtonBar;
      case HarmonicView::BarGraph:
        return kAnalysisButtonBar;
      default:
        return kTextViewButtonBar;
    }
  }

  void print_frequency_line() {
    screen.print(kFrequencyRow, kLineColumn,
                 window_frequency_line(window.frequency_tenths, window.speed), colours().text);
  }
  void print_frequency_field() {
    screen.print(kFrequencyRow, kFrequencyFieldColumn, frequency_field(window.frequency_tenths),
                 colours().text);
  }
  void print_speed() {
    screen.print(kFrequencyRow, kSpeedFieldColumn, speed_field(window.speed), colours().text);
  }

  // ---- the window screen ----

  void open_window_screen() {
    view = HarmonicView::Window;
    draw_bar(kWindowButtonBar);
    // Needs the waveform's logical window in place, because the line columns are worked out from
    // it.
    draw_lines();
    print_frequency_line();
  }

  void set_pointer(int shape) { mouse().show_pointer(shape); }

  void print_screen() {
    if (context.hooks.print_screen) context.hooks.print_screen();
  }

  void help() {
    // Set even when there is no help hook; finish puts the earlier topic back.
    context.help_topic = kHarmonicHelpTopic;
    if (!context.hooks.show_help) return;
    output::PopupIo io{screen, context.colours.set(), {}, context.hooks.print_screen};
    output::graphics_help(io, kHarmonicHelpTopic, context.hooks.show_help);
  }

  // A left click on the window screen: a button of the bar, or a line picked up or dropped.
  // Returns the key of a button, or 0 when the click was used (or missed everything).
  int window_click() {
    platform::Mouse& m = mouse();
    const platform::PixelPoint click{m.event_x(), m.event_y()};
    if (on_button_bar(click.y)) return kWindowButtonBar.key_at(m.event_text_column());
    const platform::PixelRect& area = output::kEventPlotArea;
    // Relative to the plot area, the same measure that x_pixel uses.
    const int column = click.x - area.left;
    if (window.picked != PickedLine::None) {
      // A click above the plot is ignored and the line stays picked up.
      if (click.y < area.top) return 0;
      // Copied before drop_line, which is handed the whole window, so that the branch below still
      // knows which line was held.
      const PickedLine picked = window.picked;
      drop_line(window, column, last_tick, mapping());
      // Dropping the left line redraws both lines and leaves the frequency field alone. Dropping
      // the right line sets the cycle length, so the frequency is stored and printed again.
      if (picked == PickedLine::Left) {
        draw_lines();
      } else {
        context.default_frequency_tenths = window.frequency_tenths;
        print_frequency_field();
        draw_right_line();
      }
      set_pointer(platform::kPointerSquare);
      return 0;
    }
    if (!area.contains(click.x, click.y) || !left_pixel || !right_pixel) return 0;
    // The stored pixels are screen columns, so the area's left edge is taken off to compare them
    // with the click.
    window.picked = line_near(*left_pixel - area.left, *right_pixel - area.left, column);
    if (window.picked != PickedLine::None) set_pointer(platform::kPointerCrossHair);
    return 0;
  }

  // A new cycle from U or F: both lines, the speed and the frequency line.
  void window_changed() {
    // Kept in the context, from which start takes the frequency the next time the screen is
    // opened.
    context.default_frequency_tenths = window.frequency_tenths;
    draw_lines();
    print_frequency_line();
  }

  // A new frequency from + or -: its figure and the right line.
  void frequency_changed() {
    context.default_frequency_tenths = window.frequency_tenths;
    print_frequency_field();
    draw_right_line();
  }

  bool window_key(int key) {
    if (key == keys::kLeftClick) {
      // A button click becomes its key and goes on through the switch below, so mouse and keyboard
      // share the same actions.
      key = window_click();
      if (key == 0) return true;
    }
    switch (upper(key)) {
      case 'U':
        if (set_sixty_hertz(window, last_tick)) window_changed();
        return true;
      case 'F':
        if (set_fifty_hertz(window, last_tick)) window_changed();
        return true;
      case '+':
        if (raise_frequency(window, mapping())) frequency_changed();
        return true;
      case '-':
        if (lower_frequency(window, last_tick, mapping())) frequency_changed();
        return true;
      case keys::kLeft:
        move_window_left(window, mapping());
        draw_lines();
        return true;
      case keys::kRight:
        move_window_right(window, last_tick);
        draw_lines();
        return true;
      case 'P':
        draw_site_text_line(screen, shown.site_text, table_colour(kBarColourEntry));
        print_screen();
        // Puts the buttons back once the page with the site text has been printed.
        draw_bar(kWindowButtonBar);
        return true;
      case 'A':
        run_analysis(window.left);
        return true;
      case 'H':
        if (window.picked == PickedLine::None) help();
        return true;
      case 'X':
        // While a line is picked up X does nothing; the line must first be dropped or released
        // with Esc.
        if (window.picked != PickedLine::None) return true;
        erase_lines();
        return false;
      case keys::kEsc:
        // Esc releases a held line without moving it, as the window is unchanged and nothing is
        // redrawn. It does not leave the screen.
        if (window.picked != PickedLine::None) {
          window.picked = PickedLine::None;
          set_pointer(platform::kPointerSquare);
        }
        return true;
      default:
        if (key >= '1' && key <= '9') {
          window.speed = key - '0';
          print_speed();
        }
        return true;
    }
  }

  // ---- the analysis ----

  void set_graph_window() {
    const platform::PixelRect& a = output::kEventPlotArea;
    (void)painter().set_viewport(a);
    (void)painter().set_window(platform::Window{kGraphLeft, kGraphBottom, kGraphRight, kGraphTop,
                                                platform::WindowAxis::YUp});
  }

  void draw_axes() {
    const int grid = colours().grid;
    // Eleven labels, from 100 on row 5 down to 0 on row 15. The zero line is solid and runs a
    // little shorter than the styled grid lines.
    for (int v = 100, row = 5; v >= 0; v -= 10, ++row) {
      screen.print(row, 6, percent_axis_label(v), grid);
      if (v == 0) {
        painter().line(Point{-31, 0}, Point{475, 0}, grid);
      } else {
        painter().line(Point{-32, static_cast<double>(v)}, Point{478, static_cast<double>(v)}, grid,
                       kGridStyle);
      }
    }
    for (int k = 1; k <= kHarmonicCount; ++k) {
      // Longer ticks mark harmonics 1, 5, 10 and so on up to 50.
      const double bottom = k == 1 || k % 5 == 0 ? -9 : -5;
      painter().line(Point{bar_x(k), -2}, Point{bar_x(k), bottom}, grid);
    }
    screen.print(16, 13, kHarmonicAxisNumbers, grid);
    const int labels = table_colour(kLabelColourEntry);
    screen.print(18, 6, "HARMONIC NUMBER:", labels);
    screen.print(19, 6, "TOTAL HARMONIC DISTORTION:", labels);
    screen.print(20, 6, "ODD CONTRIBUTION:", labels);
    screen.print(21, 6, "EVEN CONTRIBUTION:", labels);
    screen.print(kFrequencyRow, kLineColumn, kAxesLegend, colours().text);
    // Overwrites the RMS summary on this row, which is why leave_analysis prints the summary
    // again.
    screen.print(kSummaryRow, kLineColumn, analysis_frequency_line(window.frequency_tenths),
                 colours().text);
  }

  // A bar from 0 to `percent` (the graph's top clips it).
  void draw_harmonic_bar(int harmonic, double percent) {
    const double x = bar_x(harmonic);
    // A harmonic of 250 % is drawn up to 112; its true figure still goes into the printed results.
    const double top = std::clamp(percent, 0.0, kGraphTop);
    painter().filled_box(Point{x - 1, 0}, Point{x + 1, top}, table_colour(kBarColourEntry));
  }

  void print_running_results(const HarmonicAnalysis& a, int harmonic) {
    const int text = colours().text;
    screen.print(kResultsRow, kResultsColumn, harmonic_number_field(harmonic), text);
    screen.print(kResultsRow + 1, kResultsColumn, distortion_field(a.total_distortion()), text);
    screen.print(kResultsRow + 2, kResultsColumn, distortion_field(a.odd_distortion()), text);
    screen.print(kResultsRow + 3, kResultsColumn, distortion_field(a.even_distortion()), text);
  }

  void print_largest(const HarmonicAnalysis& a) {
    int row = kResultsRow;
    for (const LargestHarmonic& entry : a.largest()) {
      // Places fill from the front, so the first one without a harmonic ends the list.
      if (entry.harmonic == 0) break;
      screen.print(row++, kLargestColumn,
                   largest_harmonic_line(entry, a.value(entry.harmonic).phase_degrees),
                   colours().text);
    }
  }

  // Computes the harmonics one by one, drawing each bar and the running results; Esc stops
  // after the harmonic in progress.
  void compute_harmonics(HarmonicAnalysis& a) {
    platform::KeyReader& reader = screen.console().keys();
    while (!a.finished()) {
      const HarmonicValue& v = a.compute_next();
      const int h = a.computed();
      if (h == 1) {
        // Drawn as 100 because compute_next leaves the fundamental's own percent at 0.
        draw_harmonic_bar(1, 100);
        screen.print(output::kButtonBarRow, kInterruptColumn, kInterruptText,
                     table_colour(kLabelColourEntry));
      } else {
        draw_harmonic_bar(h, v.percent);
      }
      print_running_results(a, h);
      // The harmonics finished so far stay in the analysis, and the later views show just those.
      // Any other key read here is dropped.
      if (reader.read_key() == keys::kEsc) break;
    }
  }

  void run_analysis(double left_tick) {
    // The plot is cleared next, taking the lines with it.
    forget_lines();
    screen.clear_event_plot();
    screen.print(output::kButtonBarRow, kLineColumn, kAnalysisTitle, colours().text);
    // The axes and bars are drawn in graph units, so this window must be set before either.
    set_graph_window();
    draw_axes();
    const int n = points_per_cycle(window.frequency_tenths);
    // The point count follows from the frequency, for example 120 at 60 Hz. A record that ends
    // early is filled up by cycle_points.
    analysis.emplace(cycle_points(shown.samples, shown.record.waveform_scale, left_tick, n));
    compute_harmonics(*analysis);
    print_largest(*analysis);
    // Set only after the analysis exists, so show_text_view can rely on it: its key is handled in
    // the analysis views alone.
    view = HarmonicView::BarGraph;
    draw_bar(kAnalysisButtonBar);
  }

  void show_text_view() {
    const HarmonicAnalysis& a = *analysis;
    screen.clear_event_plot();
    view = HarmonicView::TextView;
    draw_bar(kTextViewButtonBar);
    const int text = colours().text;
    // Runs to computed(), not 50, so an interrupted analysis lists only the harmonics it has.
    for (int h = 1; h <= a.computed(); ++h) {
      screen.print(text_view_row(h), text_view_column(h),
                   text_view_entry(a, h, shown.record.channel_units), text);
    }
    screen.print(kFrequencyRow, kLineColumn, text_view_summary(a), text);
  }

  // "X" on the analysis: the waveform again, and the window screen (or, analysed at once,
  // the way back to the display).
  bool leave_analysis() {
    // Comes first because it brings back the waveform's logical window, which the lines drawn by
    // open_window_screen depend on.
    redraw_record();
    if (direct) {
      print_rms_summary();
      return false;
    }
    // The speed starts over, while the window's position and frequency stay as they were before
    // the analysis.
    window.speed = kHarmonicDefaultSpeed;
    open_window_screen();
    print_rms_summary();
    return true;
  }

  bool analysis_key(int key) {
    if (key == keys::kLeftClick) {
      platform::Mouse& m = mouse();
      if (!on_button_bar(m.event_y())) return true;
      key = current_bar().key_at(m.event_text_column());
      // A click on T does nothing when the text is already shown; the T key draws it again.
      if (key == 'T' && view == HarmonicView::TextView) return true;
    }
    switch (upper(key)) {
      case 'T':
        show_text_view();
        return true;
      case 'P': {
        std::string name = screen.location_name().substr(0, output::kLocationNameWidth);
        // Padded to the full width so that a short name also covers the button text beneath it.
        name.resize(output::kLocationNameWidth, ' ');
        screen.print(output::kButtonBarRow, kLocationNameColumn, "  " + name,
                     table_colour(kBarColourEntry));
        print_screen();
        draw_bar(current_bar());
        return true;
      }
      case 'X':
        return leave_analysis();
      default:
        return true;
    }
  }

  // ---- entry ----

  void start() {
    // Saved before anything can call help(), which overwrites the topic.
    saved_help_topic = context.help_topic;
    const int tenths = std::clamp(context.default_frequency_tenths, kLowestFrequencyTenths,
                                  kHighestFrequencyTenths);
    if (record_shorter_than_cycle(last_tick, tenths)) {
      direct = true;
      window.frequency_tenths = tenths;
      // Starts at tick 0, as the record is too short to place a window in.
      run_analysis(0);
      return;
    }
    window = opening_window(tenths, shown.cursor_left, last_tick);
    // Stored back because opening_window returns the frequency actually in use.
    context.default_frequency_tenths = window.frequency_tenths;
    open_window_screen();
  }

  bool handle(int key) {
    return view == HarmonicView::Window ? window_key(key) : analysis_key(key);
  }

  void finish() {
    context.help_topic = saved_help_topic;
    set_pointer(platform::kPointerArrow);
  }
};

HarmonicScreen::HarmonicScreen(EventDisplayContext& context, const ShownWaveform& shown)
    : state_(std::make_unique<State>(context, shown)) {}

// Defined here, where State is a complete type, as deleting it through the unique_ptr requires.
HarmonicScreen::~HarmonicScreen() = default;

void HarmonicScreen::start() { state_->start(); }

bool HarmonicScreen::handle_key(int key) {
  const bool stays = state_->handle(key);
  // finish has already run when this returns false, so the caller should send no more keys.
  if (!stays) state_->finish();
  return stays;
}

void HarmonicScreen::run_key_loop() {
  platform::Console& console = state_->screen.console();
  for (;;) {
    const int key = console.keys().wait_for_key(platform::kForever);
    // Checked before the key is used, so whatever ended the wait is not handled as a command.
    if (console.quit_requested()) {
      // The input has ended: leave at once.
      state_->erase_lines();
      state_->finish();
      return;
    }
    if (!handle_key(key)) return;
  }
}

HarmonicStatus HarmonicScreen::status() const {
  const State& s = *state_;
  return HarmonicStatus{s.view, s.window, s.left_pixel, s.right_pixel,
                        s.analysis ? s.analysis->computed() : 0};
}

const HarmonicAnalysis* HarmonicScreen::analysis() const {
  // The screen keeps ownership; a new analysis replaces the object this points to.
  return state_->analysis ? &*state_->analysis : nullptr;
}

void run_harmonic_screen(EventDisplayContext& context, const ShownWaveform& shown) {
  HarmonicScreen screen(context, shown);
  // Must run before the loop, as it chooses the view that decides where the first key goes.
  screen.start();
  screen.run_key_loop();
}

}  // namespace qvr::display
