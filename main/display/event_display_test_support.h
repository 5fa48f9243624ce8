// The ground an event display test stands on: a location "0001" converted from a simulator
// scenario and written below a temporary program directory, the active location over it, and
// the display's context on a headless test console.
#pragma once

#include <memory>
#include <string>

#include "main/display/event_display.h"
#include "main/output/graphics_test_support.h"
#include "testkit/scenarios/scenario_locations.h"
#include "testkit/temp_directory.h"

namespace qvr::display::testing {

struct DisplayBedOptions {
  int help_topic = 1;
  int frequency_tenths = 600;
  bool pad_name = true;  // the location name padded with blanks to its 42 characters
};

class DisplayTestBed {
 public:
  explicit DisplayTestBed(const std::string& scenario, DisplayBedOptions options = {})
      : location_(testkit::location_from_scenario(scenario)),
        paths_(dir_.path()),
        help_topic_(options.help_topic),
        frequency_(options.frequency_tenths) {
    testkit::write_location(paths_, "0001", location_);
    active_.name = "TEST SITE";
    if (options.pad_name) active_.name.resize(42, ' ');
    active_.site_id = "0001";
    active_.last_event_number = location_.event_count;
    context_ = std::make_unique<EventDisplayContext>(EventDisplayContext{
        *console_.console, colours_, paths_, active_, settings_, help_topic_, frequency_, {}});
  }

  EventDisplayContext& context() { return *context_; }
  EventDisplaySettings& settings() { return settings_; }
  platform::DisplayAdapter& screen() { return console_.display(); }
  platform::QueueInput& input() { return *console_.input; }
  platform::Console& console() { return *console_.console; }
  const database::ConvertedLocation& location() const { return location_; }
  // The colour a role of the graphics screens draws in, and a colour table entry.
  output::GraphicsColours roles() const { return output::GraphicsColours::from_table(colours_); }
  int entry(int e) const { return colours_[e]; }
  int help_topic() const { return help_topic_; }
  int frequency() const { return frequency_; }

 private:
  output::testing::TestConsole console_;
  testkit::TempDirectory dir_;
  database::ConvertedLocation location_;
  database::LocationPaths paths_;
  database::ActiveLocation active_;
  ui::ColourTable colours_ = ui::ColourTable::for_set(ui::ColourSet::Colour);
  EventDisplaySettings settings_;
  int help_topic_ = 1;
  int frequency_ = 600;
  std::unique_ptr<EventDisplayContext> context_;
};

}  // namespace qvr::display::testing
