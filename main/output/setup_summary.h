// The setup summary of an event: the settings of the setup block in force, one line per
// setting with a column per channel, decoded from the 64-byte block the event refers to.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace qvr::output {

inline constexpr int kRangeCodeCount = 7;

// The name of a range code (0 to 6): "   I5 ", "   I30", "  I300", "   I3K", "   VH ", "   VL ",
// "   Off"; six blanks for any other code.
std::string range_name(int range_code);
// Values of a range are its stored counts divided by this (1 for an unknown code).
int range_divisor(int range_code);
// The picture values of a range are printed with.
std::string range_picture(int range_code);

// The lines of the summary, as they stand in the popup.
struct SetupSummaryLines {
  std::string title;                    // "Setup #" and the number
  std::string heads;                    // "A     B     C     D", placed over the value columns
  std::array<std::string, 6> settings;  // Range, Hi Lim, Lo Lim, Sens., Imp., Wave
  std::string frequency;                // "Frequency  ##.# (All Channels)"
};

// Decodes a setup block (little-endian, the layout of a main setup): the range codes in the
// low three bits of the channel bytes at +0 (A the most significant byte of the 32-bit value,
// D the least), the frequency at +4, and per channel c the impulse (unsigned) at +8 + 2c, the
// waveform at +16 + 2c, HIGH at +24 + 2c, LOW at +32 + 2c and the sensitivity at +40 + 2c.
SetupSummaryLines setup_summary_lines(int setup_number, std::span<const std::uint8_t, 64> block);

}  // namespace qvr::output
