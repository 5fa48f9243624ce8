// The event index file 433DAT\INDX<site ID>.DTA: a 145-byte header record and one 145-byte
// record per event (per recorded channel for waveform and RMS events), little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/result.h"

namespace qvr::database {

inline constexpr std::size_t kIndexRecordSize = 145;

// Index record types.
inline constexpr int kTypeFrequency = 0;
inline constexpr int kTypeSensor = 1;
inline constexpr int kTypeWaveform = 2;
inline constexpr int kTypePowerOn = 3;
inline constexpr int kTypePowerOff = 4;
// RMS records: kTypeRmsBase + the channel's transition code (16 to 27).
inline constexpr int kTypeRmsBase = 16;

struct IndexHeader {
  std::array<std::uint8_t, 65> opening{};  // the first 65 bytes of the transfer file
  float record_count = 1;                  // records including the header
  int channel_mask = 0;                    // bits 0-3: channels A-D recorded
  int sensor_mask = 0;                     // bits 0-7: sensors 1-8 have events
  char frequency_flag = 'N';               // 'Y' when a frequency event is present

  std::array<std::uint8_t, kIndexRecordSize> encode() const;
  static IndexHeader decode(ByteView record);
};

struct IndexRecord {
  std::int32_t date = 0;  // program day number
  std::int32_t time = 0;  // hundredths of a second since midnight
  int event_number = 0;
  std::int32_t data_offset = 0;  // 1-based position in the graph file
  int last_sample_index = 0;
  int type = 0;
  int channel = 0;  // character code: 'A'-'D', '1'-'8'
  float value1 = 0;
  float value2 = 0;
  float duration_count = 0;
  float previous_rms = 0;
  float rms_maximum = 0;
  float rms_minimum = 0;
  float impulse_peak_positive = 0;
  float impulse_peak_negative = 0;
  float rms_value = 0;
  int impulse_phase = 0;
  int raw_word28 = 0;
  int setup_number = 0;
  std::string channel_units = std::string(7, ' ');  // 7 characters
  float waveform_scale = 0;
  std::int32_t setup_offset = 0;  // 1-based position in the graph file
  float high_limit = 0;
  float low_limit = 0;
  float sensitivity = 0;
  std::string units_text = std::string(10, ' ');  // 10 characters
  std::string site_text = std::string(42, ' ');   // 42 characters

  // Bytes 28 to 31 (zero in every record the conversion writes) are not kept.
  std::array<std::uint8_t, kIndexRecordSize> encode() const;
  static IndexRecord decode(ByteView record);

  bool operator==(const IndexRecord&) const = default;
};

// A whole index file in memory.
struct IndexFile {
  IndexHeader header;
  std::vector<IndexRecord> records;  // records 2 onwards

  std::vector<std::uint8_t> encode() const;
};

// Reads an index file image. The header's record count is checked against the file's
// length: a count that is not a whole number of at least 1, or more records than the file
// holds, is an error (readers never trust a count past the end of the file). The error says
// what is wrong with the file ("its record count does not match its length"); the caller
// names the file.
Result<IndexFile> decode_index_file(ByteView file);

}  // namespace qvr::database
