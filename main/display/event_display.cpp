#include "main/display/event_display.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "main/display/button_bar.h"
#include "main/display/cursors.h"
#include "main/display/event_description.h"
#include "main/display/event_loader.h"
#include "main/display/waveform_plot.h"
#include "main/output/graphics_screen.h"
#include "platform/key_codes.h"

namespace qvr::display {

namespace {

namespace keys = platform::keys;
using database::IndexRecord;

constexpr const char* kTitle = "Velmora 431A/432/433 Event Display";
constexpr int kHelpTopic = 4;
constexpr int kScaleRow = 23;
constexpr int kSummaryRow = 24;
constexpr int kLineStart = 4;
constexpr int kLineWidth = 74;  // columns 4 to 77
constexpr int kSiteTextColourEntry = 3;
constexpr int kLoadingColourEntry = 15;

// Channel kinds present among overlaid curves.
constexpr int kCurrentKind = 1;
constexpr int kVoltageKind = 2;

int upper(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

YRange widened(const YRange& range, const YRange& by) {
  return {std::min(range.bottom, by.bottom), std::max(range.top, by.top)};
}

bool is_channel_letter(int channel) { return channel >= 'A' && channel <= 'D'; }

int channel_bit(int channel) { return is_channel_letter(channel) ? 1 << (channel - 'A') : 0; }

// One channel record of the event on screen, with its samples.
struct ChannelCurve {
  int record_number = 0;
  IndexRecord record;
  WaveformSamples data;
  YRange range;          // the loaded y range
  bool current = false;  // a current channel
  bool shown = true;     // drawn (its bit is set in the curve channel mask, or a single channel)
  double factor = 1;     // horizontal factor against the first drawn channel
};

}  // namespace

struct EventDisplay::State {
  explicit State(EventDisplayContext& c)
      : context(c),
        screen(c.console, c.colours),
        cursors(screen, EventViewHooks{[this] { redraw(); }, [this] { print_scale_lines(true); }}) {
  }

  EventDisplayContext& context;
  output::GraphicsScreen screen;
  CursorsAndZoom cursors;
  DescriptionState description;

  LoaderPosition position;
  int record_count = 0;
  int last_event_number = 0;
  int graph_event_count = 0;
  int last_result = 0;
  bool from_plot = false;
  int saved_help_topic = 0;

  // The event on screen.
  IndexRecord record;                // the record found last (the current record)
  std::vector<ChannelCurve> curves;  // waveform channels; empty for other events
  std::size_t first_drawn = 0;       // index of the first drawn channel (the time base)
  bool overlaid = false;             // the event is shown with overlaid curves
  int kinds = 0;
  double ratio = 1;
  YRange base_range;  // y range of the view at level 0 (voltage units)
  double vertical_scale = 0;
  double horizontal_scale = 0;
  int channels_drawn = 0;

  platform::Painter& painter() { return screen.painter(); }
  const output::GraphicsColours& colours() const { return screen.colours(); }
  bool waveform_shown() const { return last_result == database::kTypeWaveform && !curves.empty(); }
  bool both_kinds() const { return kinds == (kCurrentKind | kVoltageKind); }

  output::PopupIo popup_io() {
    return output::PopupIo{screen, context.colours.set(), {}, context.hooks.print_screen};
  }

  DescriptionTarget description_target() {
    const DescriptionColours dc = DescriptionColours::from(colours());
    // The inside of the plot box, so that clearing the graph area keeps the box.
    const platform::PixelRect& box = output::kEventPlotArea;
    (void)painter().set_viewport({box.left + 1, box.top + 1, box.right - 1, box.bottom - 1});
    return DescriptionTarget{painter(), dc,
                             graph_file_reader(context.paths.graph_file(context.active.site_id)),
                             context.settings.shown_channels};
  }

  // ---- loading ----

  // The first channel record of the waveform event that `found` belongs to.
  FoundRecord first_channel_record(const IndexRecordSource& index, FoundRecord found) {
    if (found.result != database::kTypeWaveform) return found;
    for (int n = found.record_number - 1; n >= kFirstEventRecord; --n) {
      const auto r = index.record(n);
      if (!r || is_hidden_type(r->type)) continue;
      if (r->event_number != found.record.event_number || r->type != database::kTypeWaveform ||
          r->last_sample_index < 0) {
        break;
      }
      found = FoundRecord{r->type, n, *r};
    }
    return found;
  }

