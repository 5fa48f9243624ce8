/*
 * Splits one event record into header fields and a body that depends on its kind.
 * EventRecord::parse first checks that the record is long enough for the parts its kind and
 * transition word call for; waveform() and rms() then build bodies over the same bytes, which
 * decode summaries, blocks and sensor updates on demand. Asking for the wrong kind of body gives
 * an empty one, and an index out of range gives a default value, so callers must check these
 * themselves if the difference matters.
 */
#include "common/analyzer/event_record.h"

#include <bit>

namespace qvr::analyzer {

namespace {

// Also called for a record shorter than its header, so the number in the message may then come
// from missing bytes.
Error too_short(const EventRecord& record, std::uint32_t address, std::size_t needed,
                const std::string& what) {
  return make_error("Event record " + std::to_string(record.number()) + " at address " +
                    address_text(address) + " is " + std::to_string(record.length()) +
                    " bytes long, too short for " + what + " (" + std::to_string(needed) +
                    " bytes).");
}

}  // namespace

// An unknown code is not an error: it becomes other, and parse then asks only for a complete
// header.
EventKind event_kind_of(std::uint8_t kind_code) {
  switch (kind_code) {
    case 0x00:
      return EventKind::power_monitor;
    case 0x01:
      return EventKind::frequency;
    case 0x02:
      return EventKind::sensor;
    case 0x0C:
      return EventKind::waveform;
    case 0x10:
      return EventKind::rms;
    default:
      return EventKind::other;
  }
}

// k is a position among the stored summaries, not a channel number. With two channels recorded,
// only 0 and 1 are valid, whichever channels they are.
ChannelSummary WaveformBody::summary(int k) const {
  if (k < 0 || k >= summary_count_) return {};
  std::size_t at = summaries_offset() + kChannelSummarySize * static_cast<std::size_t>(k);
  ChannelSummary s;
  s.rms_max_word = record_.be16(at);
  s.rms_min_word = record_.be16(at + 2);
  s.impulse_count = record_.be16(at + 4);
  s.positive_peak_word = record_.be16(at + 6);
  s.negative_peak_word = record_.be16(at + 8);
  s.phase_degrees = record_.be16(at + 10);
  return s;
}

// Indexed by the channel itself, unlike the waveform summaries, since all four blocks are either
// present or absent together.
RmsChannelBlock RmsBody::block(int channel) const {
  if (!has_blocks_ || channel < 0 || channel >= kChannelCount) return {};
  std::size_t at = block_offset(channel);
  RmsChannelBlock b;
  b.extreme_word = record_.be16(at);
  b.word2 = record_.be16(at + 2);
  b.previous_word = record_.be16(at + 4);
  b.day_number = record_.be32(at + 6);
  b.time_hundredths = record_.be32(at + 10);
  b.high_limit_word = record_.be16(at + 14);
  b.low_limit_word = record_.be16(at + 16);
  b.sensitivity_word = record_.be16(at + 18);
  return b;
}

// Only an initial record carries a setup; others give an all-zero block.
SetupBlock RmsBody::setup() const {
  if (!initial_) return SetupBlock{};
  return SetupBlock::read(record_, kInitialSetupOffset);
}

int RmsBody::sensor_update_count() const { return std::popcount(sensor_update_mask()); }

// Update entries are packed without gaps in rising sensor order, so i counts set bits of the mask.
// With mask 12h (bits 1 and 4), i = 1 gives sensor_index 4, read 12 bytes past the first entry.
SensorUpdate RmsBody::sensor_update(int i) const {
  SensorUpdate update;
  if (i < 0 || i >= sensor_update_count()) return update;
  unsigned mask = sensor_update_mask();
  int seen = 0;
  for (int bit = 0; bit < kSensorCount; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    if (seen == i) {
      update.sensor_index = bit;
      update.record_offset = kSensorUpdatesOffset + kSensorEntrySize * static_cast<std::size_t>(i);
      update.entry = SensorEntry::read(record_, update.record_offset);
      break;
    }
    ++seen;
  }
  return update;
}

// Lengths are checked in stages, because fields in one part decide how much must follow. A new
// body part needs its check here, before the accessors rely on it.
Result<EventRecord> EventRecord::parse(ByteView record, std::uint32_t address) {
  EventRecord r(record, address);
  if (record.size() < kRecordHeaderSize) {
    return too_short(r, address, kRecordHeaderSize, "its header");
  }
  switch (r.kind()) {
    case EventKind::waveform: {
      // The 2 is the sample end word. Samples are not demanded, so a record without any still
      // passes.
      std::size_t needed =
          kRecordHeaderSize + 2 +
          kChannelSummarySize * static_cast<std::size_t>(r.recorded_channel_count());
      if (record.size() < needed) {
        return too_short(r, address, needed, "its sample end word and channel summaries");
      }
      break;
    }
    case EventKind::rms: {
      // Without channel blocks, the header is all that is needed.
      if (r.transition_word() == kNoChannelBlocksWord) break;
      if (record.size() < kRmsBlocksEnd)
        return too_short(r, address, kRmsBlocksEnd, "its channel blocks");
      // Only initial records go on to a setup block and sensor updates.
      if (r.transition_word() != kInitialRmsWord) break;
      if (record.size() < kSensorUpdatesOffset) {
        return too_short(r, address, kSensorUpdatesOffset, "its initial setup block");
      }
      // The mask is the low byte of a big-endian word, hence the + 1. Three set bits call for 3 x
      // 12 = 36 more bytes.
      std::size_t updates = static_cast<std::size_t>(
          std::popcount(static_cast<unsigned>(record.u8(kSensorUpdateWordOffset + 1))));
      std::size_t needed = kSensorUpdatesOffset + kSensorEntrySize * updates;
      if (record.size() < needed) return too_short(r, address, needed, "its sensor updates");
      break;
    }
    default:
      break;
  }
  return r;
}

// n counts from 1: word 1 is at byte 20 and word 4 at byte 26.
std::uint16_t EventRecord::word(int n) const {
  if (n < 1 || n > 4) return 0;
  return bytes_.be16(20 + 2 * static_cast<std::size_t>(n - 1));
}

int EventRecord::transition_code(int channel) const {
  if (channel < 0 || channel >= kChannelCount) return kTransitionNone;
  // Each channel has four bits, channel 0 lowest: 0300h gives 3 for channel 2.
  return (transition_word() >> (4 * channel)) & 0x0F;
}

std::uint8_t EventRecord::channel_byte(int channel) const {
  if (channel < 0 || channel >= kChannelCount) return 0;
  return bytes_.u8(36 + static_cast<std::size_t>(channel));
}

int EventRecord::recorded_channel_count() const {
  int count = 0;
  for (int ch = 0; ch < kChannelCount; ++ch) count += channel_recorded(ch) ? 1 : 0;
  return count;
}

std::optional<int> EventRecord::sensor_index() const {
  std::uint16_t bits = word(1);
  // Exactly one of bits 0-7 must be set: 0008h gives index 3, while 0003h and 0100h give nullopt.
  if (bits == 0 || bits > 0xFF || !std::has_single_bit(bits)) return std::nullopt;
  return std::countr_zero(bits);
}

std::optional<std::uint16_t> EventRecord::sensor_raw_before() const {
  std::uint16_t raw = word(2);
  // FFFFh means no value. Other words are returned unmasked; sensor_value drops bits 12-15 itself.
  if (raw == 0xFFFF) return std::nullopt;
  return raw;
}

WaveformBody EventRecord::waveform() const {
  if (kind() != EventKind::waveform) return WaveformBody(ByteView{}, 0, 0);
  int channels = recorded_channel_count();
  // Whatever the record holds beyond these fixed parts is counted as samples.
  std::size_t fixed =
      kRecordHeaderSize + 2 + kChannelSummarySize * static_cast<std::size_t>(channels);
  // parse() guarantees length >= fixed for a waveform record.
  std::size_t sample_bytes = length() >= fixed ? length() - fixed : 0;
  return WaveformBody(bytes_, sample_bytes, channels);
}

RmsBody EventRecord::rms() const {
  if (kind() != EventKind::rms) return RmsBody(ByteView{}, false, false);
  std::uint16_t w = transition_word();
  // These are the comparisons parse uses to choose its length checks, so the two places must
  // change together.
  return RmsBody(bytes_, w != kNoChannelBlocksWord, w == kInitialRmsWord);
}

}  // namespace qvr::analyzer
