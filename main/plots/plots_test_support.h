// Test set-up for the trend plots: a location from a simulator scenario below a temporary
// program directory, the plot cache over the resident driver's client file, and a headless
// console.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "launcher/resident_driver.h"
#include "main/database/location_manager.h"
#include "main/database/plot_cache.h"
#include "main/output/graphics_test_support.h"
#include "main/plots/driver_cache_file.h"
#include "platform/printer_port.h"
#include "testkit/scenarios/scenario_locations.h"
#include "testkit/temp_directory.h"

namespace qvr::plots::testing {

class PlotLocation {
 public:
  explicit PlotLocation(const std::string& scenario, const std::string& name = "NORTHFIELD PLANT")
      : PlotLocation(testkit::location_from_scenario(scenario), name) {}
  // A location made record by record.
  explicit PlotLocation(database::ConvertedLocation location,
                        const std::string& name = "NORTHFIELD PLANT")
      : location_(std::move(location)), paths_(dir_.path()) {
    testkit::write_location(paths_, "0001", location_);
    active_.name = name;
    active_.name.resize(42, ' ');
    active_.site_id = "0001";
    active_.last_event_number = location_.event_count;
  }

  const database::LocationPaths& paths() const { return paths_; }
  database::ActiveLocation& active() { return active_; }
  const database::ConvertedLocation& location() const { return location_; }
  database::PlotCache& cache() { return cache_; }
  const std::filesystem::path& directory() const { return dir_.path(); }

 private:
  testkit::TempDirectory dir_{"plot"};
  database::ConvertedLocation location_;
  database::LocationPaths paths_;
  database::ActiveLocation active_;
  platform::RecordingPrinterPort port_;
  launcher::ResidentDriver driver_{port_};
  DriverCacheFile file_{[this](launcher::Registers& r) { driver_.call(r); }};
  database::PlotCache cache_{file_, dir_.path()};
};

}  // namespace qvr::plots::testing