  // Overlaid curves step over whole events: forward from the last channel record of the
  // event shown, backward from its first one.
  LoaderPosition overlaid_start(const IndexRecordSource& index, int step) {
    LoaderPosition p = position;
    if (!waveform_shown() || step == 0) return p;
    const int event = position.current_event_number;
    for (int n = p.current_record + step; n >= kFirstEventRecord && n <= index.record_count();
         n += step) {
      const auto r = index.record(n);
      if (!r || is_hidden_type(r->type)) continue;
      if (r->event_number != event) break;
      p.current_record = n;
    }
    return p;
  }

  // Loads and draws an event. Nothing changes when no record is found (the result is
  // negative and the screen stays as it was).
  int load(int step) {
    const IndexFileSource index(context.paths.index_file(context.active.site_id));
    record_count = index.record_count();
    const bool overlay = context.settings.overlaid_curves;
    LoaderPosition trial = overlay ? overlaid_start(index, step) : position;
    trial.lowest_channel = 0;
    FoundRecord found = find_record(index, trial, step);
    if (found.result < 0) return found.result;
    if (overlay) {
      found = first_channel_record(index, found);
      trial.current_record = found.record_number;
      trial.current_event_number = found.record.event_number;
      trial.current_channel = found.record.channel;
      trial.lowest_channel = found.record.channel;
    }
    const std::vector<FoundRecord> records =
        overlay ? event_channel_records(index, found) : std::vector<FoundRecord>{found};

    // Reset for the new event.
    curves.clear();
    curves.shrink_to_fit();
    kinds = 0;
    ratio = 1;
    first_drawn = 0;
    overlaid = overlay && found.result == database::kTypeWaveform;
    cursors.reset();
    description.start_event();
    position = trial;

    DescriptionTarget target = description_target();
    const DescribeMode mode = overlay ? DescribeMode::Overlaid : DescribeMode::Single;
    for (const FoundRecord& r : records) {
      describe_event(r.record, mode, target, description);
      if (r.result != database::kTypeWaveform) continue;
      auto data = load_waveform_samples(context.paths.graph_file(context.active.site_id), r.record);
      if (!data) {
        curves.clear();
        last_result = kNoMemory;
        return kNoMemory;
      }
      ChannelCurve curve;
      curve.record_number = r.record_number;
      curve.record = r.record;
      curve.data = std::move(*data);
      curve.range = record_y_range(r.record);
      curve.current = is_current_units(r.record.channel_units);
      curve.shown =
          !overlaid || (context.settings.shown_channels & channel_bit(r.record.channel)) != 0;
      graph_event_count = curve.data.graph_event_count;
      curves.push_back(std::move(curve));
    }
    // The position ends on the last record read, as stepping through the channels leaves it.
    position.current_record = records.back().record_number;
    position.current_channel = records.back().record.channel;
    record = records.back().record;
    last_result = found.result;
    if (found.result == database::kTypeWaveform) prepare_waveform();
    return found.result;
  }

  // Ranges, ratio and time base of the waveform loaded, then the whole record drawn.
  void prepare_waveform() {
    YRange combined{0, 1};
    YRange current_range{0, 1};
    bool first_found = false;
    for (std::size_t i = 0; i < curves.size(); ++i) {
      ChannelCurve& c = curves[i];
      if (!c.shown) continue;
      if (!first_found) {
        first_drawn = i;
        first_found = true;
      }
      if (!overlaid) continue;
      if (c.current) {
        current_range = widened(current_range, c.range);
        if ((kinds & kVoltageKind) == 0) combined = current_range;
        kinds |= kCurrentKind;
      } else {
        combined = widened(combined, c.range);
        kinds |= kVoltageKind;
      }
    }
    const ChannelCurve& first = curves[first_drawn];
    if (!overlaid) {
      base_range = first.range;
      kinds = first.current ? kCurrentKind : kVoltageKind;
    } else {
      base_range = combined;
      if (both_kinds()) {
        const ScaledView s = scale_view({0, 1, combined.bottom, combined.top});
        const double largest_current = std::max(current_range.top, std::fabs(current_range.bottom));
        ratio = current_to_voltage_ratio(s.vertical, combined.top, largest_current);
      }
    }
    if (context.settings.fixed_limits) {
      base_range = {context.settings.low_limit, context.settings.high_limit};
      ratio = 1;
    }
    // A damaged record (values or scale that are no numbers) is shown on the range 0 to 1.
    if (!std::isfinite(base_range.bottom) || !std::isfinite(base_range.top)) base_range = {0, 1};
    if (!std::isfinite(ratio) || ratio <= 0) ratio = 1;
    const double first_last_tick = first.data.samples.last_tick();
    for (ChannelCurve& c : curves) {
      c.factor = first_last_tick > 0 ? c.data.samples.last_tick() / first_last_tick : 1.0;
    }
    curves[first_drawn].factor = 1;
    // With voltage and current overlaid the view is in volts; the readout gives amps too.
    const bool mixed = overlaid && both_kinds();
    cursors.set_units(
        mixed ? std::string_view("Volts") : std::string_view(first.record.channel_units),
        mixed ? ratio : 0);
    cursors.zoom().set(0, ZoomBox{0, base_range.bottom, first_last_tick, base_range.top});
    cursors.zoom().go_to(0);
    redraw();
  }

