/*
 * Runs one Summaries item from choosing a location to returning to the text screen. The plot data
 * are loaded or reused behind a progress box, checked for something to draw, and then shown in a
 * loop that leaves for the event viewer and comes back. The context carries the cache, the summary
 * and the validity flag between these steps. The cache must be open during loading and plotting,
 * and is closed while an event is viewed.
 */
#include "main/plots/summaries.h"

#include "main/output/graphics_screen.h"
#include "main/ui/alert.h"
#include "main/ui/window.h"
#include "platform/key_codes.h"

namespace qvr::plots {

namespace {

constexpr ui::Rect kProgressBox{11, 26, 13, 55};
constexpr double kPresentInterval = 0.05;  // seconds between screen updates of the progress

// Builds or reuses the plot data with the progress box; Esc abandons. False when the load
// ended without data (abandoned or unreadable).
bool load_with_progress(SummariesContext& c, PlotChoice choice) {
  ui::Window box(c.ui, kProgressBox);
  double last_present = -1;
  PlotLoadIo io{
      c.cache, c.paths, c.active,
      [&](int percent) {
        box.clear(2, 1, box.columns());
        box.centred_text(2, loading_text(percent));
        const double now = c.ui.now_seconds();
        // Presenting is limited to once in 0.05 seconds so that screen updates don't slow the
        // load. The first text and 100 % are shown regardless.
        if (c.hooks.present &&
            (last_present < 0 || now - last_present >= kPresentInterval || percent == 100)) {
          c.hooks.present();
          last_present = now;
        }
      },
      [&] {
        const auto event = c.ui.wait_event(0);
        return event && event->kind == platform::InputKind::Key &&
               event->key == platform::keys::kEsc;
      }};
  // Both callbacks refer to the box and to last_present, so these must live until the load
  // returns.
  const LoadResult result = load_plot_data(choice, io);
  box.close();
  if (result.outcome == LoadOutcome::Unreadable) {
    ui::alert(c.ui, result.message);
    return false;
  }
  if (result.outcome == LoadOutcome::Abandoned) return false;
  // Reached only for loaded or reused data, so a failed load leaves the earlier summary as it was.
  c.summary = result.summary;
  return true;
}

bool can_plot(SummariesContext& c, PlotChoice choice) {
  switch (choice) {
    case PlotChoice::RmsImpulse:
      return c.summary.channel_mask != 0;
    case PlotChoice::Frequency:
      if (c.summary.frequency_events > 0) return true;
      ui::alert(c.ui, kNoFrequencyEvents);
      return false;
    case PlotChoice::Sensor:
      if (c.summary.sensor_mask != 0) return true;
      ui::alert(c.ui, kNoSensorEvents);
      return false;
  }
  return false;
}

}  // namespace

void run_summaries_item(SummariesContext& c, PlotChoice choice) {
  if (!c.active.present() && c.hooks.select_location) c.hooks.select_location();
  // No location was chosen; the cache has not been opened yet, so nothing needs closing.
  if (!c.active.present()) return;

  c.cache.open();
  if (!c.plot_data_valid && load_with_progress(c, choice)) c.plot_data_valid = true;
  bool plotted = false;
  if (c.plot_data_valid && can_plot(c, choice)) {
    // The state lives outside the loop, so the plot is entered again with the same state after an
    // event has been viewed.
    TrendPlotState state;
    state.choice = choice;
    TrendPlotContext plot{
        c.console,
        c.colours,
        c.cache,
        c.summary.record_count,
        c.active.name,
        c.summary,
        c.scale,
        c.help_topic,
        TrendPlotHooks{c.hooks.print_screen, c.hooks.show_help, [&c] { c.cache.close(); },
                       [&c, choice] {
                         c.cache.open();
                         c.cache.check_identity(c.active.name, static_cast<int>(choice));
                       }}};
    plotted = plot.record_count > 0;
    while (plotted && run_trend_plot(plot, state) == kPlotViewEvent) {
      c.cache.close();
      if (c.hooks.view_event) c.hooks.view_event(state.view_record);
      c.cache.open();
      if (const auto identity = c.cache.check_identity(c.active.name, static_cast<int>(choice))) {
        // The count is taken again from the reopened cache; without a matching identity the
        // previous count stays.
        plot.record_count = identity->high_water_mark;
      }
    }
  }
  // The next item must go through the loader again, where the cache identity decides between reuse
  // and rebuilding.
  c.plot_data_valid = false;
  if (plotted) {
    output::GraphicsScreen screen(c.console, c.colours);
    screen.return_to_text_mode();
    if (c.hooks.redraw_main_screen) c.hooks.redraw_main_screen();
  }
  c.cache.close();
}

}  // namespace qvr::plots
