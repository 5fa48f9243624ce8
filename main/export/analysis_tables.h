// The harmonic screen's results and the trend plots' records as tables.
#pragma once

#include <optional>

#include "main/display/harmonic_analysis.h"
#include "main/export/csv_table.h"
#include "main/export/export_location.h"
#include "main/plots/plot_loader.h"

namespace qvr::exports {

// The analysis "T.h.d." runs on a channel shown in the event display at zoom level 0: one cycle
// at the frequency (tenths of a hertz, held to 45.0 to 65.0 Hz) from the record's start, or
// for a record shorter than a cycle its whole start, every harmonic 1 to 50 computed.
struct ChannelAnalysis {
  int frequency_tenths = 600;  // the frequency analysed at (the cycle the window holds)
  display::HarmonicAnalysis analysis;
};
ChannelAnalysis analyse_channel(const ChannelSamples& channel, int frequency_tenths);

// Rows "1" to "50" (amplitude as the text view shows the fundamental: A(h) / 100 in the
// channel's units; per cent of the fundamental, 100 for it; phase in degrees), then "THD",
// "odd" and "even" with their per cent. Every row carries the frequency analysed at.
Table harmonic_table(const ChannelSamples& channel, const ChannelAnalysis& result);

// The plot records a Summaries item draws, built from every index record as the plot data
// load builds them: the records of the item's kind (every channel or sensor) and, for the
// RMS/Impulse and Sensor Plots, the power on and off records that break their lines. Each row
// names its record's type as the event list does. A value the record does not carry is an
// empty cell: the "from" (or "to") of an initial event, where the plot draws its 45 Hz clamp or
// -1; the RMS value of a limit event (types 17 to 20), whose value C is the previous value of
// its extreme block ("previous_value"); the impulse peaks of a record without samples.
Table trend_table(const ExportLocation& location, plots::PlotChoice choice);

}  // namespace qvr::exports
