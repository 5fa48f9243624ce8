// The ASCII event file: analyzer event records written as text blocks for analysis programs
// of other makers.
//
// Every line is a key in double quotes, a comma and a value. Each line is written with its
// CR LF in front of it, so the file starts directly with the first key and ends after the last
// line without a final break. A record gives one block (sensor, power/monitor, frequency),
// one block per changed channel (RMS) or one block per recorded channel (waveform), each
// opened by its event number, date and time and closed by "END_OF_BLOCK",.
//
// The writer reads records through bounds-checked views: a field past the end of the bytes it
// is given reads as zero, so a damaged record gives odd values but never a read outside it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/analyzer/data_area.h"
#include "common/byte_order.h"

namespace qvr::ascii {

inline constexpr std::size_t kSensorTableSize = 100;

// The sensor table: the first 100 bytes of the data area, the eight sensor entries at 4 + 12 x
// (n - 1). An INITIAL_RMS record replaces the entries it carries, from then on.
class SensorTable {
 public:
  SensorTable() = default;
  // The first 100 bytes of a data area (zeros past its end).
  static SensorTable from_data_area(ByteView data_area);
  // Sensor 1 to 8; an all-zero entry for any other number.
  analyzer::SensorEntry entry(int sensor) const;
  // Applies the sensor updates of an RMS record whose transition-code word is 8888h (the
  // only records that carry them): for each set bit n - 1 of the mask at record byte 187, in
  // ascending order, the next 12-byte entry from record offset 252 replaces sensor n's entry.
  // Entries that do not lie wholly inside the record are not taken. Other records change
  // nothing.
  void apply_updates(ByteView record);
  const std::array<std::uint8_t, kSensorTableSize>& bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, kSensorTableSize> bytes_{};
};

// What a record is written as, from its flags byte and (waveforms) its version byte.
enum class AsciiBlockKind {
  power_monitor,
  frequency,
  sensor,
  rms,
  waveform,
  incompatible,
  unknown
};
AsciiBlockKind ascii_block_kind(ByteView record);

// MMDDYY of an analyzer day number (day 0 = 1 January 1986), YY the last two digits of the
// year; HHMMSScc of hundredths of a second.
std::string ascii_date(std::uint32_t analyzer_day);
std::string ascii_time(std::uint32_t hundredths);

class AsciiWriter {
 public:
  explicit AsciiWriter(SensorTable table) : table_(table) {}
  // Appends the blocks of record (its bytes from its first byte on) to out.
  void write_event(ByteView record, std::string& out);
  // A record that is not written: only its sensor-table update is applied.
  void skip_event(ByteView record) { table_.apply_updates(record); }
  // The number the next block header gets; starts at 1, one more for every block header.
  int block_counter() const { return block_counter_; }
  const SensorTable& sensor_table() const { return table_; }

 private:
  void header(ByteView record, std::string& out);
  void write_sensor(ByteView record, std::string& out);
  void write_power_monitor(ByteView record, std::string& out);
  void write_frequency(ByteView record, std::string& out);
  void write_rms(ByteView record, std::string& out);
  void write_waveform(ByteView record, std::string& out);
  SensorTable table_;
  int block_counter_ = 1;
};

}  // namespace qvr::ascii
