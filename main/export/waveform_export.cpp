/*
 * Splits the decoded channels by whether a sample lies on the regular tick grid: grid samples fill
 * evenly spaced rows of the points record, the others become rows of an impulse record keyed by
 * tick. Both records leave the scaling to each channel's factor a. The table merges both kinds
 * into one list in tick order, with the channel's value() written out.
 */
#include "main/export/waveform_export.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "main/export/event_time.h"

namespace qvr::exports {

namespace {

// The analyzer's two version texts in the graph file's header (the transfer file's).
constexpr std::size_t kVersionOffset = 65;
constexpr std::size_t kVersionLength = 4;

// The version texts are appended together or not at all: the graph must hold bytes 65 to 72, four
// for each text.
std::string device_text(const ExportLocation& location) {
  std::string device = "Velmora 433";
  const ByteView graph(location.graph);
  if (graph.has(kVersionOffset, 2 * kVersionLength)) {
    const auto text = [&](std::size_t at) {
      return std::string(reinterpret_cast<const char*>(graph.data()) + at, kVersionLength);
    };
    device += " " + text(kVersionOffset) + "/" + text(kVersionOffset + kVersionLength);
  }
  return device;
}

AnalogChannel analog_channel(const ChannelSamples& c, double a) {
  AnalogChannel out;
  out.id = std::string(1, c.letter());
  out.phase = out.id;
  out.units = c.units();
  out.a = a;
  return out;
}

// Common start of both records, taken from the first channel. The line frequency is rounded to
// whole hertz, so 599 tenths gives 60. The trigger equals the first sample time here; the impulse
// record later moves its first sample time alone.
ComtradeRecord record_frame(const ExportLocation& location, const ChannelSamples& first,
                            ComtradeRevision revision) {
  ComtradeRecord r;
  r.station = trimmed(first.record.site_text);
  if (r.station.empty()) r.station = location.name();
  r.device = device_text(location);
  r.revision = revision;
  r.line_frequency_hz = static_cast<int>(std::lround(location.default_frequency_tenths / 10.0));
  r.first_sample_time = record_moment(first.record.date, first.record.time);
  r.trigger_time = r.first_sample_time;
  return r;
}

}  // namespace

// channels must not be empty, since front() supplies the station and the event's moment.
WaveformRecords waveform_records(const ExportLocation& location,
                                 const std::vector<ChannelSamples>& channels,
                                 ComtradeRevision revision) {
  WaveformRecords out{record_frame(location, channels.front(), revision), std::nullopt};
  ComtradeRecord& points = out.points;
  points.samples_per_second = kPointsPerSecond;

  std::int32_t last_grid_tick = 0;
  std::map<std::int32_t, std::vector<std::int32_t>> off_grid;  // tick -> values per channel
  for (const ChannelSamples& c : channels) {
    points.channels.push_back(analog_channel(c, static_cast<double>(c.record.waveform_scale)));
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (c.on_grid(i)) last_grid_tick = std::max(last_grid_tick, c.tick(i));
    }
  }
  // The row count follows the longest channel: a last grid tick of 1024 gives 1024 / 256 + 1 = 5
  // rows. With no grid sample at all there is still one row, of missing values.
  const std::size_t count = static_cast<std::size_t>(last_grid_tick / display::kTicksPerPoint) + 1;
  points.samples.resize(count);
  for (std::size_t n = 0; n < count; ++n) {
    // Each stamp is rounded from n itself, so rounding errors do not add up: row 1 is 139
    // microseconds and row 5 is 694, not 695.
    points.samples[n].timestamp =
        static_cast<std::uint32_t>(std::llround(static_cast<double>(n) * 1e6 / kPointsPerSecond));
    points.samples[n].values.assign(channels.size(), kMissingValue);
  }
  for (std::size_t k = 0; k < channels.size(); ++k) {
    const ChannelSamples& c = channels[k];
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (c.on_grid(i)) {
        points.samples[static_cast<std::size_t>(c.tick(i) / display::kTicksPerPoint)].values[k] =
            c.data.samples.values[i];
      } else {
        auto& row = off_grid[c.tick(i)];
        row.resize(channels.size(), kMissingValue);
        // Off-grid values are fast values times the multiplier: the record keeps the sample.
        row[k] = c.data.samples.values[i] / c.data.fast_multiplier;
      }
    }
  }
  if (off_grid.empty()) return out;

  ComtradeRecord impulses = record_frame(location, channels.front(), revision);
  impulses.samples_per_second = 0;
  impulses.time_multiplier = kTickTimeMultiplier;
  for (const ChannelSamples& c : channels) {
    // The multiplier divided out of the samples goes into a: a value of 80 with multiplier 8 is
    // stored as 10, and with scale 0.5 the factor is 4, so 4 x 10 = 0.5 x 80.
    impulses.channels.push_back(
        analog_channel(c, static_cast<double>(c.record.waveform_scale) * c.data.fast_multiplier));
  }
  // The record starts at its first sample: line 7 is that moment (to the microsecond) and the
  // time stamps count ticks from it; the trigger stays the event's moment.
  const std::int32_t first_tick = off_grid.begin()->first;
  impulses.first_sample_time =
      record_moment(channels.front().record.date, channels.front().record.time,
                    std::llround(static_cast<double>(first_tick) * 1e6 / kTicksPerSecond));
  for (auto& [tick, values] : off_grid) {
    values.resize(channels.size(), kMissingValue);
    // The map yields rows in tick order, so the difference is never negative: ticks 300 and 304
    // become stamps 0 and 4.
    impulses.samples.push_back({static_cast<std::uint32_t>(tick - first_tick), std::move(values)});
  }
  out.impulses = std::move(impulses);
  return out;
}

// Gathers the channels into a map by tick first, because a row needs every channel's cell before
// it is written. An unset cell gives an empty field, which keeps a missing sample apart from a
// value of 0.
Table sample_table(const std::vector<ChannelSamples>& channels) {
  std::vector<std::string> header{"tick", "time_s"};
  for (const ChannelSamples& c : channels) {
    header.push_back(std::string(1, c.letter()) + (c.units().empty() ? "" : "_" + c.units()));
  }
  header.push_back("impulse");
  Table table(std::move(header));

  struct Cell {
    double value = 0;
    bool impulse = false;
  };
  std::map<std::int32_t, std::vector<std::optional<Cell>>> rows;
  for (std::size_t k = 0; k < channels.size(); ++k) {
    const ChannelSamples& c = channels[k];
    for (std::size_t i = 0; i < c.size(); ++i) {
      auto& row = rows[c.tick(i)];
      row.resize(channels.size());
      row[k] = Cell{c.value(i), !c.on_grid(i)};
    }
  }
  for (auto& [tick, cells] : rows) {
    cells.resize(channels.size());
    std::vector<std::string> fields{std::to_string(tick),
                                    number_text(static_cast<double>(tick) / kTicksPerSecond)};
    std::string impulse;
    for (std::size_t k = 0; k < channels.size(); ++k) {
      fields.push_back(cells[k] ? number_text(cells[k]->value) : "");
      if (cells[k] && cells[k]->impulse) impulse += channels[k].letter();
    }
    fields.push_back(impulse);
    table.add_row(std::move(fields));
  }
  return table;
}

}  // namespace qvr::exports
