// A location's event index file and event graph file, as the event display and the trend plots
// read them: the input is a 16-bit little-endian length, that many bytes of index file, and the
// rest as the graph file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "main/database/index_file.h"
#include "main/display/description_texts.h"
#include "main/display/event_description.h"
#include "main/display/event_loader.h"
#include "main/display/harmonic_analysis.h"
#include "main/plots/plot_loader.h"
#include "platform/display_adapter.h"
#include "platform/painter.h"

namespace {

using namespace qvr;

// Reads count bytes at a 1-based position of the graph image, as the file reader does.
display::GraphFileReader image_reader(const std::vector<std::uint8_t>& graph) {
  return [&graph](std::int32_t position,
                  std::size_t count) -> std::optional<std::vector<std::uint8_t>> {
    if (position < 1) return std::nullopt;
    const auto start = static_cast<std::size_t>(position - 1);
    if (start > graph.size() || count > graph.size() - start) return std::nullopt;
    return std::vector<std::uint8_t>(graph.begin() + static_cast<std::ptrdiff_t>(start),
                                     graph.begin() + static_cast<std::ptrdiff_t>(start + count));
  };
}

// Drawing a description (mostly glyphs) and decoding a waveform cost far more than the parsing
// around them, so a run draws the first record only, in the mode the input's first byte picks,
// into a low strip of the screen (what lies below it is clipped), and decodes the samples of
// the first eight records.
void look_at_record(const database::IndexRecord& record, const std::vector<std::uint8_t>& graph,
                    int step, display::DescribeMode mode, display::DescriptionTarget& target,
                    display::DescriptionState& state) {
  if (step == 0) {
    state.start_event();
    display::describe_event(record, mode, target, state);
  }
  (void)display::rms_summary_text(record);
  (void)display::record_y_range(record);
  (void)display::limit_arrow(record);
  const std::optional<std::vector<std::uint8_t>> extreme =
      image_reader(graph)(record.data_offset, display::kExtremeBlockSize);
  std::optional<display::ExtremeBlock> block;
  if (extreme) block = display::decode_extreme_block(ByteView(*extreme));
  (void)display::description_lines(record, block);
  if (step >= 8) return;
  if (const std::optional<display::WaveformSamples> samples =
          display::load_waveform_samples(ByteView(graph), record)) {
    (void)display::cycle_points(samples->samples, record.waveform_scale, 0, 120);
    (void)display::cycle_points(samples->samples, record.waveform_scale,
                                samples->samples.last_tick(), 144);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t index_bytes = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
  const std::vector<std::uint8_t> index(data + 2, data + 2 + index_bytes);
  const std::vector<std::uint8_t> graph(data + 2 + index_bytes, data + size);

  (void)database::decode_index_file(ByteView(index));
  const display::IndexImageSource source(index);
  (void)display::last_event_number(source);

  platform::DisplayAdapter adapter;
  platform::Painter painter(adapter);
  (void)painter.set_viewport(platform::PixelRect{8, 42, 631, 70});
  display::DescriptionTarget target{painter, {}, image_reader(graph), 0x0F};
  display::DescriptionState state;
  plots::PlotRecordBuilder rms(plots::PlotChoice::RmsImpulse, ByteView(graph));
  plots::PlotRecordBuilder frequency(plots::PlotChoice::Frequency, ByteView(graph));
  plots::PlotRecordBuilder sensor(plots::PlotChoice::Sensor, ByteView(graph));

  const display::DescribeMode mode =
      (data[0] & 1) != 0 ? display::DescribeMode::Overlaid : display::DescribeMode::Single;
  // Forward through the location as F does, a bounded number of steps.
  display::LoaderPosition position;
  for (int step = 0; step < 64; ++step) {
    const display::FoundRecord found = display::find_record(source, position, 1);
    if (found.result < 0) break;
    look_at_record(found.record, graph, step, mode, target, state);
    (void)rms.build(found.record);
    (void)frequency.build(found.record);
    (void)sensor.build(found.record);
  }
  // Back, by number, and by date, as R, E and View By Date do.
  (void)display::find_record(source, position, -1);
  display::LoaderPosition by_number;
  by_number.current_event_number = 5;
  (void)display::find_record(source, by_number, 0);
  display::LoaderPosition by_date;
  by_date.current_event_number = display::LoaderPosition::kSearchByDate;
  by_date.search_day = 6000;
  by_date.search_hundredths = 4'320'000;
  (void)display::find_record(source, by_date, 0);
  return 0;
}
