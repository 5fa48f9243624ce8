// Event descriptions drawn on the graphics screen, on locations converted from simulator
// scenarios: what the screen shows, what is read from the graph file and what is left behind.
#include "main/display/event_description.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "main/database/conversion.h"
#include "main/display/limit_diagram.h"
#include "platform/png_writer.h"
#include "testkit/cells.h"
#include "testkit/scenarios/scenario_locations.h"
#include "testkit/screen_shot.h"
#include "testkit/temp_directory.h"

namespace qvr::display {
namespace {

using database::IndexRecord;
using platform::DisplayAdapter;
using platform::Painter;
using platform::PixelRect;

database::ConvertedLocation converted_scenario(const std::string& json) {
  return testkit::location_from_scenario(json);
}

database::ConvertedLocation scenario_location(const std::string& name) {
  return testkit::location_from_scenario(testkit::shipped_scenario(name));
}

// RMS limit events with the limits of their setup in the channel blocks, as an analyzer
// records them.
constexpr const char* kLimitEvents = R"({
  "site": "SUBSTATION 4 FEEDER B",
  "setups": [{"setup": 3, "ranges": {"A": 4},
              "limits": {"A": {"high": 132, "low": 108, "sensitivity": 3}}}],
  "events": [
    {"number": 40, "date": "07/04/98", "time": "08:00:00", "kind": "rms", "initial": true,
     "setup": 3, "channels": {"A": {"rms": 120.4}}},
    {"number": 41, "time": "14:21:37", "kind": "rms", "setup": 3,
     "channels": {"A": {"transition": "NORMAL_TO_HI", "rms": 133.5, "previous": 120.1,
                        "high": 132, "low": 108, "sensitivity": 3}}},
    {"number": 42, "time": "14:22:05", "kind": "rms", "setup": 3,
     "channels": {"A": {"transition": "HI_TO_NORMAL", "rms": 126.5, "previous": 133.5,
                        "extreme": 135.25, "high": 132, "low": 108, "sensitivity": 3,
                        "block_date": "07/04/98", "block_time": "14:21:52"}}}
  ]
})";

// Reads the in-memory graph file as the file reader would, counting the reads.
GraphFileReader memory_reader(const std::vector<std::uint8_t>& graph, int* reads = nullptr) {
  // Holds references to graph and the counter, so both must outlive the reader.
  return [&graph, reads](std::int32_t position,
                         std::size_t count) -> std::optional<std::vector<std::uint8_t>> {
    // Counted before the range check, so refused reads count too.
    if (reads) ++*reads;
    // Same limits as graph_file_reader: positions start at 1, and the start is checked before the
    // subtraction so that the remaining length cannot wrap.
    if (position < 1 || static_cast<std::size_t>(position - 1) > graph.size() ||
        count > graph.size() - static_cast<std::size_t>(position - 1)) {
      return std::nullopt;
    }
    auto first = graph.begin() + (position - 1);
    return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(count));
  };
}

const IndexRecord& find_record(const database::ConvertedLocation& location, int event_number,
                               int channel) {
  // Returns a reference into location, which must therefore outlive the result; a temporary must
  // not be passed.
  for (const IndexRecord& record : location.index.records) {
    if (record.event_number == event_number && record.channel == channel) return record;
  }
  // Records a failure without stopping the test, then hands back an empty static record so that
  // the caller still has a valid reference.
  ADD_FAILURE() << "no record " << event_number << " " << static_cast<char>(channel);
  static IndexRecord none;
  return none;
}

// The event display's plot area, where the descriptions go.
constexpr PixelRect kGraphArea{26, 44, 613, 305};

// The member order matters: painter is built on adapter and target refers to painter, so each must
// be declared after the one it uses. The target starts with default colours and no reader; tests
// that need graph bytes set read_graph themselves.
struct Screen {
  DisplayAdapter adapter;
  Painter painter{adapter};
  DescriptionTarget target{painter, {}, {}, 0x0F};
  DescriptionState state;

  Screen() {
    adapter.set_mode(platform::VideoMode::Graphics);
    (void)painter.set_viewport(kGraphArea);
  }
};

