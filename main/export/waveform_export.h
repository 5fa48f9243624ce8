// An event's waveform channels as the two records a waveform viewer reads (the ordinary points
// at 7200 per second, and the impulse samples with their own tick time stamps) and as a table
// of every decoded point.
#pragma once

#include <optional>

#include "main/export/comtrade_record.h"
#include "main/export/csv_table.h"
#include "main/export/export_location.h"

namespace qvr::exports {

inline constexpr int kPointsPerSecond = 7200;
inline constexpr double kTicksPerSecond = 1843200.0;
// Microseconds per tick (1 000 000 / 1 843 200) to 15 significant digits: the impulse record's
// time stamps are tick numbers, and this factor turns them into microseconds.
inline constexpr const char* kTickTimeMultiplier = "0.542534722222222";

struct WaveformRecords {
  // Every point of the 256-tick grid of every channel, from tick 0; a channel without a point
  // at a grid tick (its record is shorter, or a long run of impulse samples covered it) has a
  // missing value there.
  ComtradeRecord points;
  // The samples off the grid: the impulse (fast) samples and the point that repeats the last
  // of them, with a = waveform scale x the channel's fast multiplier, so that a x sample is the
  // value the display plots. Its first-sample time is the moment of the first of them (the
  // event's moment + its tick, to the microsecond) and its time stamps count ticks from that
  // sample; its trigger time is the event's moment. None when the event has none.
  std::optional<ComtradeRecord> impulses;
};

WaveformRecords waveform_records(const ExportLocation& location,
                                 const std::vector<ChannelSamples>& channels,
                                 ComtradeRevision revision);

// Every decoded sample of every channel: tick, time in seconds from the first point, one
// column per channel in its units (empty where the channel has no sample at that tick), and
// the letters of the channels whose sample there is an impulse sample.
Table sample_table(const std::vector<ChannelSamples>& channels);

}  // namespace qvr::exports
