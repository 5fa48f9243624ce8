// An event's screens drawn headless by the event display and the harmonic screen themselves,
// on a console of their own: the picture 433main shows when it opens the screen (before its
// status line clock is first written).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/result.h"
#include "main/export/export_location.h"

namespace qvr::exports {

enum class RenderedScreen {
  Waveform,   // the event display at the event (a description for an event without curves)
  Harmonics,  // "T.h.d.": the analysis window screen
  Bars,       // "Analysis": the bar graph
  Text,       // "Text": every harmonic listed
};

struct RenderRequest {
  int event_number = 0;
  RenderedScreen screen = RenderedScreen::Waveform;
  // The channel record to show ('A' to 'D'); none: the first one, as the display opens.
  std::optional<char> channel;
};

// The screen as 640 x 350 pixels (0x00RRGGBB, row after row). Fails when the event is not in
// the location, its samples lie outside the graph file (check_waveform_samples), the channel
// is not one of its records, or a harmonic screen is asked of an event without waveform
// samples.
Result<std::vector<std::uint32_t>> render_screen(const ExportLocation& location,
                                                 const RenderRequest& request);

// Each pixel as a square of scale x scale pixels.
std::vector<std::uint32_t> scaled_up(const std::vector<std::uint32_t>& rgb, int width, int height,
                                     int scale);

}  // namespace qvr::exports