void save_png(const DisplayAdapter& adapter, const std::string& name) {
  testkit::save_shot(adapter, name);
}

// A frame around the description the way the event display shows it, so the PNGs read as
// the real screen.
void draw_display_frame(Screen& screen) {
  Painter& p = screen.painter;
  // Puts the painter's state back at the end of the function, so the description drawn afterwards
  // finds the graph area as its viewport again.
  platform::PainterStateSaver saver(p);
  // The frame runs from (25, 43) to (614, 306), one pixel outside kGraphArea on each side, and the
  // viewport would clip it.
  p.reset_viewport();
  p.box({25, 43}, {614, 306}, 7);
  p.text(2, 4, "| Forward | Reverse | Ev.# | Setup | Print | T.h.d. | Zoom | eXit | Help |", 15, 0);
  // Screen columns of the hot letters in the menu text above, which starts at column 4. The F is
  // at index 2, so 4 + 2 = 6; in "eXit" it is the second letter, index 62, so 66. A change to the
  // menu text means working these out again.
  const std::pair<int, char> hot[] = {{6, 'F'},  {16, 'R'}, {26, 'E'}, {33, 'S'}, {41, 'P'},
                                      {49, 'T'}, {58, 'Z'}, {66, 'X'}, {72, 'H'}};
  for (auto [column, letter] : hot) p.text(2, column, std::string(1, letter), 14, 0);
}

TEST(DescribeEvent, OutOfLimitsEventWithItsLimitDiagram) {
  // Must stay alive for the whole test, since the record and the reader both refer into it.
  const auto location = converted_scenario(kLimitEvents);
  const IndexRecord& record = find_record(location, 41, 'A');
  // Guards the scenario: the texts and the up arrow checked below belong to type 17, which
  // NORMAL_TO_HI converts to.
  ASSERT_EQ(record.type, 17);
  Screen screen;
  int reads = 0;
  screen.target.read_graph = memory_reader(location.graph, &reads);
  draw_display_frame(screen);
  describe_event(record, DescribeMode::Single, screen.target, screen.state);
  save_png(screen.adapter, "description_out_of_limits.png");

  const DescriptionColours& c = screen.target.colours;
  EXPECT_TRUE(
      testkit::cells_show(screen.adapter, 5, 17, "== OUT OF LIMITS ==", c.text, c.background));
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 9, 5, " 132.0 Vrms", c.text, c.background));
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 11, 5, " 108.0 Vrms", c.text, c.background));
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 15, 6, "VOLTAGE Increase", c.text, c.background));
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 16, 6, "  to: 133.5 Vrms", c.text, c.background));
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 9, 37, "HIGH Limit", c.text, c.background));
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 11, 37, "LOW  Limit", c.text, c.background));
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 3, 4, "Event Number 41 ", c.text, c.background));
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 3, 26, "Channel ", c.text, c.background));
  // Checked apart from "Channel " because the letter has its own colour. The word and its space
  // fill columns 26 to 33, which puts the letter at 34.
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 3, 34, "A", c.channel[0], c.background));
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 3, 41, "Setup 3", c.text, c.background));
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 3, 54, "07/04/98", c.text, c.background));
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 3, 67, "14:21:37", c.text, c.background));
  ASSERT_EQ(screen.state.rms_summary_text.size(), kRmsSummaryLength);
  EXPECT_EQ(screen.state.rms_summary_text.substr(0, 11), "Vrms: Prev=");
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 24, 4, screen.state.rms_summary_text, c.grid,
                                  c.background));

  // The up arrow starts at 9.5 character heights and runs 2.5 up; the barbs leave its tip
  // downwards.
  EXPECT_EQ(screen.adapter.pixel(kArrowX, 133), output::kArrowColour);
  // Characters are 14 pixels high: the tail is at 9.5 x 14 = 133 and the tip 2.5 x 14 = 35 higher,
  // at 98. Row 97 lies just beyond the tip and must not have the arrow's colour.
  EXPECT_EQ(screen.adapter.pixel(kArrowX, 98), output::kArrowColour);
  EXPECT_NE(screen.adapter.pixel(kArrowX, 97), output::kArrowColour);
  // The barbs run at 45 degrees: 8 pixels to either side and 8 below the tip, 98 + 8 = 106.
  EXPECT_EQ(screen.adapter.pixel(kArrowX + 8, 106), output::kArrowColour);
  EXPECT_EQ(screen.adapter.pixel(kArrowX - 8, 106), output::kArrowColour);
  // Dashed limit lines: style 3333h is two pixels on, two off.
  for (int x = kLimitLineLeft; x <= kLimitLineRight; ++x) {
    // Counted from the left end, pixels 0 and 1 are a gap and 2 and 3 are drawn, since 3333h
    // begins with two zero bits. Comparing with on checks the gaps as well as the dashes.
    const bool on = ((x - kLimitLineLeft) % 4) >= 2;
    ASSERT_EQ(screen.adapter.pixel(x, kHighLimitLineY) == c.grid, on) << x;
    ASSERT_EQ(screen.adapter.pixel(x, kLowLimitLineY) == c.grid, on) << x;
  }
  EXPECT_NE(screen.adapter.pixel(kLimitLineRight + 2, kHighLimitLineY), c.grid);

  // Left behind: the setup block in force and the record's values.
  ASSERT_TRUE(screen.state.has_setup_block);
  // setup_offset counts from 1, hence the - 1. The assertion on has_setup_block comes first
  // because a successful read proves that 64 bytes from here lie inside the graph, which the
  // comparison needs.
  const auto at = static_cast<std::size_t>(record.setup_offset - 1);
  EXPECT_TRUE(std::equal(screen.state.setup_block.begin(), screen.state.setup_block.end(),
                         location.graph.begin() + static_cast<std::ptrdiff_t>(at)));
  EXPECT_EQ(reads, 1);  // the setup block; no extreme block for type 17
  EXPECT_EQ(screen.state.current_setup_number, 3);
  EXPECT_EQ(screen.state.current_event_number, 41);
  EXPECT_EQ(screen.state.current_units, "Volts  ");
  // Holds for a site_text of exactly 42 characters, as fixed_width would pad or cut any other
  // length.
  EXPECT_EQ(screen.state.current_site_text, record.site_text);
}

