// Building the plot data of a Summaries item: every event index record of the active
// location becomes a plot record in the plot cache, unless the cache already holds the data
// for this location and item.
//
// What a record becomes depends on the item. For the Frequency Plot a frequency event is a
// frequency record with its from and to values held to 45..65 Hz, every other event an RMS
// record with its values as they are. For the RMS/Impulse and Sensor Plots a sensor event is
// a sensor record; other types below 16 keep their type as kind with the RMS maximum,
// minimum and value and the impulse peaks; the RMS records take their values from the index
// record, or from the extreme block in the graph file (limit crossings after a HI_TO_LO or
// LO_TO_HI record, hidden records whose extreme lies before the event); HI_TO_LO and LO_TO_HI
// records only set the crossing state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/byte_order.h"
#include "main/database/index_file.h"
#include "main/database/location_manager.h"
#include "main/database/location_paths.h"
#include "main/database/plot_cache.h"
#include "main/plots/plot_record.h"

namespace qvr::plots {

// The Summaries items, numbered as in the menu and in CACHE.ID.
enum class PlotChoice : int { RmsImpulse = 1, Frequency = 2, Sensor = 3 };

// The plot kind a choice draws.
int plot_kind_of(PlotChoice choice);

// The loader reads at most this many index records (the header counts itself).
inline constexpr int kMostIndexRecords = 32000;

// Turns index records into plot records in index order; one builder per load, since the
// limit-crossing state and the remembered extreme times run from record to record.
class PlotRecordBuilder {
 public:
  // graph: the event graph file (its bytes stay alive while the builder is used).
  PlotRecordBuilder(PlotChoice choice, ByteView graph) : choice_(choice), graph_(graph) {}

  PlotRecord build(const database::IndexRecord& record);
  // Frequency events met so far (counted only for the Frequency Plot).
  int frequency_events() const { return frequency_events_; }

 private:
  struct Extreme {
    double x = 0;           // the compact number of the first word
    double y = 0;           // the compact number of the third word
    std::int32_t time = 0;  // the long word at offset 10
  };
  // The 20-byte extreme block at a record's data offset; nothing when it lies outside the file.
  std::optional<Extreme> extreme_at(std::int32_t data_offset) const;

  PlotChoice choice_;
  ByteView graph_;
  int crossing_ = 0;  // 0, or the type 26 / 27 seen last
  std::array<std::int32_t, 4> remembered_time_{};
  int frequency_events_ = 0;
};

// The masks and counts a load leaves for the plots and for the menu's checks.
struct PlotDataSummary {
  int channel_mask = 0;
  int sensor_mask = 0;
  int frequency_events = 0;
  int record_count = 0;  // plot records in the cache
  bool operator==(const PlotDataSummary&) const = default;
};

enum class LoadOutcome { Loaded, Reused, Abandoned, Unreadable };

struct LoadResult {
  LoadOutcome outcome = LoadOutcome::Unreadable;
  PlotDataSummary summary;
  std::string message;  // why the location could not be read
};

struct PlotLoadIo {
  database::PlotCache& cache;
  const database::LocationPaths& paths;
  const database::ActiveLocation& active;
  // The whole percentage of the records done, called when it changes (0 first).
  std::function<void(int percent)> progress = {};
  // Asked at each change of the percentage: true abandons the load (Esc).
  std::function<bool()> abandon_requested = {};
};

// Loads the plot data of a choice for the active location, or reuses the cache when its
// identity names them. A reused cache still reads the index header for the masks. While
// the records are written the cache places its window centred; the identity is removed
// before and written after, so a load that stops halfway is never taken for a whole one.
LoadResult load_plot_data(PlotChoice choice, PlotLoadIo& io);

// "Loading plot data : " + the percentage + " %".
std::string loading_text(int percent);

}  // namespace qvr::plots