  // ---- drawing ----

  double window_y_factor(const ChannelCurve& c) const {
    return overlaid && c.current && both_kinds() ? ratio : 1.0;
  }

  void set_window(const View& view, double x_factor, double y_factor) {
    screen.set_event_window(x_factor * view.x_left, y_factor * view.y_bottom,
                            x_factor * view.x_right, y_factor * view.y_top);
  }

  // Grid, scale line and curves of the current zoom level. The grid may widen the level's
  // view to the minimum spans; the widened view is what the level keeps.
  void redraw() {
    if (!waveform_shown()) return;
    const ZoomBox box = cursors.zoom().current();
    const ScaledView scaled = scale_view({box.x_left, box.x_right, box.y_bottom, box.y_top});
    cursors.zoom().set_current(
        ZoomBox{scaled.view.x_left, scaled.view.y_bottom, scaled.view.x_right, scaled.view.y_top});
    vertical_scale = scaled.vertical;
    horizontal_scale = scaled.horizontal;

    screen.clear_event_plot();
    set_window(scaled.view, 1, 1);
    draw_grid(painter(), scaled.view, vertical_scale, horizontal_scale, colours().grid);
    print_scale_lines(false);
    // Over overlaid curves row 24 holds only the cursor readout in amps; a new view hides the
    // cursors, so their readout goes with them.
    if (overlaid) screen.blank(kSummaryRow, kLineStart, kLineWidth);

    channels_drawn = 0;
    for (const ChannelCurve& c : curves) {
      if (!c.shown) continue;
      set_window(scaled.view, c.factor, window_y_factor(c));
      const int colour = colours().channel_colour(static_cast<char>(c.record.channel));
      const LargestSample largest = plot_channel(painter(), c.data.samples, 0,
                                                 static_cast<int>(c.data.samples.values.size()) - 1,
                                                 c.record.waveform_scale, colour);
      if (overlaid) {
        draw_channel_marker(
            painter(), {largest.tick, largest.value * static_cast<double>(c.record.waveform_scale)},
            static_cast<char>(c.record.channel), c.current, colour);
      }
      ++channels_drawn;
    }
    draw_plot_box();
    set_window(scaled.view, 1, 1);
  }

  // The window puts the view's edges on the box's own pixels; the box is drawn again over
  // the curves, so that it stays whole and nothing of a curve is left on it for the next
  // picture.
  void draw_plot_box() {
    platform::PainterStateSaver saver(painter());
    painter().reset_window();
    painter().reset_viewport();
    const platform::PixelRect& a = output::kEventPlotArea;
    painter().box({a.left, a.top}, {a.right, a.bottom}, colours().frame);
  }

  double current_scale() const { return vertical_scale * ratio; }

  // Row 23: the scale line. Overlaid curves give one horizontal and one vertical text per
  // kind of channel drawn (every kind present when all_kinds, as after hiding the cursors).
  void print_scale_lines(bool all_kinds) {
    if (!waveform_shown()) return;
    const int text = colours().text;
    screen.blank(kScaleRow, kLineStart, kLineWidth);
    if (!overlaid) {
      screen.print(kScaleRow, kLineStart,
                   single_scale_line(horizontal_scale, vertical_scale, description.current_units),
                   text);
      return;
    }
    if (all_kinds && both_kinds()) screen.blank(kSummaryRow, kLineStart, kLineWidth);
    // Hiding the cursors reprints a text for each kind the curves were drawn with (the kinds
    // gathered from the channels in the mask), so that the line reads as it did before.
    bool voltage = all_kinds && (kinds & kVoltageKind) != 0;
    bool current = all_kinds && (kinds & kCurrentKind) != 0;
    for (const ChannelCurve& c : curves) {
      if (all_kinds || !c.shown) continue;
      (c.current ? current : voltage) = true;
    }
    if (!voltage && !current) return;
    screen.print(kScaleRow, kLineStart, overlaid_horizontal_text(horizontal_scale), text);
    if (voltage) {
      const std::string v = overlaid_vertical_text(vertical_scale, "Volts", false);
      screen.print(kScaleRow, kOverlaidVoltageEndColumn - static_cast<int>(v.size()) + 1, v, text);
    }
    if (current) {
      const bool unknown = cursors.zoom().level() > 0 && ratio != 1;
      const std::string a = overlaid_vertical_text(current_scale(), "Amps", unknown);
      screen.print(kScaleRow, kOverlaidCurrentEndColumn - static_cast<int>(a.size()) + 1, a, text);
    }
  }

