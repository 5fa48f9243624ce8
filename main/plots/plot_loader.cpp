/*
 * Fills the plot cache with one record per entry of an event index file. load_plot_data reads the
 * index header, returns early if the cache already holds this location and choice, and otherwise
 * decodes each entry, passes it through a PlotRecordBuilder and puts the result in the cache. The
 * builder carries state from record to record, so entries must be fed in file order. The cache
 * identity is dropped before the first put and written after the last.
 */
#include "main/plots/plot_loader.h"

#include <algorithm>
#include <cmath>

#include "common/analyzer/encodings.h"
#include "common/basic_text.h"
#include "main/database/file_store.h"

namespace qvr::plots {

namespace {

using database::IndexRecord;

constexpr float kLowestFrequency = 45.0f;
constexpr float kHighestFrequency = 65.0f;
constexpr int kHiToLo = 26;
constexpr int kLoToHi = 27;
// More than extreme_at reads, which ends at byte 14: a block cut short by the end of the graph
// file is refused as a whole.
constexpr std::size_t kExtremeBlockSize = 20;
constexpr int kLargestOrdinaryEventNumber = 9999;

float clamped_frequency(float hz) { return std::clamp(hz, kLowestFrequency, kHighestFrequency); }

// The values every RMS-like record starts from: RMS maximum, minimum and value, the limits
// and the impulse peaks with the units letter.
PlotRecord rms_like(const IndexRecord& r, int kind) {
  PlotRecord p;
  p.kind = kind;
  p.value_a = r.rms_maximum;
  p.value_b = r.rms_minimum;
  p.value_c = r.rms_value;
  p.high_limit = r.high_limit;
  p.low_limit = r.low_limit;
  // Units may be empty, and then there is no first character to take.
  p.set_impulses(r.impulse_peak_positive, r.impulse_peak_negative,
                 r.channel_units.empty() ? ' ' : r.channel_units[0]);
  return p;
}

// Gives the index into remembered_time_, 0 to 3, or -1 for a channel outside A to D, which must
// not be used as an index.
int channel_slot(int channel) { return channel >= 'A' && channel <= 'D' ? channel - 'A' : -1; }

}  // namespace

int plot_kind_of(PlotChoice choice) {
  switch (choice) {
    case PlotChoice::Frequency:
      return kFrequencyKind;
    case PlotChoice::Sensor:
      return kSensorKind;
    case PlotChoice::RmsImpulse:
      break;
  }
  // RmsImpulse leaves the switch and ends here.
  return kRmsKind;
}

std::optional<PlotRecordBuilder::Extreme> PlotRecordBuilder::extreme_at(
    std::int32_t data_offset) const {
  // Offsets count from 1, so 1 means the first byte of the graph file and anything lower means no
  // block.
  if (data_offset < 1) return std::nullopt;
  const auto at = static_cast<std::size_t>(data_offset - 1);
  if (!graph_.has(at, kExtremeBlockSize)) return std::nullopt;
  return Extreme{analyzer::compact_value(graph_.le16(at)),
                 analyzer::compact_value(graph_.le16(at + 4)), graph_.le32s(at + 10)};
}

// Picks kind and values by event type, then adds the fields common to all. The result also depends
// on earlier calls through crossing_ and remembered_time_, so one builder serves one pass over the
// index.
PlotRecord PlotRecordBuilder::build(const IndexRecord& r) {
  PlotRecord p;
  const int type = r.type;
  // This choice is tested first and takes every event type; only frequency events are clamped to
  // 45 to 65 Hz and counted.
  if (choice_ == PlotChoice::Frequency) {
    p.kind = type == database::kTypeFrequency ? kFrequencyKind : kRmsKind;
    if (type == database::kTypeFrequency) {
      p.value_a = clamped_frequency(r.value1);
      p.value_b = clamped_frequency(r.value2);
      ++frequency_events_;
    } else {
      p.value_a = r.value1;
      p.value_b = r.value2;
    }
    p.value_c = p.value_b;
    p.set_units_text(r.units_text);
  } else if (type == database::kTypeSensor) {
    p.kind = kSensorKind;
    p.value_a = r.value1;
    p.value_b = r.value2;
    p.value_c = p.value_b;
    p.set_units_text(r.units_text);
  } else if (type < database::kTypeRmsBase) {
    p = rms_like(r, type);
  } else if (type >= 17 && type <= 20) {
    p = rms_like(r, kRmsKind);
    // A block outside the graph file leaves the index record's values.
    if (const auto extreme = extreme_at(r.data_offset)) {
      p.value_c = static_cast<float>(extreme->y);
      // The last crossing event decides whether the block replaces the maximum and minimum. After
      // type 26, types 18 and 19 take the smaller of x and y for both; after type 27, types 17 and
      // 20 take the larger. With x = 5 and y = 3 that is 3 or 5. Without a matching crossing only
      // value_c changes.
      if (crossing_ == kHiToLo && (type == 18 || type == 19)) {
        p.value_a = p.value_b = static_cast<float>(std::min(extreme->x, extreme->y));
      } else if (crossing_ == kLoToHi && (type == 17 || type == 20)) {
        p.value_a = p.value_b = static_cast<float>(std::max(extreme->x, extreme->y));
      }
    }
  } else if (type == 16 || (type == 23 && r.event_number > kLargestOrdinaryEventNumber)) {
    p = rms_like(r, kRmsKind);
    const int slot = channel_slot(r.channel);
    const auto extreme = extreme_at(r.data_offset);
    // The extreme is used only if it is not later than the event itself and differs from the last
    // one used for the same channel, so consecutive events that refer to one extreme show it once.
    if (extreme && slot >= 0 && extreme->time <= r.time &&
        extreme->time != remembered_time_[static_cast<std::size_t>(slot)]) {
      remembered_time_[static_cast<std::size_t>(slot)] = extreme->time;
      // The extreme can only widen the range: with a maximum of 120, a minimum of 118 and x = 125,
      // value_a becomes 125, value_b stays 118 and value_c is 125.
      p.value_a = std::max(p.value_a, static_cast<float>(extreme->x));
      p.value_b = std::min(p.value_b, static_cast<float>(extreme->x));
      p.value_c = std::max(p.value_a, p.value_b);
    }
  } else if (type == 21 || type == 22 || type == 24 ||
             (type == 25 && r.event_number > kLargestOrdinaryEventNumber)) {
    p = rms_like(r, kRmsKind);
  } else {
    // HI_TO_LO and LO_TO_HI set the crossing state; they and the hidden records of ordinary
    // events keep their type as kind, which no plot draws.
    if (type == kHiToLo || type == kLoToHi) crossing_ = type;
    p = rms_like(r, type);
  }
  p.channel = r.channel;
  p.date = r.date;
  p.time = r.time;
  p.event_number = r.event_number;
  return p;
}

std::string loading_text(int percent) {
  return "Loading plot data : " + number_text(static_cast<long>(percent)).substr(1) + " %";
}

LoadResult load_plot_data(PlotChoice choice, PlotLoadIo& io) {
  LoadResult result;
  const int item = static_cast<int>(choice);
  const Result<std::vector<std::uint8_t>> index_bytes =
      database::read_whole_file(io.paths.index_file(io.active.site_id));
  // The first record is the header, so a file shorter than one record can not be decoded at all.
  if (!index_bytes.ok() || index_bytes->size() < database::kIndexRecordSize) {
    result.message = "The event index file of this location can not be read.";
    return result;
  }
  const ByteView index(*index_bytes);
  const database::IndexHeader header =
      database::IndexHeader::decode(index.span().first(database::kIndexRecordSize));
  // Set before the cache is looked at, so a reused result carries the masks too.
  result.summary.channel_mask = header.channel_mask;
  result.summary.sensor_mask = header.sensor_mask;

  // A match means the cached records can serve as they are; the counts then come from the identity
  // instead of a new pass.
  if (const auto identity = io.cache.check_identity(io.active.name, item)) {
    result.outcome = LoadOutcome::Reused;
    result.summary.frequency_events = identity->frequency_events;
    result.summary.record_count = identity->high_water_mark;
    return result;
  }

  // The header's count, at most 32000, less the header; never more than the file holds.
  const double counted = std::isfinite(header.record_count) ? std::floor(header.record_count) : 1.0;
  // The integer division drops an incomplete record at the end of the file.
  const int records_in_file = static_cast<int>(index.size() / database::kIndexRecordSize);
  // The count is clamped while still a double because converting an out-of-range value to int is
  // undefined. A header count of 0 would give -1, which the outer maximum turns into 0.
  const int count = std::max(0, std::min({static_cast<int>(std::clamp(counted, 0.0, 32000.0)),
                                          kMostIndexRecords, records_in_file}) -
                                    1);

  const Result<std::vector<std::uint8_t>> graph_bytes =
      database::read_whole_file(io.paths.graph_file(io.active.site_id));
  // An unreadable graph file does not stop the load: with an empty view extreme_at finds no block
  // and the index values stand. The vector is named so that it outlives the builder's view of it.
  const std::vector<std::uint8_t> no_graph;
  PlotRecordBuilder builder(choice, graph_bytes.ok() ? ByteView(*graph_bytes) : ByteView(no_graph));

  // Must come before the first put, since from then on the old identity no longer describes the
  // cache. An abandoned load returns without writing a new one.
  io.cache.forget_identity();
  // Holds for the load only; both ways out of the loop set the placement to Ahead.
  io.cache.set_placement(database::CachePlacement::Centred);
  int shown = -1;
  for (int i = 0; i < count; ++i) {
    // A single record would divide by zero and counts as 100. With 201 records, i = 50 gives 25.
    const int percent = count > 1 ? static_cast<int>(std::lround(i * 100.0 / (count - 1))) : 100;
    // Progress and the abandon request are handled only when the whole percentage changes, at most
    // 101 times however long the index is. Starting from -1 makes the first record report as well.
    if (percent != shown) {
      shown = percent;
      if (io.progress) io.progress(percent);
      if (io.abandon_requested && io.abandon_requested()) {
        io.cache.set_placement(database::CachePlacement::Ahead);
        result.outcome = LoadOutcome::Abandoned;
        return result;
      }
    }
    // The + 1 skips the header. As count is at least one below the records in the file, the last
    // record read still lies wholly inside it.
    const auto at = static_cast<std::size_t>(i + 1) * database::kIndexRecordSize;
    const IndexRecord record =
        IndexRecord::decode(index.span().subspan(at, database::kIndexRecordSize));
    // Cache positions start at 0 for the first event, one less than its place in the index file.
    io.cache.put(i, builder.build(record).encode());
  }
  io.cache.set_placement(database::CachePlacement::Ahead);
  result.summary.frequency_events = builder.frequency_events();
  result.summary.record_count = count;
  const Status written = io.cache.write_identity(io.active.name, item, builder.frequency_events());
  (void)written;  // without CACHE.ID the data are simply built again next time
  result.outcome = LoadOutcome::Loaded;
  return result;
}

}  // namespace qvr::plots
