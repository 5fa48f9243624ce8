// Event descriptions: how an index record appears on the event display.
//
// Every event shows the event header line on row 3 (event number, channel, setup, date and
// time) and, unless curves are overlaid, the RMS summary line on row 24. A waveform record's
// curves are drawn by the event display itself; every other type gets a few lines of text in
// the graph area, and the RMS limit events (types 17 to 22) a small limit diagram.
//
// describe_event does the whole job for one record. The pieces are public too, so the event
// display can redraw a single line (the harmonic screen reprints the RMS summary text).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/database/index_file.h"
#include "main/output/graphics_screen.h"
#include "platform/painter.h"

namespace qvr::display {

inline constexpr std::size_t kSetupBlockSize = 64;
inline constexpr std::size_t kSensorEntrySize = 12;
inline constexpr std::size_t kExtremeBlockSize = 20;
inline constexpr std::size_t kRmsSummaryLength = 74;

// Single: one channel's curve or one description. Overlaid: all channels of a waveform
// event drawn over each other (no RMS summary line; each channel record writes only its own
// letter in the header line).
enum class DescribeMode { Single, Overlaid };

// The colour numbers (after the colour table) the descriptions draw with. The limit
// diagram's arrow is always colour 14.
struct DescriptionColours {
  int background = 0;
  int text = 15;
  int grid = 7;
  std::array<int, 4> channel{12, 10, 11, 13};  // A, B, C, D

  // The roles of the graphics screen the description is drawn on.
  static DescriptionColours from(const output::GraphicsColours& colours);
  // The colour of a channel character: A to D their own, anything else the text colour.
  int channel_colour(int channel_code) const;
};

// Reads count bytes at a 1-based position of the event graph file. nullopt when the file
// cannot be opened or the bytes do not all lie inside it.
using GraphFileReader = std::function<std::optional<std::vector<std::uint8_t>>(
    std::int32_t position, std::size_t count)>;

// A reader that opens the file, reads and closes it on every call.
GraphFileReader graph_file_reader(std::filesystem::path graph_file);

// What the description leaves behind for the rest of the display (the setup popups, the
// harmonic screen, printing). Kept from one event to the next.
struct DescriptionState {
  int current_channel = 'A';
  // The lowest channel code seen for the current event; 0 when none. The event display calls
  // start_event() before loading each new event.
  int lowest_channel = 0;
  int current_event_number = 0;
  std::string current_units = std::string(7, ' ');
  int current_setup_number = 0;
  // The setup block in force (types 0, 2, 17 to 22, 24, 26, 27) and the sensor entry (type 1),
  // as read from the graph file. Both keep their contents over events that read nothing.
  std::array<std::uint8_t, kSetupBlockSize> setup_block{};
  std::array<std::uint8_t, kSensorEntrySize> sensor_entry{};
  // False once a read of the block or entry failed (a position outside the graph file), so
  // that the setup views never show another event's setup as this one's.
  bool has_setup_block = false;
  bool has_sensor_entry = false;
  std::string current_site_text = std::string(42, ' ');
  // 74 characters when the RMS summary line was built for the last event, else empty.
  std::string rms_summary_text;

  void start_event() { lowest_channel = 0; }
};

// Where and how a description draws.
struct DescriptionTarget {
  // The painter's viewport is the graph area (the event display's plot area).
  platform::Painter& painter;
  DescriptionColours colours;
  // Empty: the setup block, sensor entry and extreme block are not read (the extreme value,
  // date and time are then left blank).
  GraphFileReader read_graph;
  // Overlaid waveform records show their channel letter only when its bit is set here
  // (bit 0 = A ... bit 3 = D).
  int curve_channel_mask = 0x0F;
};

// Describes one index record: prepares the graph area (unless it is a later channel record
// of an overlaid waveform event), draws the description of its type (nothing in the graph area
// for a waveform), reads the setup block / sensor entry / extreme block, writes the event header
// line and, in Single mode, the RMS summary line. Updates state.
void describe_event(const database::IndexRecord& record, DescribeMode mode,
                    DescriptionTarget& target, DescriptionState& state);

// The pieces describe_event is made of.

// Clears the graph area (the painter's viewport) and blanks rows 23 and 24 from column 4.
void prepare_graph_area(DescriptionTarget& target);

// Row 3: "Event Number n", the channel and setup (types 1, 2 and above 15), date and time.
// Sets the current event number and, where the line shows a setup, the current setup number.
void draw_event_header_line(const database::IndexRecord& record, DescribeMode mode,
                            DescriptionTarget& target, DescriptionState& state);

// The 74-character RMS summary text of a record ("Vrms: Prev=120.0, Min=...").
std::string rms_summary_text(const database::IndexRecord& record);

// Builds the RMS summary text into state and prints it at row 24, column 4 in the grid colour.
void draw_rms_summary_line(const database::IndexRecord& record, DescriptionTarget& target,
                           DescriptionState& state);

}  // namespace qvr::display
