/*
 * Turns key codes and button bar clicks into the actions of a trend plot. A click on a button is
 * first translated into its letter and then takes the same path as a typed key. The cursors get
 * each key before the letter switch does, and what they decline is handled here. Actions work on
 * the shared view state and call the redraw callback when the picture has to change; the return
 * value tells the caller whether the view goes on, ends, or gives way to the event display.
 */
#include "main/plots/trend_keys.h"

#include <string>

#include "main/output/graphics_screen.h"
#include "main/output/popups.h"
#include "main/output/scale_setup_popup.h"
#include "platform/key_codes.h"

namespace qvr::plots {

namespace {

namespace keys = platform::keys;

constexpr int kButtonColumn = 4;
constexpr int kMessageColumn = 23;
// Events numbered 9999 or lower can be opened; matching records with higher numbers are passed
// over in the search.
constexpr int kFirstDisplayableLimit = 10000;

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
// Both ends belong to the button. The columns between buttons, such as 21 and 37, belong to none
// and give key 0.
constexpr ButtonSpan kButtonSpans[] = {{5, 20, 'V'},  {22, 36, 'N'}, {38, 45, 'S'}, {47, 54, 'P'},
                                       {56, 62, 'Z'}, {64, 69, 'X'}, {71, 76, 'H'}};

// Changes only the letters a to z, so Esc and other key codes reach the switch unchanged.
int upper(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

}  // namespace

int trend_button_key(int column) {
  for (const ButtonSpan& b : kButtonSpans) {
    if (column >= b.first && column <= b.last) return b.key;
  }
  return 0;
}

void draw_trend_button_bar(TrendView& view) {
  view.screen.blank(output::kButtonBarRow, 1, 80);
  view.screen.print(output::kButtonBarRow, kButtonColumn, kTrendButtonBar, view.colours().text);
  for (const HotLetter& h : kHotLetters) {
    view.screen.print(output::kButtonBarRow, h.column, std::string(1, h.letter),
                      view.colours().highlight);
  }
}

int TrendKeys::view_first_event() {
  // The search covers the interval between the cursors when they are shown, otherwise the whole
  // window, both ends included.
  const double a = view_.state.cursors_shown ? std::min(view_.state.left_x, view_.state.right_x)
                                             : view_.window().x_left;
  const double b = view_.state.cursors_shown ? std::max(view_.state.left_x, view_.state.right_x)
                                             : view_.window().x_right;
  for (int i = 0; i < view_.context.record_count; ++i) {
    const PlotRecord r = view_.record(i);
    const double x = view_.x_of_record(r);
    // Stopping here relies on the records being in time order.
    if (x > b) break;
    if (x >= a && view_.matches(r) && r.event_number < kFirstDisplayableLimit) {
      // The event display counts from index + 2, so the record at index 0 is passed on as 2.
      view_.state.view_record = i + 2;
      view_.context.console.mouse().hide_pointer();
      view_.painter().clear_screen(view_.colours().background);
      return kPlotViewEvent;
    }
  }
  view_.screen.print(output::kStatusRow, kMessageColumn,
                     view_.state.cursors_shown ? kNoEventsBetweenCursors : kNoEventsInWindow,
                     view_.colours().status);
  view_.context.console.speaker().beep();
  view_.context.console.delay(2.0);
  view_.screen.restore_status_line();
  return 1;
}

void TrendKeys::next() {
  const int channel = view_.next_channel();
  // When there is no other channel to go to, the cursors, the band and the picture stay untouched.
  if (channel == view_.state.channel) return;
  view_.state.channel = channel;
  view_.band.abandon();
  view_.state.cursors_shown = false;
  draw_plot_();
}

void TrendKeys::setup() {
  // The popup edits the scale in place, so Esc is undone from this copy. The comparison then finds
  // no difference and the plot is not redrawn.
  const output::PlotScaleValues copy = view_.context.scale;
  output::PopupIo io{
      view_.screen, view_.context.colours.set(), {}, view_.context.hooks.print_screen};
  const int answer = output::scale_setup_popup(io, view_.context.scale);
  if (answer == keys::kEsc) view_.context.scale = copy;
  if (!(view_.context.scale == copy)) draw_plot_();
}

void TrendKeys::print() {
  // The location name stands in for the button bar while the screen is printed; the trailing
  // spaces cover bar text to its right. The bar is drawn again even when no print hook is set.
  view_.screen.print(output::kButtonBarRow, kButtonColumn,
                     view_.context.location_name + std::string(32, ' '), view_.colours().text);
  if (view_.context.hooks.print_screen) view_.context.hooks.print_screen();
  draw_trend_button_bar(view_);
}

void TrendKeys::help() {
  // Returning before anything is changed keeps the cache open and the help topic as it was when
  // there is no viewer.
  if (!view_.context.hooks.show_help) return;
  const int saved = view_.context.help_topic;
  view_.context.help_topic = kTrendPlotHelpTopic;
  if (view_.context.hooks.close_cache) view_.context.hooks.close_cache();
  output::PopupIo io{
      view_.screen, view_.context.colours.set(), {}, view_.context.hooks.print_screen};
  output::graphics_help(io, kTrendPlotHelpTopic, view_.context.hooks.show_help);
  if (view_.context.hooks.reopen_cache) view_.context.hooks.reopen_cache();
  view_.context.help_topic = saved;
}

void TrendKeys::zoom_key() {
  // The first Z shows the cursors and the second zooms to them. At the deepest level the second
  // does nothing.
  if (!view_.state.cursors_shown) {
    cursors_.show_cursors();
  } else if (view_.state.zoom.level() < display::ZoomStack::kDeepestLevel) {
    cursors_.zoom_in();
  }
}

// Each press undoes one thing: an unfinished band first, then the cursors, then one zoom level.
// Esc never ends the view.
void TrendKeys::escape() {
  if (view_.band.active()) {
    view_.band.cancel();
    return;
  }
  if (view_.state.cursors_shown) {
    cursors_.hide_cursors();
    return;
  }
  if (view_.state.zoom.zoom_out()) draw_plot_();
}

int TrendKeys::handle(int key) {
  if (key == keys::kLeftClick) {
    platform::Mouse& mouse = view_.context.console.mouse();
    const platform::PixelPoint at{mouse.event_x(), mouse.event_y()};
    if (trend_box().contains(at.x, at.y)) {
      cursors_.click_in_plot(at);
      return 1;
    }
    // Clicks outside both the plot box and the button row are ignored, as are those between two
    // buttons.
    if (mouse.event_text_row() != output::kButtonBarRow) return 1;
    key = trend_button_key(mouse.event_text_column());
    if (key == 0) return 1;
    // A button click gives up an unfinished band; most typed keys leave it active.
    if (view_.band.active()) view_.band.cancel();
  }
  // While the cursors are shown, arrows, Space and the digits 1 to 9 end here.
  if (cursors_.cursor_key(key)) return 1;
  switch (upper(key)) {
    case 'V':
      return view_first_event();
    case 'N':
      if (view_.state.choice != PlotChoice::Frequency) next();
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
      // From any zoomed level X returns straight to level 0, and only there does it leave the
      // plot. From level 2 it therefore takes two presses to leave.
      if (view_.state.zoom.level() > 0) {
        if (view_.band.active()) view_.band.cancel();
        view_.state.cursors_shown = false;
        view_.state.zoom.go_to(0);
        draw_plot_();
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

}  // namespace qvr::plots
