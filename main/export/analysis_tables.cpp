/*
 * Turns a channel's harmonic analysis and the index records behind a trend plot into rows of text
 * cells. On the harmonic side, analyse_channel() picks the stretch to analyse and computes the
 * harmonics, and harmonic_table() then writes them from that result. On the trend side,
 * trend_table() chooses its columns by plot, rebuilds each index record as a plot record, keeps
 * those the plot draws and adds their cells in column order.
 */
#include "main/export/analysis_tables.h"

#include <algorithm>
#include <cmath>

#include "main/display/harmonic_window.h"
#include "main/export/event_table.h"
#include "main/export/event_time.h"
#include "main/plots/plot_record.h"

namespace qvr::exports {

namespace {

constexpr std::size_t kExtremeBlockSize = 20;

// Types 17 to 20 (the limit crossings and returns) draw the extreme block's previous value as
// value C when the block lies in the graph file.
bool carries_previous_value(const database::IndexRecord& r, ByteView graph) {
  // The offset counts from 1: 101 asks for the 20 bytes from position 100. It is tested before the
  // subtraction, as 0 would turn into a huge unsigned position.
  return r.type >= 17 && r.type <= 20 && r.data_offset >= 1 &&
         graph.has(static_cast<std::size_t>(r.data_offset - 1), kExtremeBlockSize);
}

// A "from" or "to" value of a frequency or sensor record; -1 means none (an initial event).
std::string optional_value(float index_value, float drawn) {
  // The raw index value decides, not the drawn one, because the plot may draw something else for a
  // missing value, such as its 45 Hz clamp.
  return index_value == -1.0f ? "" : number_text(drawn);
}

}  // namespace

ChannelAnalysis analyse_channel(const ChannelSamples& channel, int frequency_tenths) {
  const int tenths = std::clamp(frequency_tenths, display::kLowestFrequencyTenths,
                                display::kHighestFrequencyTenths);
  const double last_tick = channel.data.samples.last_tick();
  double left = 0;
  int analysed = tenths;
  // A record shorter than a cycle keeps the start at 0 and the clamped frequency. Otherwise the
  // window gives both, so the frequency reported may differ from the one asked for.
  if (!display::record_shorter_than_cycle(last_tick, tenths)) {
    const display::HarmonicWindow window = display::opening_window(tenths, 0, last_tick);
    left = window.left;
    analysed = window.frequency_tenths;
  }
  ChannelAnalysis out{analysed, display::HarmonicAnalysis(display::cycle_points(
                                    channel.data.samples, channel.record.waveform_scale, left,
                                    display::points_per_cycle(analysed)))};
  // harmonic_table() loops only up to computed(), so this has to run before the result is handed
  // on.
  out.analysis.compute_all();
  return out;
}

Table harmonic_table(const ChannelSamples& channel, const ChannelAnalysis& result) {
  const std::string units = channel.units();
  Table table({"harmonic", units.empty() ? "amplitude" : "amplitude_" + units, "percent",
               "phase_deg", "frequency_hz"});
  const display::HarmonicAnalysis& a = result.analysis;
  const std::string hz = number_text(result.frequency_tenths / 10.0);
  for (int h = 1; h <= a.computed(); ++h) {
    const display::HarmonicValue& v = a.value(h);
    // The division by 100 turns a stored 12000 into 120 units. The fundamental's per cent is
    // written outright, as it is the base of the others.
    table.add_row({std::to_string(h), number_text(v.amplitude / 100.0),
                   h == 1 ? "100" : number_text(v.percent), std::to_string(v.phase_degrees), hz});
  }
  table.add_row({"THD", "", number_text(a.total_distortion()), "", hz});
  table.add_row({"odd", "", number_text(a.odd_distortion()), "", hz});
  table.add_row({"even", "", number_text(a.even_distortion()), "", hz});
  return table;
}

Table trend_table(const ExportLocation& location, plots::PlotChoice choice) {
  const bool rms = choice == plots::PlotChoice::RmsImpulse;
  const bool frequency = choice == plots::PlotChoice::Frequency;
  std::vector<std::string> header{"event", "time", "kind"};
  if (rms) {
    for (const char* h : {"channel", "units", "rms_max", "rms_min", "rms_value", "previous_value",
                          "high_limit", "low_limit", "impulse_peak_pos", "impulse_peak_neg"}) {
      header.push_back(h);
    }
  } else if (frequency) {
    header.insert(header.end(), {"from_hz", "to_hz"});
  } else {
    header.insert(header.end(), {"sensor", "units", "from", "to"});
  }
  Table table(std::move(header));

  const int kind = plots::plot_kind_of(choice);
  // As the plot data load: every record up to the header's count, at most 32000.
  const double counted = std::floor(location.header.record_count);
  // The smallest of the three counts, compared as doubles so that a huge count in the header is
  // cut down before the conversion to int.
  const int records = static_cast<int>(std::min<double>(
      {counted, static_cast<double>(location.index.record_count()), plots::kMostIndexRecords}));
  plots::PlotRecordBuilder builder(choice, ByteView(location.graph));
  for (int n = display::kFirstEventRecord; n <= records; ++n) {
    const auto index_record = location.index.record(n);
    if (!index_record) continue;
    const plots::PlotRecord p = builder.build(*index_record);
    const bool power = p.kind == plots::kPowerOnKind || p.kind == plots::kPowerOffKind;
    // Power records pass for the RMS and sensor plots but not for the frequency plot; other
    // records must match the plot's kind.
    if (p.kind != kind && !(power && !frequency)) continue;
    const database::IndexRecord& r = *index_record;
    std::vector<std::string> row{std::to_string(p.event_number), iso_moment(p.date, p.time),
                                 event_type_name(r)};
    // A power record adds only the three leading cells, whatever the plot.
    if (power) {
      table.add_row(std::move(row));
      continue;
    }
    if (rms) {
      const char letter = p.units_letter();
      // Value C fills one of two columns: a limit event with its block writes it as previous_value
      // and leaves rms_value blank, every other record does the reverse.
      const bool previous = carries_previous_value(r, ByteView(location.graph));
      const bool waveform = r.type == database::kTypeWaveform;
      row.insert(
          row.end(),
          {std::string(1, static_cast<char>(p.channel)),
           letter == 'V' || letter == 'A' ? std::string(1, letter) : "", number_text(p.value_a),
           number_text(p.value_b), previous ? "" : number_text(p.value_c),
           previous ? number_text(p.value_c) : "", number_text(p.high_limit),
           number_text(p.low_limit), waveform ? number_text(p.impulse_positive()) : "",
           waveform ? number_text(p.impulse_negative()) : ""});
    } else if (frequency) {
      row.insert(row.end(),
                 {optional_value(r.value1, p.value_a), optional_value(r.value2, p.value_b)});
    } else {
      row.insert(row.end(), {std::string(1, static_cast<char>(p.channel)), trimmed(p.units_text()),
                             optional_value(r.value1, p.value_a), number_text(p.value_b)});
    }
    table.add_row(std::move(row));
  }
  return table;
}

}  // namespace qvr::exports