  void show_sorry_message() {
    const int grid = colours().grid;
    screen.print(5, 6, "Sorry, but there aren't any", grid);
    screen.print(6, 6, "events either during or before", grid);
    screen.print(7, 6, "the date and hour you entered.", grid);
    screen.print(9, 6, "Press any key...", grid);
    context.console.speaker().beep();
    context.console.keys().wait_for_key(platform::kForever);
  }

  // ---- keys ----

  void step_and_load(int step) {
    const int result = load(step);
    if (result == kNoMemory) screen.restore_status_line();
  }

  void enter_event_number() {
    const std::optional<std::string> typed = ask_event_number(screen, last_event_number);
    draw_button_bar(screen);
    if (!typed) return;
    const int wanted = requested_event_number(*typed, last_event_number);
    if (wanted == position.current_event_number) return;
    position.current_event_number = std::min(wanted, last_event_number);
    if (load(0) < 0) position.current_event_number = record.event_number;
  }

  void setup() {
    const EventDisplaySettings copy = context.settings;
    output::PopupIo io = popup_io();
    const int answer = output::screen_setup_popup(io, record.type, context.settings);
    if (answer == output::kKeyViewEventSetup) {
      const bool even_or_rms = record.type % 2 == 0 || record.type > 16;
      if (even_or_rms && !cursors.shown()) {
        output::setup_summary_popup(io, description.current_setup_number,
                                    std::span<const std::uint8_t, 64>(description.setup_block));
      } else if (record.type == database::kTypeSensor) {
        output::sensor_setup_popup(io, record.setup_number,
                                   std::span<const std::uint8_t, 12>(description.sensor_entry));
      }
      draw_button_bar(screen);
      context.settings = copy;
    } else if (answer == keys::kEnter) {
      position.current_event_number = record.event_number;
      load(0);
    } else {
      context.settings = copy;
    }
  }

  void print() {
    draw_site_text_line(screen, description.current_site_text,
                        context.colours[kSiteTextColourEntry]);
    if (context.hooks.print_screen) context.hooks.print_screen();
    draw_button_bar(screen);
  }

  void harmonic() {
    if (!context.hooks.harmonic_screen || !waveform_shown() || overlaid || cursors.shown()) return;
    const int level = cursors.zoom().level();
    const ZoomBox remembered = cursors.zoom().current();
    cursors.set_left(remembered.x_left);
    if (level > 0) {
      cursors.zoom().go_to(0);
      redraw();
    }
    const ChannelCurve& c = curves[first_drawn];
    context.hooks.harmonic_screen(ShownWaveform{
        c.record, c.data.samples, c.range, remembered.x_left,
        colours().channel_colour(static_cast<char>(c.record.channel)), description.rms_summary_text,
        screen, description.current_site_text, [this] { redraw(); }});
    draw_button_bar(screen);
    if (level > 0) {
      cursors.zoom().go_to(level);
      redraw();
    } else {
      print_scale_lines(false);
    }
  }

  void help() {
    if (!waveform_shown() || !context.hooks.show_help) return;
    context.help_topic = kHelpTopic;
    output::PopupIo io = popup_io();
    output::graphics_help(io, kHelpTopic, context.hooks.show_help);
  }

