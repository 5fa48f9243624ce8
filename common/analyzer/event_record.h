// Raw event records of the analyzer's chain: the 90-byte header and the bodies of waveform and
// RMS records.
//
// EventRecord is a non-owning view of one record's bytes inside the data area. EventRecord::
// parse checks that the record is long enough for its header and for the body its kind needs,
// so every accessor reads inside the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/analyzer/data_area.h"
#include "common/analyzer/encodings.h"
#include "common/analyzer/range_codes.h"
#include "common/byte_order.h"
#include "common/result.h"

namespace qvr::analyzer {

inline constexpr std::size_t kRecordHeaderSize = 90;

// Event kinds: the low five bits of the flags byte.
enum class EventKind {
  power_monitor,  // 00h
  frequency,      // 01h
  sensor,         // 02h
  waveform,       // 0Ch
  rms,            // 10h
  other,          // any other code: not converted
};
EventKind event_kind_of(std::uint8_t kind_code);

// Transition codes of waveform and RMS records (4 bits per channel).
enum TransitionCode : int {
  kTransitionNone = 0,
  kNormalToHi = 1,
  kNormalToLo = 2,
  kHiToNormal = 3,
  kLoToNormal = 4,
  kDec = 5,
  kInc = 6,
  kPseudoPrime = 7,
  kInitialRms = 8,
  kPseudo = 9,
  kHiToLo = 10,
  kLoToHi = 11,
};
// Transition-code word of an RMS record without channel blocks (all channels PSEUDO).
inline constexpr std::uint16_t kNoChannelBlocksWord = 0x9999;
// Transition-code word of an RMS record that carries a new setup and sensor updates (all
// channels INITIAL_RMS).
inline constexpr std::uint16_t kInitialRmsWord = 0x8888;

// Channel summary of a waveform record (12 bytes per recorded channel).
struct ChannelSummary {
  std::uint16_t rms_max_word = 0;  // compact number
  std::uint16_t rms_min_word = 0;  // compact number
  std::uint16_t impulse_count = 0;
  std::uint16_t positive_peak_word = 0;  // signed, peak-scale units
  std::uint16_t negative_peak_word = 0;  // signed, peak-scale units
  std::uint16_t phase_degrees = 0;       // phase of the worst impulse

  double rms_max() const { return compact_value(rms_max_word); }
  double rms_min() const { return compact_value(rms_min_word); }
};
inline constexpr std::size_t kChannelSummarySize = 12;

// Waveform body: the sample stream, the FF00h end word and the channel summaries. The layout
// follows from the record length L and the number c of recorded channels: sample bytes =
// L - 92 - 12c, end word at 90 + sample bytes, summaries right after it.
class WaveformBody {
 public:
  std::size_t sample_bytes() const { return sample_bytes_; }
  // Number of whole sample words (an odd byte count leaves its last byte out).
  std::size_t sample_count() const { return sample_bytes_ / 2; }
  // Sample word i (0 <= i < sample_count(); 0 beyond).
  std::uint16_t sample_word(std::size_t i) const {
    return i < sample_count() ? record_.be16(kRecordHeaderSize + 2 * i) : 0;
  }
  SampleWord sample(std::size_t i) const { return decode_sample(sample_word(i)); }
  // The word where the layout puts the end word; FF00h in a sound record.
  std::uint16_t end_word() const { return record_.be16(end_word_offset()); }
  bool end_word_ok() const { return end_word() == kSampleEndWord; }
  // Record offsets of the end word and of the first channel summary.
  std::size_t end_word_offset() const { return kRecordHeaderSize + sample_bytes_; }
  std::size_t summaries_offset() const { return end_word_offset() + 2; }
  // Summary of the k-th recorded channel (0-based, in channel order A to D).
  int summary_count() const { return summary_count_; }
  ChannelSummary summary(int k) const;

 private:
  friend class EventRecord;
  WaveformBody(ByteView record, std::size_t sample_bytes, int summary_count)
      : record_(record), sample_bytes_(sample_bytes), summary_count_(summary_count) {}
  ByteView record_;
  std::size_t sample_bytes_ = 0;
  int summary_count_ = 0;
};

// RMS channel block (20 bytes per channel, A at 90 ... D at 150).
struct RmsChannelBlock {
  std::uint16_t extreme_word = 0;   // compact number
  std::uint16_t word2 = 0;          // not interpreted
  std::uint16_t previous_word = 0;  // compact number
  std::uint32_t day_number = 0;     // analyzer day number
  std::uint32_t time_hundredths = 0;
  std::uint16_t high_limit_word = 0;   // compact number
  std::uint16_t low_limit_word = 0;    // compact number
  std::uint16_t sensitivity_word = 0;  // compact number
};
inline constexpr std::size_t kRmsBlocksOffset = 90;
inline constexpr std::size_t kRmsBlockSize = 20;
inline constexpr std::size_t kRmsBlocksEnd = kRmsBlocksOffset + 4 * kRmsBlockSize;  // 170
inline constexpr std::size_t kSensorUpdateWordOffset = 186;
inline constexpr std::size_t kInitialSetupOffset = 188;
inline constexpr std::size_t kSensorUpdatesOffset = 252;

// One sensor entry carried by an INITIAL_RMS record.
struct SensorUpdate {
  int sensor_index = 0;           // 0 (sensor 1) to 7 (sensor 8)
  std::size_t record_offset = 0;  // where the 12-byte entry lies in the record
  SensorEntry entry;
};

// RMS body: channel blocks unless the transition word is 9999h; with 8888h also the
// sensor-update word, the setup now in force and the sensor entries that replace earlier ones.
class RmsBody {
 public:
  bool has_channel_blocks() const { return has_blocks_; }
  // Record offset of channel 0 (A) to 3 (D)'s block.
  static constexpr std::size_t block_offset(int channel) {
    return kRmsBlocksOffset + kRmsBlockSize * static_cast<std::size_t>(channel);
  }
  // Block of channel 0-3; all zero when the record has no blocks.
  RmsChannelBlock block(int channel) const;

