// The plot record: one event of the active location as the trend plots draw it, 42 bytes
// little-endian in the plot cache.
//
//   0 int16  plot kind (0 frequency, 1 sensor, 2 RMS, 3 power on, 4 power off; others kept)
//   2 int16  channel id: the character code of "A".."D" or "1".."8"
//   4 single value A (value before the event, or the RMS maximum)
//   8 single value B (value after the event, or the RMS minimum)
//  12 single value C (value after the event)
//  16 single high limit (RMS)
//  20 int16  event date (program day number)
//  22 int32  time of day in hundredths of a second
//  26 int16  event number
//  28 single low limit (RMS)
//  32 10 bytes: RMS records the positive and the negative impulse peak (singles), the units
//           letter ("V" or "A") and a zero byte; frequency and sensor records the units text
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "main/database/plot_cache.h"

namespace qvr::plots {

enum PlotKind : int {
  kFrequencyKind = 0,
  kSensorKind = 1,
  kRmsKind = 2,
  kPowerOnKind = 3,
  kPowerOffKind = 4,
};

struct PlotRecord {
  int kind = 0;
  int channel = 0;
  float value_a = 0;
  float value_b = 0;
  float value_c = 0;
  float high_limit = 0;
  int date = 0;
  std::int32_t time = 0;
  int event_number = 0;
  float low_limit = 0;
  std::array<std::uint8_t, 10> tail{};

  // The RMS reading of the last ten bytes.
  float impulse_positive() const;
  float impulse_negative() const;
  char units_letter() const { return static_cast<char>(tail[8]); }
  void set_impulses(float positive, float negative, char units_letter);
  // The frequency and sensor reading: the units text, 10 characters.
  std::string units_text() const { return std::string(tail.begin(), tail.end()); }
  void set_units_text(std::string_view text);

  database::PlotRecordBytes encode() const;
  static PlotRecord decode(const database::PlotRecordBytes& bytes);
  bool operator==(const PlotRecord&) const = default;
};

}  // namespace qvr::plots