  // False when the key leaves the display.
  bool handle(int key) {
    platform::Mouse& mouse = context.console.mouse();
    if (key == keys::kLeftClick) {
      const platform::PixelPoint click{mouse.event_x(), mouse.event_y()};
      if (cursors.handle_click(click, waveform_shown())) return true;
      if (!on_button_bar(click.y)) return true;
      key = button_bar_key(mouse.event_text_column());
      if (key == 0) return true;
    }
    if (waveform_shown() && cursors.handle_key(key)) return true;
    switch (upper(key)) {
      case 'F':
        if (position.current_record < record_count) step_and_load(+1);
        return true;
      case 'R':
        if (position.current_record > kFirstEventRecord) step_and_load(-1);
        return true;
      case 'E':
        enter_event_number();
        return true;
      case 'S':
        setup();
        return true;
      case 'P':
        print();
        return true;
      case 'T':
        harmonic();
        return true;
      case 'H':
        help();
        return true;
      case 'Z':
        if (waveform_shown() && !cursors.picked_up()) cursors.show_or_zoom_in();
        return true;
      case 'X':
        if (cursors.zoom().level() > 0) {
          cursors.exit_zoom();
          return true;
        }
        return false;
      case keys::kEsc:
        if (waveform_shown()) cursors.escape();
        return true;
      default:
        return true;
    }
  }
};

EventDisplay::EventDisplay(EventDisplayContext& context)
    : state_(std::make_unique<State>(context)) {}

EventDisplay::~EventDisplay() = default;

bool EventDisplay::start(const EventRequest& request) {
  State& s = *state_;
  EventDisplayContext& c = s.context;
  s.saved_help_topic = c.help_topic;
  s.from_plot = request.start_record > 0;
  s.graph_event_count = 0;
  s.screen.open_event_screen(kTitle, c.active.name);
  draw_button_bar(s.screen);
  s.screen.print(3, 4, "Loading..." + std::string(64, ' '), c.colours[kLoadingColourEntry]);

  {
    const IndexFacts facts = index_facts(c.paths.index_file(c.active.site_id));
    s.record_count = facts.record_count;
    s.last_event_number = facts.last_event_number;
  }
  int step = 0;
  if (s.from_plot) {
    s.position.current_record = request.start_record - 1;
    s.position.current_event_number = 0;
    step = +1;
  } else if (request.event_number == EventRequest::kSearchByDate) {
    s.position.current_event_number = LoaderPosition::kSearchByDate;
    s.position.search_day = request.search_day;
    s.position.search_hundredths = request.search_hundredths;
  } else {
    // 0 or less, or a number past the last event, asks for the last event.
    const bool past_last = s.last_event_number > 0 && request.event_number > s.last_event_number;
    s.position.current_event_number =
        request.event_number >= 1 && !past_last ? request.event_number : s.last_event_number;
  }
  const int result = s.load(step);
  s.last_result = result;
  if (result == kDateNotFound) s.show_sorry_message();
  return result >= 0;
}

bool EventDisplay::handle_key(int key) { return state_->handle(key); }

void EventDisplay::track_pointer() { state_->cursors.follow_pointer(); }

void EventDisplay::run_key_loop() {
  State& s = *state_;
  platform::Console& console = s.context.console;
  for (;;) {
    track_pointer();
    const int key = console.keys().read_key();
    if (console.quit_requested()) return;
    if (key == keys::kNone) {
      // Block until something arrives: a key, a press, or a pointer move for the rubber band.
      console.events().wait_for_event(platform::kForever);
      continue;
    }
    if (!s.handle(key)) return;
  }
}

void EventDisplay::leave() {
  State& s = *state_;
  s.painter().set_colour(s.colours().grid);
  s.context.help_topic = s.saved_help_topic;
  if (s.from_plot) {
    s.context.console.mouse().hide_pointer();
    s.painter().clear_screen(s.colours().background);
    return;
  }
  s.screen.return_to_text_mode();
  if (s.context.hooks.redraw_main_screen) s.context.hooks.redraw_main_screen();
}

void EventDisplay::redraw_view() { state_->redraw(); }

EventDisplayStatus EventDisplay::status() const {
  const State& s = *state_;
  EventDisplayStatus out;
  out.last_result = s.last_result;
  out.current_record = s.position.current_record;
  out.current_event_number = s.position.current_event_number;
  out.last_event_number = s.last_event_number;
  out.current_channel = s.position.current_channel;
  out.channels_drawn = s.channels_drawn;
  const ZoomBox& box = s.cursors.zoom().current();
  out.view = View{box.x_left, box.x_right, box.y_bottom, box.y_top};
  out.vertical_scale = s.vertical_scale;
  out.horizontal_scale = s.horizontal_scale;
  out.current_ratio = s.ratio;
  out.current_vertical_scale = s.current_scale();
  out.zoom_level = s.cursors.zoom().level();
  out.cursors_shown = s.cursors.shown();
  return out;
}

void run_event_display(EventDisplayContext& context, const EventRequest& request) {
  EventDisplay display(context);
  if (display.start(request)) display.run_key_loop();
  display.leave();
}

}  // namespace qvr::display
