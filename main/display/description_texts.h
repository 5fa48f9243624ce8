// The texts of the event descriptions, apart from any screen: value pictures, the lines of
// each event type with their text positions, the limit arrow of the RMS limit events and the
// RMS summary text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_order.h"
#include "main/database/index_file.h"

namespace qvr::display {

// The 11-character picture RMS values are shown with: digit positions and decimals from the
// waveform scale (a scale of 5 gives " #####", 0.5 "####.#", 0.05 "###.##", anything whose
// decimal text is longer "##.###"), then a blank, the units' first letter and "rms".
std::string value_picture(float waveform_scale, std::string_view channel_units);

// "CURRENT" for units starting with "A", else "VOLTAGE".
std::string units_word(std::string_view channel_units);

// A frequency as shown after "to": "<45.0 Hz", ">65.0 Hz", else "##.# Hz".
std::string frequency_value_text(float hertz);

// The picture of a sensor value: one "#" per character of its whole part rounded down (sign
// included), then ".## ".
std::string sensor_value_picture(float value);

// The extreme block of an RMS return-to-normal event (types 19 and 20).
struct ExtremeBlock {
  double value = 0;  // the compact number at +0
  std::int32_t analyzer_day = 0;
  std::int32_t hundredths = 0;
};
// Decodes the 20 bytes at the record's data offset; nullopt when fewer bytes were read.
std::optional<ExtremeBlock> decode_extreme_block(ByteView bytes);

// A text at a text row and column (1-based).
struct PlacedText {
  int row = 0;
  int column = 0;
  std::string text;
  bool operator==(const PlacedText&) const = default;
};

// The description lines of a record, in drawing order; empty for types without a
// description. extreme is used by types 19 and 20 (without it their extreme value, date and
// time are left out).
std::vector<PlacedText> description_lines(const database::IndexRecord& record,
                                          const std::optional<ExtremeBlock>& extreme);

// The arrow of the limit diagram: where its stem starts (pixels, y downwards) and its way.
struct LimitArrow {
  int start_y = 0;
  bool up = false;
  bool operator==(const LimitArrow&) const = default;
};
// The arrow of types 17 to 22; nullopt for every other type.
std::optional<LimitArrow> limit_arrow(const database::IndexRecord& record);

// True for the RMS limit events that draw the limit diagram (types 17 to 22).
bool has_limit_diagram(int type);

// An RMS value cut (not rounded) to 4 decimals and written in 5 characters: 120.06 gives
// "120.0", 5 gives "5.000".
std::string cut_rms_text(float value);

// The worst impulse of a record: impulse peak +, unless impulse peak - has the larger
// magnitude.
float worst_impulse(float peak_positive, float peak_negative);

}  // namespace qvr::display
