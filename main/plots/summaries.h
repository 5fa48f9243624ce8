// The Summaries menu's trend plot sequence: open the plot cache, build (or reuse) the plot
// data of the item, check that the location has something to plot, run plot views until the
// user leaves (opening the event display in between when asked), and give the text screen
// back.
#pragma once

#include <functional>

#include "main/database/location_manager.h"
#include "main/database/location_paths.h"
#include "main/database/plot_cache.h"
#include "main/output/scale_setup_popup.h"
#include "main/plots/plot_loader.h"
#include "main/plots/trend_plot.h"
#include "main/ui/colours.h"
#include "main/ui/context.h"
#include "platform/console.h"

namespace qvr::plots {

inline constexpr std::string_view kNoFrequencyEvents =
    "No frequency events in this page to display!";
inline constexpr std::string_view kNoSensorEvents = "No Sensor Events Present!";

struct SummariesHooks {
  // Offers the location selection when no location is active (it may set one).
  std::function<void()> select_location;
  // Runs the event display from a trend plot at a start record (plot record index + 2).
  std::function<void(int start_record)> view_event;
  std::function<void()> print_screen;
  output::HelpViewer show_help;
  // Draws the start-up screen, the menu bar and the status line again.
  std::function<void()> redraw_main_screen;
  // Shows the text screen (the progress of a load); may be empty.
  std::function<void()> present;
};

// Everything the sequence works with; the references outlive the call.
struct SummariesContext {
  platform::Console& console;
  ui::Context& ui;
  const ui::ColourTable& colours;
  database::LocationPaths paths;
  database::ActiveLocation& active;
  database::PlotCache& cache;
  bool& plot_data_valid;
  PlotDataSummary& summary;        // the masks and frequency events of the last load
  output::PlotScaleValues& scale;  // the Scale Setup values of the run
  int& help_topic;
  SummariesHooks hooks;
};

// One Summaries choice from start to end.
void run_summaries_item(SummariesContext& context, PlotChoice choice);

}  // namespace qvr::plots