TEST(DescribeEvent, ReturnToNormalReadsTheExtremeBlock) {
  const auto location = converted_scenario(kLimitEvents);
  const IndexRecord& record = find_record(location, 42, 'A');
  ASSERT_EQ(record.type, 19);
  Screen screen;
  screen.target.read_graph = memory_reader(location.graph);
  describe_event(record, DescribeMode::Single, screen.target, screen.state);
  const DescriptionColours& c = screen.target.colours;
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 5, 20, "== NORMAL ==", c.text, c.background));
  // The scenario's extreme of 135.25 has to appear as 135.3, not 135.2. It differs from both the
  // new value 126.5 and the previous 133.5, so neither can pass for it.
  EXPECT_TRUE(testkit::cells_show(
      screen.adapter, 15, 6, "VOLTAGE Decrease         MAX:  135.3 Vrms", c.text, c.background));
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 16, 31, "07/04/98", c.text, c.background));
  // This time proves that the extreme block was read: 14:21:52 is its block_time, while the event
  // itself is at 14:22:05. The date would not show it, being the same for both.
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 17, 31, "at: 14:21:52", c.text, c.background));
  // Down arrow from 7 character heights.
  EXPECT_EQ(screen.adapter.pixel(kArrowX, 98), output::kArrowColour);
  // The tail is at 7 x 14 = 98 and the tip 35 lower, at 133, so the same two rows are covered as
  // by the up arrow but with the ends swapped.
  EXPECT_EQ(screen.adapter.pixel(kArrowX, 133), output::kArrowColour);
  // At the lower end the barbs point back up: 133 - 8 = 125.
  EXPECT_EQ(screen.adapter.pixel(kArrowX + 8, 125), output::kArrowColour);
}

