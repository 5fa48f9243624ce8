/*
 * Turns one index record into screen text: describe_event updates the state, clears the graph area
 * if needed, fetches the setup, sensor or extreme block, draws the text and limit diagram, and
 * ends with the header and summary lines. File bytes come through the target's read_graph
 * callback, and what later views need stays in DescriptionState. For overlaid waveforms the order
 * of records matters, because the lowest channel code seen since start_event decides which record
 * clears the area and writes the whole header line.
 */
#include "main/display/event_description.h"

#include <algorithm>
#include <fstream>

#include "main/display/description_texts.h"
#include "main/display/event_header_line.h"
#include "main/display/limit_diagram.h"

namespace qvr::display {
namespace {

using database::IndexRecord;

constexpr int kBlankedColumn = 4;
constexpr std::size_t kBlankedWidth = 74;

bool reads_setup_block(int type) {
  return type == database::kTypeFrequency || type == database::kTypeWaveform ||
         (type >= 17 && type <= 22) || type == 24 || type == 26 || type == 27;
}

// Cuts or pads to exactly width characters: with width 7, "Volts" gains two spaces.
std::string fixed_width(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// 'C' tests 1 << 2 = 4, so a mask of 0x01 hides it. Codes outside A to D have no bit and count as
// shown.
bool channel_shown(int channel_code, int mask) {
  if (channel_code < 'A' || channel_code > 'D') return true;
  return (mask & (1 << (channel_code - 'A'))) != 0;
}

void draw_text(DescriptionTarget& target, int row, int column, const std::string& text,
               int colour) {
  target.painter.text(row, column, text, colour, target.colours.background);
}

template <std::size_t N>
void read_block(DescriptionTarget& target, std::int32_t position,
                std::array<std::uint8_t, N>& block, bool& valid) {
  // Without a reader, both block and flag keep their old values. A failed read clears the flag but
  // leaves the old bytes, so callers must test the flag before using the block.
  if (!target.read_graph) return;
  std::optional<std::vector<std::uint8_t>> bytes = target.read_graph(position, N);
  valid = bytes && bytes->size() == N;
  if (valid) std::copy(bytes->begin(), bytes->end(), block.begin());
}

}  // namespace

DescriptionColours DescriptionColours::from(const output::GraphicsColours& colours) {
  DescriptionColours c;
  c.background = colours.background;
  c.text = colours.text;
  c.grid = colours.grid;
  for (std::size_t i = 0; i < c.channel.size(); ++i) c.channel[i] = colours.channel[i];
  return c;
}

int DescriptionColours::channel_colour(int channel_code) const {
  if (channel_code >= 'A' && channel_code <= 'D') {
    return channel[static_cast<std::size_t>(channel_code - 'A')];
  }
  return text;
}

GraphFileReader graph_file_reader(std::filesystem::path graph_file) {
  return [path = std::move(graph_file)](
             std::int32_t position, std::size_t count) -> std::optional<std::vector<std::uint8_t>> {
    if (position < 1) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    file.seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(file.tellg());
    const auto start = static_cast<std::uint64_t>(position - 1);
    // Testing start first keeps size - start from wrapping, and no sum can overflow. In a 100-byte
    // file, position 99 with count 3 gives start 98 and 2 bytes left, so it is refused; position
    // 98 just fits.
    if (start > size || count > size - start) return std::nullopt;
    file.seekg(static_cast<std::streamoff>(start));
    std::vector<std::uint8_t> bytes(count);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    if (static_cast<std::size_t>(file.gcount()) != count) return std::nullopt;
    return bytes;
  };
}

void prepare_graph_area(DescriptionTarget& target) {
  target.painter.clear_viewport(target.colours.background);
  const std::string blanks(kBlankedWidth, ' ');
  draw_text(target, 23, kBlankedColumn, blanks, target.colours.text);
  draw_text(target, 24, kBlankedColumn, blanks, target.colours.text);
}

void draw_event_header_line(const IndexRecord& record, DescribeMode mode, DescriptionTarget& target,
                            DescriptionState& state) {
  state.current_event_number = record.event_number;
  const bool overlaid_waveform =
      mode == DescribeMode::Overlaid && record.type == database::kTypeWaveform;
  const bool shown = !overlaid_waveform || channel_shown(record.channel, target.curve_channel_mask);
  const int letter_colour = target.colours.channel_colour(record.channel);

  // Needs state.lowest_channel to be current, which describe_event sees to before calling.
  if (overlaid_waveform && record.channel != state.lowest_channel) {
    // A later channel of the same event: only its own letter, beside the ones already there.
    HeaderPiece piece = overlaid_channel_piece(record, shown);
    draw_text(target, 3, piece.column, piece.text, letter_colour);
  } else {
    for (const HeaderPiece& piece : header_line_pieces(record, shown)) {
      draw_text(target, 3, piece.column, piece.text,
                piece.channel_colour ? letter_colour : target.colours.text);
    }
  }
  // Types whose header shows no setup leave the previous number in place.
  if (header_shows_channel(record.type)) state.current_setup_number = record.setup_number;
}

void draw_rms_summary_line(const IndexRecord& record, DescriptionTarget& target,
                           DescriptionState& state) {
  state.rms_summary_text = rms_summary_text(record);
  draw_text(target, 24, 4, state.rms_summary_text, target.colours.grid);
}

void describe_event(const IndexRecord& record, DescribeMode mode, DescriptionTarget& target,
                    DescriptionState& state) {
  // Cleared first, so that an overlaid event leaves it empty; Single mode refills it at the end.
  state.rms_summary_text.clear();
  state.current_channel = record.channel;
  // Must come before first_of_event is worked out. Records should arrive in ascending channel
  // order: a lower channel that comes later becomes the lowest itself and clears the curves
  // already drawn.
  if (state.lowest_channel == 0 || record.channel < state.lowest_channel) {
    state.lowest_channel = record.channel;
  }
  state.current_units = fixed_width(record.channel_units, 7);
  state.current_site_text = fixed_width(record.site_text, 42);

  const bool waveform = record.type == database::kTypeWaveform;
  const bool first_of_event =
      !(mode == DescribeMode::Overlaid && waveform) || record.channel == state.lowest_channel;
  if (first_of_event) prepare_graph_area(target);

  if (reads_setup_block(record.type)) {
    read_block(target, record.setup_offset, state.setup_block, state.has_setup_block);
  } else if (record.type == database::kTypeSensor) {
    read_block(target, record.setup_offset, state.sensor_entry, state.has_sensor_entry);
  }

  if (!waveform) {
    platform::Painter& painter = target.painter;
    // Drops any window mapping and sets the same viewport again with screen origin, so the limit
    // diagram is placed in screen pixels. Neither setting is restored here.
    painter.reset_window();
    (void)painter.set_viewport(painter.viewport(), platform::ViewportOrigin::Screen);

    std::optional<ExtremeBlock> extreme;
    // If the read fails, extreme stays empty and the description is still drawn.
    if ((record.type == 19 || record.type == 20) && target.read_graph) {
      if (auto bytes = target.read_graph(record.data_offset, kExtremeBlockSize)) {
        extreme = decode_extreme_block(*bytes);
      }
    }
    for (const PlacedText& line : description_lines(record, extreme)) {
      draw_text(target, line.row, line.column, line.text, target.colours.text);
    }
    if (auto arrow = limit_arrow(record)) {
      draw_limit_diagram(painter, *arrow,
                         {target.colours.text, target.colours.background, target.colours.grid});
    }
  }

  draw_event_header_line(record, mode, target, state);
  if (mode == DescribeMode::Single) draw_rms_summary_line(record, target, state);
}

}  // namespace qvr::display
