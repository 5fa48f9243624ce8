/*
 * Draws an event's screens without a visible display by driving the interactive views with key
 * presses and capturing the console as pixels. The request is checked against the stored records
 * before a console is created. The waveform frame is taken straight from the event display, while
 * harmonic and text frames are taken inside a hook that runs when the display opens its harmonic
 * screen. A separate helper enlarges finished frames.
 */
#include "main/export/screen_render.h"

#include <memory>

#include "main/database/location_manager.h"
#include "main/display/event_display.h"
#include "main/display/harmonic_screen.h"
#include "main/export/headless_console.h"
#include "platform/console.h"
#include "platform/frame_render.h"

namespace qvr::exports {

namespace {

// F steps to the next channel record of the event; the wanted one lies at most three away.
constexpr int kMostChannelSteps = 3;

}  // namespace

Result<std::vector<std::uint32_t>> render_screen(const ExportLocation& location,
                                                 const RenderRequest& request) {
  auto records = event_records(location, request.event_number);
  if (!records) return make_error(records.error());
  const bool waveform = records->front().result == database::kTypeWaveform;
  if (request.screen != RenderedScreen::Waveform && !waveform) {
    return make_error("event " + std::to_string(request.event_number) + " has no waveform samples");
  }
  // Checked for every kind of screen, because the display would draw samples missing from the
  // graph file as zeros, like a measured flat line.
  if (Status inside = check_waveform_samples(location, request.event_number); !inside) {
    return make_error(inside.error());
  }
  if (request.channel) {
    bool present = false;
    for (const display::FoundRecord& r : *records) present |= r.record.channel == *request.channel;
    if (!present) {
      return make_error("event " + std::to_string(request.event_number) + " has no channel " +
                        std::string(1, *request.channel));
    }
  }

  const std::unique_ptr<platform::Console> screen_console = headless_console();
  platform::Console& console = *screen_console;
  const ui::ColourTable colours = ui::ColourTable::for_set(ui::ColourSet::Colour);
  display::EventDisplaySettings settings;
  int help_topic = 1;
  int frequency_tenths = location.default_frequency_tenths;
  display::EventDisplayContext context{
      console,  colours,    location.paths,   database::ActiveLocation::of(location.entry),
      settings, help_topic, frequency_tenths, {}};
  std::vector<std::uint32_t> frame;
  // Set before the event display is built from the context. The hook stores its picture in the
  // local frame, so it must not outlive this call.
  context.hooks.harmonic_screen = [&](const display::ShownWaveform& shown) {
    display::HarmonicScreen harmonic(context, shown);
    harmonic.start();
    const bool window = harmonic.status().view == display::HarmonicView::Window;
    // The key A is sent only if the screen opened in the Window view and something other than
    // Harmonics was asked for; T then follows for the text screen.
    if (request.screen != RenderedScreen::Harmonics && window) harmonic.handle_key('A');
    if (request.screen == RenderedScreen::Text) harmonic.handle_key('T');
    frame = platform::render_frame(console.display());
  };

  display::EventDisplay shown(context);
  if (!shown.start(display::EventRequest::by_number(request.event_number))) {
    return make_error("event " + std::to_string(request.event_number) + " cannot be shown");
  }
  if (request.channel) {
    for (int step = 0;
         step < kMostChannelSteps && shown.status().current_channel != *request.channel; ++step) {
      shown.handle_key('F');
    }
    // The event number is compared as well, so that a step into another event with the same
    // channel letter is refused.
    if (shown.status().current_channel != *request.channel ||
        shown.status().current_event_number != request.event_number) {
      return make_error("channel " + std::string(1, *request.channel) + " of event " +
                        std::to_string(request.event_number) + " cannot be shown");
    }
  }
  if (request.screen == RenderedScreen::Waveform) return platform::render_frame(console.display());
  // T makes the display call the hook above. If the frame is still empty afterwards, the hook
  // never drew anything.
  shown.handle_key('T');
  if (frame.empty()) {
    return make_error("the harmonic analysis of event " + std::to_string(request.event_number) +
                      " cannot be shown");
  }
  return frame;
}

// Repeats each pixel as a block of scale by scale, without smoothing. With width 2 and scale 3,
// output column 4 of row 2 is taken from source column 1 of row 0. The input must hold width times
// height pixels.
std::vector<std::uint32_t> scaled_up(const std::vector<std::uint32_t>& rgb, int width, int height,
                                     int scale) {
  const auto w = static_cast<std::size_t>(width);
  const auto s = static_cast<std::size_t>(scale);
  std::vector<std::uint32_t> out(rgb.size() * s * s);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height) * s; ++y) {
    for (std::size_t x = 0; x < w * s; ++x) out[y * w * s + x] = rgb[(y / s) * w + x / s];
  }
  return out;
}

}  // namespace qvr::exports