TEST(DescribeEvent, InitialFrequencyEvent) {
  const auto location = scenario_location("frequency.json");
  // front() on an empty list would be undefined, so the test stops here if the scenario yields no
  // records.
  ASSERT_FALSE(location.index.records.empty());
  const IndexRecord& record = location.index.records.front();
  ASSERT_EQ(record.type, database::kTypeFrequency);
  // The expected text depends on this value, so a changed scenario fails here rather than at the
  // screen checks.
  ASSERT_EQ(record.value1, -1.0f);
  Screen screen;
  screen.target.read_graph = memory_reader(location.graph);
  draw_display_frame(screen);
  describe_event(record, DescribeMode::Single, screen.target, screen.state);
  save_png(screen.adapter, "description_initial_frequency.png");

  const DescriptionColours& c = screen.target.colours;
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 5, 8, "== INITIAL FREQUENCY EVENT ==", c.text,
                                  c.background));
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 7, 5, "Value when setup activated: 60.0 Hz",
                                  c.text, c.background));
  // No channel or setup for a frequency event: blanks between the number and the date.
  EXPECT_TRUE(
      testkit::cells_show(screen.adapter, 3, 20, std::string(34, ' '), c.text, c.background));
  // Single mode builds the summary for a frequency record too, at its full length.
  EXPECT_EQ(screen.state.rms_summary_text.size(), kRmsSummaryLength);
}

TEST(DescribeEvent, OverlaidWaveformRecordsShareTheHeaderAndKeepTheGraphArea) {
  const auto location = scenario_location("waveform_ac.json");
  ASSERT_EQ(location.index.records.size(), 2u);
  const IndexRecord& a = location.index.records[0];
  const IndexRecord& c_record = location.index.records[1];
  Screen screen;
  screen.target.read_graph = memory_reader(location.graph);
  const DescriptionColours& c = screen.target.colours;

  // Channel A shown, C left out of the curve mask.
  screen.target.curve_channel_mask = 0x01;
  // Sets lowest_channel to 0, so A becomes the lowest, clears the area and writes the whole
  // header. C has a higher code and is then treated as a later channel.
  screen.state.start_event();
  describe_event(a, DescribeMode::Overlaid, screen.target, screen.state);
  // Colour 9 is none of the default description colours, so finding it again means that nothing
  // has drawn or cleared there.
  screen.painter.pset({300, 200}, 9);  // a curve pixel of channel A
  describe_event(c_record, DescribeMode::Overlaid, screen.target, screen.state);
  EXPECT_EQ(screen.adapter.pixel(300, 200), 9) << "a later channel must not clear the graph";
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 3, 34, "A", c.channel[0], c.background));
  // The hidden channel still writes its piece, but as a blank in its own column, so A at column 34
  // is left alone.
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 3, 36, " ", c.channel[2], c.background));
  // describe_event clears the text at its start, and Overlaid mode does not build a new one.
  EXPECT_TRUE(screen.state.rms_summary_text.empty());
  EXPECT_EQ(screen.state.lowest_channel, 'A');
  // Follows the last record described, even when the curve mask hides that channel.
  EXPECT_EQ(screen.state.current_channel, 'C');

  // Both shown: the letters stand side by side.
  screen.target.curve_channel_mask = 0x0F;
  // Begins the event afresh, so A clears the area and rewrites the header before C adds its
  // letter.
  screen.state.start_event();
  describe_event(a, DescribeMode::Overlaid, screen.target, screen.state);
  describe_event(c_record, DescribeMode::Overlaid, screen.target, screen.state);
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 3, 34, "A", c.channel[0], c.background));
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 3, 35, " ", c.text, c.background));
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 3, 36, "C", c.channel[2], c.background));

  // A new event in single mode clears the graph area again.
  screen.state.start_event();
  describe_event(a, DescribeMode::Single, screen.target, screen.state);
  EXPECT_EQ(screen.adapter.pixel(300, 200), c.background);
}