  bool is_initial_rms() const { return initial_; }
  // The word at 186 (its low byte is the sensor-update mask); 0 unless INITIAL_RMS.
  std::uint16_t sensor_update_word() const {
    return initial_ ? record_.be16(kSensorUpdateWordOffset) : 0;
  }
  std::uint8_t sensor_update_mask() const {
    return static_cast<std::uint8_t>(sensor_update_word());
  }
  // The setup block at 188; all zero unless INITIAL_RMS.
  SetupBlock setup() const;
  // Sensor updates in ascending bit order; i from 0 to sensor_update_count() - 1.
  int sensor_update_count() const;
  SensorUpdate sensor_update(int i) const;

 private:
  friend class EventRecord;
  RmsBody(ByteView record, bool has_blocks, bool initial)
      : record_(record), has_blocks_(has_blocks), initial_(initial) {}
  ByteView record_;
  bool has_blocks_ = false;
  bool initial_ = false;
};

class EventRecord {
 public:
  // Checks that record (exactly the record's bytes: from its address up to the next record or
  // the end address) holds the 90-byte header and the body its kind needs: for a waveform
  // record the end word and one summary per recorded channel; for an RMS record the four
  // channel blocks (unless 9999h) and, for 8888h, the setup block and the sensor entries.
  // address is the record's analyzer address.
  static Result<EventRecord> parse(ByteView record, std::uint32_t address);
  // The view would outlive temporary bytes.
  static Result<EventRecord> parse(std::vector<std::uint8_t>&&, std::uint32_t) = delete;

  ByteView bytes() const { return bytes_; }
  std::size_t length() const { return bytes_.size(); }
  std::uint32_t address() const { return address_; }
  // Data-area offset of the record's first byte.
  std::size_t offset() const { return address_ - kDataAreaBaseAddress; }

  // Header fields.
  int number() const { return bytes_.be16(0); }
  std::uint8_t flags() const { return bytes_.u8(2); }
  std::uint8_t kind_code() const { return flags() & 0x1F; }
  EventKind kind() const { return event_kind_of(kind_code()); }
  std::uint8_t channel_mask_byte() const { return bytes_.u8(3); }
  std::uint32_t link() const { return bytes_.be32(4); }
  std::uint32_t word8_long() const { return bytes_.be32(8); }
  std::uint32_t time_hundredths() const { return bytes_.be32(12); }
  std::uint32_t day_number() const { return bytes_.be32(16); }
  // Kind-specific words 1 to 4 (offsets 20, 22, 24, 26); 0 for n outside 1-4.
  std::uint16_t word(int n) const;
  std::uint16_t word28() const { return bytes_.be16(28); }
  // Index of the active setup, 0 to 15 (waveform, RMS).
  int setup_index() const { return bytes_.be16(30) & 0x0F; }
  std::uint16_t transition_word() const { return bytes_.be16(34); }
  // Transition code of channel 0 (A) to 3 (D).
  int transition_code(int channel) const;
  // Channel byte of channel 0-3 (offset 36 + channel): bit 7 recorded, bits 0-3 range code.
  std::uint8_t channel_byte(int channel) const;
  bool channel_recorded(int channel) const { return (channel_byte(channel) & 0x80) != 0; }
  int range_code(int channel) const { return channel_byte(channel) & 0x0F; }
  const RangeInfo& range(int channel) const { return range_info(range_code(channel)); }
  int recorded_channel_count() const;
  std::uint8_t firmware_version() const { return bytes_.u8(40); }
  // The 42 characters at offset 48, as stored.
  std::string site_text() const { return bytes_.text(48, 42); }

  // Power/monitor records: word 1 is 1 on, 2 off; word 3 is 0 system power, 1 monitoring.
  bool is_power_on() const { return word(1) == 1; }
  // Frequency records: the "from" and "to" frequencies in tenths of a hertz, nullopt for an
  // invalid period count (a "from" of 0 or FFFFh marks an initial frequency event).
  std::optional<int> from_frequency_tenths() const { return frequency_tenths(word(1)); }
  std::optional<int> to_frequency_tenths() const { return frequency_tenths(word(2)); }
  // Sensor records: 0 (sensor 1) to 7 (sensor 8) when word 1 has exactly one of its low eight
  // bits set and no other; nullopt otherwise, so that no sensor entry outside 1-8 is looked up.
  std::optional<int> sensor_index() const;
  // Raw reading before (nullopt for FFFFh = none) and after the change.
  std::optional<std::uint16_t> sensor_raw_before() const;
  std::uint16_t sensor_raw_after() const { return word(3); }

  // Bodies; only meaningful for their kind (an empty body otherwise).
  WaveformBody waveform() const;
  RmsBody rms() const;

 private:
  EventRecord(ByteView bytes, std::uint32_t address) : bytes_(bytes), address_(address) {}
  ByteView bytes_;
  std::uint32_t address_ = 0;
};

}  // namespace qvr::analyzer
