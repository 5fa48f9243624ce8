/*
 * Decodes a 64-byte setup block into the text lines of a summary and shows them in a popup. Each
 * channel's range code selects a name, a divisor and a print picture, and these format all of that
 * channel's settings. setup_summary_lines builds the text without the screen; setup_summary_popup
 * draws it and runs the Print and Exit keys.
 */
#include "main/output/setup_summary.h"

#include <cctype>

#include "common/byte_order.h"
#include "common/print_picture.h"
#include "main/output/popup_area.h"
#include "main/output/popups.h"

namespace qvr::output {
namespace {

// The three tables share the range code as index and must change together. Names and pictures are
// all six characters wide, the width of a channel's column.
constexpr std::array<const char*, kRangeCodeCount> kRangeNames = {
    "   I5 ", "   I30", "  I300", "   I3K", "   VH ", "   VL ", "   Off"};
// A stored 2500 is 2.5 under code 0 (divisor 1000) but 250 under code 2 (divisor 10).
constexpr std::array<int, kRangeCodeCount> kRangeDivisors = {1000, 100, 10, 1, 10, 100, 100};
constexpr std::array<const char*, kRangeCodeCount> kRangePictures = {
    " ##.##", " ###.#", " #####", " #####", " #####", " ###.#", " ###.#"};

constexpr std::size_t kLabelWidth = 7;
// With a 7-character label and 6 characters per channel, channel A's column ends at character 13,
// B's at 19, C's at 25 and D's at 31.
constexpr std::size_t kValueWidth = 6;

bool known_range(int code) { return code >= 0 && code < kRangeCodeCount; }

// The mask lets through 0 to 7, one more than the tables hold, so callers must go through the
// functions that check with known_range.
int range_code_of(ByteView block, int channel) {
  // Channel A is the most significant byte of the little-endian long at +0.
  return block.u8(static_cast<std::size_t>(3 - channel)) & 0x07;
}

std::string value_text(int range_code, double counts) {
  // Blanks of full width keep the columns of the following channels in place.
  if (!known_range(range_code)) return std::string(kValueWidth, ' ');
  return print_picture(range_picture(range_code), counts / range_divisor(range_code));
}

}  // namespace

std::string range_name(int range_code) {
  return known_range(range_code) ? kRangeNames[static_cast<std::size_t>(range_code)]
                                 : std::string(kValueWidth, ' ');
}

int range_divisor(int range_code) {
  // A divisor of 1 keeps the division defined and leaves the counts unscaled.
  return known_range(range_code) ? kRangeDivisors[static_cast<std::size_t>(range_code)] : 1;
}

std::string range_picture(int range_code) {
  return known_range(range_code) ? kRangePictures[static_cast<std::size_t>(range_code)] : " #####";
}

SetupSummaryLines setup_summary_lines(int setup_number,
                                      std::span<const std::uint8_t, 64> block_bytes) {
  const ByteView block(block_bytes);
  SetupSummaryLines lines;
  lines.title = "Setup #" + print_picture("##", setup_number);
  // Each head stands over the last character of its channel's column.
  lines.heads = std::string(kLabelWidth + kValueWidth - 1, ' ') + "A     B     C     D";

  struct Setting {
    const char* label;
    std::size_t offset;  // of channel A's word
    bool is_unsigned;
  };
  // The order here is the order on the popup, not that of the block, where the impulse and
  // waveform words come before the limits.
  const std::array<Setting, 5> settings = {{{"Hi Lim ", 24, false},
                                            {"Lo Lim ", 32, false},
                                            {"Sens.  ", 40, false},
                                            {"Imp.   ", 8, true},
                                            {"Wave   ", 16, false}}};
  // The range line shows names instead of scaled numbers, so it is built apart from the table.
  lines.settings[0] = "Range  ";
  for (int c = 0; c < 4; ++c) lines.settings[0] += range_name(range_code_of(block, c));
  for (std::size_t s = 0; s < settings.size(); ++s) {
    std::string line = settings[s].label;
    for (int c = 0; c < 4; ++c) {
      // Channel words are two bytes apart: the low limit of channel C is at 32 + 2 * 2 = 36.
      const std::size_t at = settings[s].offset + 2 * static_cast<std::size_t>(c);
      // The signedness matters from 32768 up: a word of FFFF hex is 65535 read unsigned and -1
      // read signed.
      const double counts = settings[s].is_unsigned ? static_cast<double>(block.le16(at))
                                                    : static_cast<double>(block.le16s(at));
      line += value_text(range_code_of(block, c), counts);
    }
    // Index 0 is taken by the range line, so the five table rows fill 1 to 5.
    lines.settings[s + 1] = line;
  }
  // The frequency is stored in tenths, 600 for 60.0, once for all four channels.
  lines.frequency = "Frequency  " + print_picture("##.# (All Channels)", block.le16s(4) / 10.0);
  return lines;
}

namespace {

constexpr platform::PixelRect kSetupSummaryArea{180, 49, 459, 238};
constexpr int kTextColumn = 3;
constexpr int kButtonLine = 13;

}  // namespace

int setup_summary_popup(PopupIo& io, int setup_number,
                        std::span<const std::uint8_t, 64> setup_block) {
  PopupArea area(io, kSetupSummaryArea);
  if (!area.ok()) return kKeyEsc;
  const GraphicsColours& colours = io.screen.colours();
  const SetupSummaryLines lines = setup_summary_lines(setup_number, setup_block);
  area.clear();
  area.text({1, kTextColumn}, lines.title, colours.title);
  area.text({3, kTextColumn}, lines.heads, colours.highlight);
  for (std::size_t i = 0; i < lines.settings.size(); ++i) {
    area.text({4 + static_cast<int>(i), kTextColumn}, lines.settings[i], colours.text);
  }
  area.text({11, kTextColumn}, lines.frequency, colours.text);
  const PrintExitButtons buttons{kButtonLine, 9, 21};
  draw_print_exit_buttons(area, colours, buttons);
  return run_print_exit_keys(io, area, buttons);
}

}  // namespace qvr::output