TEST(DescribeEvent, PositionsOutsideTheGraphFileReadNothing) {
  const auto location = scenario_location("rms.json");
  // A copy, not a reference as in the other tests, because the offsets are overwritten below.
  IndexRecord record = find_record(location, 2, 'A');
  Screen screen;
  screen.target.read_graph = memory_reader(location.graph);
  // One good read first sets has_setup_block, so the loop shows that a failed read takes it back.
  describe_event(record, DescribeMode::Single, screen.target, screen.state);
  ASSERT_TRUE(screen.state.has_setup_block);

  // 0 and -5 are below the first position, and the largest int32 starts past the end. Size - 10
  // starts inside the file at offset size - 11 and leaves 11 bytes, too few for the 64-byte setup
  // block or the 20-byte extreme block.
  for (std::int32_t bad : {0, -5, static_cast<std::int32_t>(location.graph.size()) - 10,
                           std::numeric_limits<std::int32_t>::max()}) {
    record.setup_offset = bad;
    record.data_offset = bad;
    describe_event(record, DescribeMode::Single, screen.target, screen.state);
    // The old setup bytes are still in the state, so this flag is what keeps them from being taken
    // for this record's.
    EXPECT_FALSE(screen.state.has_setup_block) << bad;
    // The description stands without the extreme block's date and time.
    EXPECT_TRUE(testkit::cells_show(screen.adapter, 16, 31, "        ", screen.target.colours.text,
                                    screen.target.colours.background));
  }
}

TEST(DescribeEvent, OtherTypesShowOnlyTheHeaderAndSummary) {
  IndexRecord record;
  // Type 9 is neither among the setup block types nor the sensor type, and it is not 19 or 20, so
  // no branch of describe_event reads the graph file.
  record.type = 9;
  record.event_number = 7;
  record.date = 6760;
  record.channel_units = "Volts  ";
  Screen screen;
  int reads = 0;
  std::vector<std::uint8_t> graph(4096, 0);
  screen.target.read_graph = memory_reader(graph, &reads);
  // A mark that has to vanish, showing that the graph area is cleared even for a type with no
  // description of its own.
  screen.painter.pset({300, 200}, 9);
  describe_event(record, DescribeMode::Single, screen.target, screen.state);
  EXPECT_EQ(screen.adapter.pixel(300, 200), screen.target.colours.background);
  // The reader counts refused attempts as well, so zero means it was never called.
  EXPECT_EQ(reads, 0);
  EXPECT_TRUE(testkit::cells_show(screen.adapter, 3, 4, "Event Number 7 ",
                                  screen.target.colours.text, screen.target.colours.background));
  EXPECT_EQ(screen.state.rms_summary_text.substr(0, 16), "Vrms: Prev=0.000");
  // Nothing else in the graph area.
  for (int y = kGraphArea.top; y <= kGraphArea.bottom; ++y) {
    // The header and summary do not disturb this scan: with 14-pixel rows, row 3 covers y 28 to 41
    // and row 24 covers 322 to 335, while the graph area runs from 44 to 305.
    for (int x = kGraphArea.left; x <= kGraphArea.right; ++x) {
      ASSERT_EQ(screen.adapter.pixel(x, y), screen.target.colours.background) << x << "," << y;
    }
  }
}

TEST(GraphFileReader, ReadsInsideTheFileOnly) {
  const testkit::TempDirectory dir("graph");
  const auto path = dir / "GRAF0001.DTA";
  {
    // The inner block closes the stream, so the bytes are on disk before the reader opens the
    // file.
    std::ofstream out(path, std::ios::binary);
    // Each byte holds its own offset, so the byte at 1-based position p has the value p - 1.
    for (int i = 0; i < 100; ++i) out.put(static_cast<char>(i));
  }
  GraphFileReader read = graph_file_reader(path);
  EXPECT_EQ(read(1, 3), (std::vector<std::uint8_t>{0, 1, 2}));
  // The last three bytes: start 97 leaves exactly 3. One position further leaves 2, and the read
  // is refused as a whole instead of returning a short result.
  EXPECT_EQ(read(98, 3), (std::vector<std::uint8_t>{97, 98, 99}));
  EXPECT_FALSE(read(99, 3).has_value());
  EXPECT_FALSE(read(0, 1).has_value());
  EXPECT_FALSE(read(std::numeric_limits<std::int32_t>::max(), 1).has_value());
  // The reader opens the file on each call, so the one made earlier notices that the file has
  // gone.
  std::filesystem::remove(path);
  EXPECT_FALSE(read(1, 1).has_value());
}

}  // namespace
}  // namespace qvr::display
