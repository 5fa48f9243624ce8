/*
 * Turns a big-endian transfer file into a graph image, which is the same bytes with their fields
 * rewritten little-endian, and an index whose records point into that image. The event records are
 * walked once in file order, while the setup, limits, sensor entries and last RMS values are
 * carried forward from one to the next, so their order matters. Conversion happens wholly in
 * memory; the index and graph files are written in a separate step afterwards. Failures are handed
 * on as a ConversionOutcome, which the writing step returns unchanged.
 */
#include "main/database/conversion.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/analyzer/chain_walker.h"
#include "common/analyzer/data_area.h"
#include "common/analyzer/encodings.h"
#include "common/analyzer/event_record.h"
#include "common/analyzer/range_codes.h"
#include "common/analyzer/transfer_file.h"
#include "common/basic_text.h"
#include "common/day_number.h"

namespace qvr::database {

namespace {

using analyzer::EventKind;
using analyzer::EventRecord;
using analyzer::RangeInfo;

constexpr std::size_t kHeaderSize = analyzer::kTransferHeaderSize;  // 256
constexpr std::int32_t kAddressToPosition = 0x4FFFFF;               // position = address - 4FFFFFh
constexpr int kChannels = analyzer::kChannelCount;
// In a waveform's word 28 or a sensor record's "before" word, this value opens a span of index
// records whose setup fields are filled in later by close_back_fill_span.
constexpr std::uint16_t kBackFillMark = 0xFFFF;

float compact(std::uint16_t word) { return static_cast<float>(analyzer::compact_value(word)); }

// The graph image being built: a copy of the transfer file whose fields are rewritten
// little-endian, each one read big-endian from the untouched original.
class GraphImage {
 public:
  // Since reads go to the original and writes to the copy, rewriting a field twice gives the same
  // result instead of swapping it back.
  explicit GraphImage(ByteView original)
      : original_(original), bytes_(original.data(), original.data() + original.size()) {}

  // Rewrites the 16- or 32-bit field at a file offset in little-endian order.
  void word(std::size_t offset) {
    put_le16(std::span<std::uint8_t>(bytes_), offset, original_.be16(offset));
  }
  void longword(std::size_t offset) {
    put_le32(std::span<std::uint8_t>(bytes_), offset, original_.be32(offset));
  }
  // Stores a value given by the caller rather than the one at the same offset; the regrouped
  // sample words need this because they change places.
  void put_word(std::size_t offset, std::uint16_t value) {
    put_le16(std::span<std::uint8_t>(bytes_), offset, value);
  }
  // A setup block at a file offset: the 32-bit value +0, 22 words +4 to +46, the word +62.
  void setup_block(std::size_t offset) {
    longword(offset);
    // Bytes 48 to 61 of the block are not touched and stay as received.
    for (std::size_t w = 4; w <= 46; w += 2) word(offset + w);
    word(offset + 62);
  }
  // A sensor entry: words +0, +2 and +10.
  void sensor_entry(std::size_t offset) {
    word(offset);
    word(offset + 2);
    word(offset + 10);
  }

  // Moves the image out, so this must be the last use of the object.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  ByteView original_;
  std::vector<std::uint8_t> bytes_;
};

// A channel of a waveform or RMS record's channel list.
struct ListedChannel {
  int number = 0;  // 0 A ... 3 D
  const RangeInfo* range = nullptr;
  int transition_code = 0;
};

// Lists the recorded channels in the order A to D. An entry's place in the list can differ from
// its channel number: with only A and C recorded, C is number 2 but stands at place 1, and its
// waveform summary is found by that place.
std::vector<ListedChannel> channel_list(const EventRecord& record) {
  std::vector<ListedChannel> list;
  for (int ch = 0; ch < kChannels; ++ch) {
    if (!record.channel_recorded(ch)) continue;
    list.push_back({ch, &record.range(ch), record.transition_code(ch)});
  }
  return list;
}

// Exactly 7 characters: shorter units are padded with blanks, longer ones are cut.
std::string units_field(const RangeInfo& range) {
  std::string units(range.units);
  units.resize(7, ' ');
  return units;
}

// Running state of one conversion.
class Converter {
 public:
  // The area and the hooks are kept by reference and must outlive the object. One object serves
  // one conversion, because run moves the results out and the running state is not reset.
  Converter(ByteView file, const analyzer::DataArea& area, const ConversionHooks& hooks)
      : file_(file), area_(area), hooks_(hooks), graph_(file) {}

  ConversionOutcome run();

 private:
  struct SensorState {
    analyzer::SensorEntry entry;
    // Counted from 1, as file positions in the index are; it names the place of the entry now in
    // force.
    std::int32_t position = 0;
  };

  void convert_head();
  void convert_header(const EventRecord& record, std::size_t at);
  IndexRecord& new_record(const EventRecord& record);
  void convert_waveform(const EventRecord& record, std::size_t at);
  void convert_rms(const EventRecord& record, std::size_t at);
  void convert_sensor(const EventRecord& record);
  void convert_frequency(const EventRecord& record);
  void convert_power(const EventRecord& record);
  void close_back_fill_span();
  void remember_rms_values(const EventRecord& record);
  // The number of the index record added last. The index header counts as record 1, so the first
  // event's record is number 2 and record n lies at records[n - 2].
  std::int32_t record_count() const { return static_cast<std::int32_t>(index_.records.size()) + 1; }

  ByteView file_;
  const analyzer::DataArea& area_;
  const ConversionHooks& hooks_;
  GraphImage graph_;
  IndexFile index_;

  std::array<SensorState, analyzer::kSensorCount> sensors_{};
  // The position, counted from 1, of the setup block in force. An initial RMS record moves it to
  // the setup block that the record carries itself.
  std::int32_t setup_offset_ = kFirstSetupPosition;
  // Limits in the channel's units, taken from the last initial RMS record; they are 0 until one
  // has been converted.
  std::array<float, kChannels> high_{}, low_{}, sensitivity_{};
  // The RMS words of the last waveform or RMS record, for the next waveform to show as its
  // previous value.
  std::array<float, kChannels> previous_rms_{};
  // The previous value of the channel block last converted for each channel.
  std::array<float, kChannels> block_previous_{};
  // A span is open from the start, because records before the first initial RMS record do not yet
  // know their setup.
  std::int32_t back_fill_start_ = 2;  // an index record number; 0 = no open span
  // Events numbered below 10000 are regular, those from 10000 up are extra.
  int regular_ = 0;
  int extra_ = 0;
};

void Converter::convert_head() {
  graph_.word(kHeaderSize + 0);
  graph_.word(kHeaderSize + 2);
  for (int i = 0; i < analyzer::kSensorCount; ++i) {
    const std::size_t offset = analyzer::DataArea::sensor_offset(i);
    graph_.sensor_entry(kHeaderSize + offset);
    // The decoded entry comes from the data area, the position from the file: header size plus
    // offset, plus 1 because positions count from 1.
    sensors_[static_cast<std::size_t>(i)] = {area_.sensor(i),
                                             static_cast<std::int32_t>(kHeaderSize + offset + 1)};
  }
  for (int j = 0; j < analyzer::kSetupCount; ++j) {
    graph_.setup_block(kHeaderSize + analyzer::DataArea::setup_offset(j));
  }
  graph_.longword(kHeaderSize + analyzer::kEndAddressOffset);
  graph_.word(kHeaderSize + analyzer::kEventCountOffset);
}

// The header fields every record has, then those that depend on its kind; at is the record's
// file offset.
void Converter::convert_header(const EventRecord& record, std::size_t at) {
  const int kind = record.kind_code();
  graph_.word(at + 0);
  graph_.word(at + 2);  // flags and channel mask byte change places
  for (std::size_t offset : {4, 8, 12, 16}) graph_.longword(at + offset);
  graph_.word(at + 20);
  graph_.word(at + 22);
  // Records of kind 01h or lower keep their bytes from 24 on as received, and those of kind 02h
  // keep theirs from 26 on. convert_power and convert_sensor rely on this and read those raw bytes
  // little-endian from the file.
  if (kind > 0x01) graph_.word(at + 24);
  if (kind > 0x02) {
    for (std::size_t offset : {26, 28, 30, 34}) graph_.word(at + offset);
    graph_.longword(at + 36);
  }
}

// Adds an index record with the fields that all kinds share. The reference points into the vector
// and is good only until the next record is added, so fill in the rest before calling this again.
IndexRecord& Converter::new_record(const EventRecord& record) {
  IndexRecord& r = index_.records.emplace_back();
  // The index field is 32 bits wide; a day number near its end wraps there (as the analyzer's
  // own 32-bit arithmetic would) instead of overflowing.
  r.date = static_cast<std::int32_t>(
      program_day_from_analyzer(static_cast<std::int32_t>(record.day_number())));
  r.time = static_cast<std::int32_t>(record.time_hundredths());
  r.event_number = static_cast<std::int16_t>(record.number());
  r.site_text = record.site_text();
  return r;
}

// Regroups the sample words by channel and adds one index record for each recorded channel. The
// words of the channels come mixed in one area: A1 B1 A2 B2 is stored as A1 A2 B1 B2, so that each
// channel is one unbroken run its index record can point to.
void Converter::convert_waveform(const EventRecord& record, std::size_t at) {
  const auto channels = channel_list(record);
  for (const auto& ch : channels) index_.header.channel_mask |= 1 << ch.number;

  const analyzer::WaveformBody body = record.waveform();
  const std::size_t area_bytes = std::min(body.sample_bytes(), kMaxSampleAreaBytes);
  const std::size_t area_words = area_bytes / 2;
  // The area's very last word is never taken.
  const std::size_t usable_words = area_words > 0 ? area_words - 1 : 0;
  const std::int32_t position = static_cast<std::int32_t>(at) + 1;
  const bool blank_site = record.transition_word() == analyzer::kNoChannelBlocksWord;

  // The words are read once; each channel's pass then only compares the channel bits.
  std::vector<std::uint16_t> words(usable_words);
  for (std::size_t i = 0; i < usable_words; ++i) words[i] = body.sample_word(i);
  std::vector<std::uint16_t> output;
  output.reserve(area_words);
  for (std::size_t k = 0; k < channels.size(); ++k) {
    const ListedChannel& ch = channels[k];
    const RangeInfo& range = *ch.range;
    // The summaries stand in list order, hence k and not the channel number.
    const std::size_t summary_at = at + body.summaries_offset() + analyzer::kChannelSummarySize * k;
    for (std::size_t w = 0; w < analyzer::kChannelSummarySize; w += 2) graph_.word(summary_at + w);
    const analyzer::ChannelSummary summary = body.summary(static_cast<int>(k));

    const std::size_t first_word = output.size();
    // Both extremes start at 0, so the largest value is never negative and the smallest never
    // positive.
    double largest = 0;
    double smallest = 0;
    // Starting at -1 makes the first sample land on 0, whether it is plain or an impulse. A
    // channel without samples keeps -1.
    long duration = -1;
    bool after_impulse = false;
    for (const std::uint16_t word : words) {
      // Bits 13 and 14 hold the channel: 2000h gives 1 (B), 4000h gives 2 (C). Words of a channel
      // that is not in the list reach no pass and drop out of the graph.
      if (((word >> 13) & 3) != ch.number) continue;
      const analyzer::SampleWord sample = analyzer::decode_sample(word);
      output.push_back(word);
      double v;
      if (sample.impulse) {
        v = analyzer::impulse_sample_counts(sample.value, range);
        duration += 1;
        after_impulse = true;
      } else {
        v = sample.value;
        // A plain sample moves the count to the next multiple of 256, an impulse sample adds 1.
        // Three plain samples give 0, 256, 512; an impulse then gives 513. The first plain sample
        // after an impulse adds nothing, and the one after that goes on to 768.
        if (!after_impulse) {
          duration += 256;
          duration -= duration % 256;
        }
        after_impulse = false;
      }
      largest = std::max(largest, v);
      smallest = std::min(smallest, v);
    }
    const std::size_t taken = output.size() - first_word;

    IndexRecord& r = new_record(record);
    // Position of this channel's first word. For a record at offset 1000 whose first channel has
    // 100 words, the second channel starts at 1001 + 90 + 200 = 1291.
    r.data_offset = position + 90 + static_cast<std::int32_t>(2 * first_word);
    // The index counts from 0, so an empty channel gets -1; the cap on the count holds it to 32766
    // at most.
    r.last_sample_index = static_cast<int>(std::min<std::size_t>(taken, 32767)) - 1;
    r.type = kTypeWaveform;
    r.channel = 'A' + ch.number;
    r.value1 = static_cast<float>(range.waveform_scale * largest);
    r.value2 = static_cast<float>(range.waveform_scale * smallest);
    r.duration_count = static_cast<float>(duration);
    // Still the value from the record before, because remember_rms_values runs only after the last
    // channel.
    r.previous_rms = previous_rms_[static_cast<std::size_t>(ch.number)];
    r.rms_maximum = static_cast<float>(summary.rms_max());
    r.rms_minimum = static_cast<float>(summary.rms_min());
    r.impulse_peak_positive =
        static_cast<float>(analyzer::impulse_peak_units(summary.positive_peak_word, range));
    r.impulse_peak_negative =
        static_cast<float>(analyzer::impulse_peak_units(summary.negative_peak_word, range));
    r.rms_value = compact(record.word(ch.number + 1));
    r.impulse_phase = static_cast<std::int16_t>(summary.phase_degrees);
    r.raw_word28 = static_cast<std::int16_t>(record.word28());
    r.setup_number = record.setup_index() + 1;
    r.channel_units = units_field(range);
    r.waveform_scale = range.waveform_scale;
    // The setup position and limits known so far. If the record lies in an open back-fill span,
    // close_back_fill_span replaces them later.
    r.setup_offset = setup_offset_;
    r.high_limit = high_[static_cast<std::size_t>(ch.number)];
    r.low_limit = low_[static_cast<std::size_t>(ch.number)];
    r.sensitivity = sensitivity_[static_cast<std::size_t>(ch.number)];
    if (blank_site) r.site_text = std::string(42, ' ');
    if (record.word28() == kBackFillMark && back_fill_start_ == 0)
      back_fill_start_ = record_count();
  }

  // The placed words, then zero words up to the end of the area.
  const std::size_t area_at = at + analyzer::kRecordHeaderSize;
  // Writing zeros behind the placed words wipes what is left of the received words, including the
  // last one and any that were dropped. Without this the old big-endian words would remain there.
  for (std::size_t i = 0; i < area_words; ++i) {
    graph_.put_word(area_at + 2 * i, i < output.size() ? output[i] : 0);
  }
  remember_rms_values(record);
}

// Must run after a record's index records are made, or a waveform would show its own RMS as the
// previous one. All four channels are taken, recorded or not.
void Converter::remember_rms_values(const EventRecord& record) {
  for (int ch = 0; ch < kChannels; ++ch) {
    previous_rms_[static_cast<std::size_t>(ch)] = compact(record.word(ch + 1));
  }
}

// Adds one index record per recorded channel. An initial RMS record also brings a new setup and
// sensor entries; these are taken over first, so that its own index records already carry the new
// limits.
void Converter::convert_rms(const EventRecord& record, std::size_t at) {
  const auto channels = channel_list(record);
  for (const auto& ch : channels) index_.header.channel_mask |= 1 << ch.number;
  const std::int32_t position = static_cast<std::int32_t>(at) + 1;
  const analyzer::RmsBody body = record.rms();
  const bool blank_site = record.transition_word() == analyzer::kNoChannelBlocksWord;

  // Without channel blocks nothing is read behind the header, and the previous values of the last
  // record that had blocks stay in use.
  if (body.has_channel_blocks()) {
    // All four blocks are rewritten, even those of channels that were not recorded. Bytes 2 and 3
    // of each block stay as received.
    for (int ch = 0; ch < kChannels; ++ch) {
      const std::size_t block_at = at + analyzer::RmsBody::block_offset(ch);
      for (std::size_t w : {0, 4, 14, 16, 18}) graph_.word(block_at + w);
      graph_.longword(block_at + 6);
      graph_.longword(block_at + 10);
      block_previous_[static_cast<std::size_t>(ch)] = compact(body.block(ch).previous_word);
    }
    if (body.is_initial_rms()) {
      graph_.word(at + analyzer::kSensorUpdateWordOffset);
      graph_.setup_block(at + analyzer::kInitialSetupOffset);
      setup_offset_ = position + static_cast<std::int32_t>(analyzer::kInitialSetupOffset);
      const analyzer::SetupBlock setup = body.setup();
      for (int ch = 0; ch < kChannels; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        // Cleared for all channels first, so that a channel missing from this record does not keep
        // the limits of an older setup.
        high_[c] = low_[c] = sensitivity_[c] = 0;
      }
      for (const auto& ch : channels) {
        const auto c = static_cast<std::size_t>(ch.number);
        high_[c] = static_cast<float>(
            analyzer::limit_units(setup.high_limit_counts(ch.number), *ch.range));
        low_[c] =
            static_cast<float>(analyzer::limit_units(setup.low_limit_counts(ch.number), *ch.range));
        sensitivity_[c] = static_cast<float>(
            analyzer::limit_units(setup.sensitivity_counts(ch.number), *ch.range));
      }
      for (int i = 0; i < body.sensor_update_count(); ++i) {
        const analyzer::SensorUpdate update = body.sensor_update(i);
        graph_.sensor_entry(at + update.record_offset);
        // Later sensor events are scaled with this new entry and point to its place inside this
        // record, not to the one in the head of the data area.
        sensors_[static_cast<std::size_t>(update.sensor_index)] = {
            update.entry, position + static_cast<std::int32_t>(update.record_offset)};
      }
    }
  }

  for (const auto& ch : channels) {
    const auto c = static_cast<std::size_t>(ch.number);
    IndexRecord& r = new_record(record);
    // Blocks are found by channel number, not by place in the list, since a record has a block for
    // each of the four channels: D lies 60 bytes behind A even when only D was recorded.
    r.data_offset = position + 90 + 20 * ch.number;
    r.last_sample_index = 20;
    r.type = kTypeRmsBase + ch.transition_code;
    r.channel = 'A' + ch.number;
    // Taken from the channel's block in an RMS record, unlike a waveform, which uses the RMS of
    // the record before it.
    r.previous_rms = block_previous_[c];
    r.rms_maximum = r.rms_minimum = r.rms_value = compact(record.word(ch.number + 1));
    r.setup_number = record.setup_index() + 1;
    r.channel_units = units_field(*ch.range);
    r.waveform_scale = ch.range->waveform_scale;
    r.setup_offset = setup_offset_;
    r.high_limit = high_[c];
    r.low_limit = low_[c];
    r.sensitivity = sensitivity_[c];
    if (blank_site) r.site_text = std::string(42, ' ');
  }
  remember_rms_values(record);
}

void Converter::convert_sensor(const EventRecord& record) {
  // A sensor word without exactly one of its eight sensor bits names no sensor entry: such a
  // record gives no index record rather than one that points at nothing.
  const std::optional<int> sensor = record.sensor_index();
  if (!sensor) return;
  // Sensors count from 1 in the index, so the channel field holds the digits '1' to '8'.
  const int k = *sensor + 1;
  index_.header.sensor_mask |= 1 << *sensor;
  const SensorState& state = sensors_[static_cast<std::size_t>(*sensor)];
  const float low = static_cast<float>(state.entry.full_scale_low);
  // Maps a 12-bit reading onto the sensor's full scale, 0 to the low end and 4095 to the high end.
  // With a scale of 0 to 100, a reading of 2048 gives about 50.01.
  const float factor =
      static_cast<float>(state.entry.full_scale_high - state.entry.full_scale_low) / 4095.0f;
  const std::uint16_t before = record.word(2);
  const std::uint16_t after = record.word(3);

  IndexRecord& r = new_record(record);
  r.type = kTypeSensor;
  r.channel = '0' + k;
  // The mark has to be tested on the whole word: masked to 12 bits it would be 4095 and pass for a
  // full-scale reading.
  r.value1 = before == kBackFillMark ? -1.0f : static_cast<float>(before & 0x0FFF) * factor + low;
  r.value2 = static_cast<float>(after & 0x0FFF) * factor + low;
  r.setup_number = k;
  r.impulse_phase = static_cast<std::int16_t>(state.entry.word10);
  // Word 28 is converted only for kinds above 02h: a sensor record's field keeps the two bytes
  // as received (their little-endian reading), as other readers of the files expect.
  r.raw_word28 = static_cast<std::int16_t>(file_.le16(kHeaderSize + record.offset() + 28));
  std::string units = state.entry.units;
  units.resize(10, ' ');
  r.units_text = units;
  r.setup_offset = state.position;
  if (before == kBackFillMark && back_fill_start_ == 0) back_fill_start_ = record_count();
}

// Gives the records of the open span the setup and sensor entries now in force. Call it before
// adding the record that closes the span, as convert_frequency does. With no record written yet
// the loop does not run, because the span starts at 2 and the count is 1.
void Converter::close_back_fill_span() {
  if (back_fill_start_ == 0) return;
  // Every index record from the span start up to the last one written.
  for (std::int32_t n = back_fill_start_; n <= record_count(); ++n) {
    // Record numbers start at 2: a span from 5 to 9 covers records[3] to records[7].
    IndexRecord& r = index_.records[static_cast<std::size_t>(n - 2)];
    if (r.type == kTypeSensor) {
      const int sensor = r.channel - '1';
      if (sensor >= 0 && sensor < analyzer::kSensorCount) {
        // Only the position changes; the values scaled with the earlier entry are left alone. RMS
        // records in the span match neither branch and stay as they are.
        r.setup_offset = sensors_[static_cast<std::size_t>(sensor)].position;
      }
    } else if (r.type == kTypeWaveform) {
      const int ch = r.channel - 'A';
      if (ch >= 0 && ch < kChannels) {
        const auto c = static_cast<std::size_t>(ch);
        r.setup_offset = setup_offset_;
        r.high_limit = high_[c];
        r.low_limit = low_[c];
        r.sensitivity = sensitivity_[c];
      }
    }
  }
  // From here on a new span opens only at a waveform or sensor record that carries the back-fill
  // mark.
  back_fill_start_ = 0;
}

void Converter::convert_frequency(const EventRecord& record) {
  index_.header.frequency_flag = 'Y';
  const std::optional<int> from = record.from_frequency_tenths();
  const std::optional<int> to = record.to_frequency_tenths();
  // A frequency event without a "from" value ends the span. This comes before new_record, so the
  // frequency record itself is not part of it.
  if (!from) close_back_fill_span();
  IndexRecord& r = new_record(record);
  r.type = kTypeFrequency;
  // Tenths become units: 600 gives 60.0. A missing value is stored as -1.
  r.value1 = from ? static_cast<float>(*from) / 10.0f : -1.0f;
  r.value2 = to ? static_cast<float>(*to) / 10.0f : -1.0f;
  // The event description reads the setup block in force for frequency events.
  r.setup_offset = setup_offset_;
}

void Converter::convert_power(const EventRecord& record) {
  IndexRecord& r = new_record(record);
  r.type = record.word(1) + 2;
  // Read as signed: FFFFh gives -1, not 65535.
  r.value1 = static_cast<float>(static_cast<std::int16_t>(record.word(2)));
  // The two bytes at 24 as they stand (big-endian 1 reads 256 little-endian).
  r.value2 = static_cast<float>(file_.le16(kHeaderSize + record.offset() + 24));
}

// Converts the head, then each record in chain order. The file must already have passed the checks
// of convert_transfer_image, since this parses it again and takes the value without a test.
ConversionOutcome Converter::run() {
  ConversionOutcome outcome;
  std::copy_n(file_.data(), index_.header.opening.size(), index_.header.opening.begin());
  convert_head();
  const int event_count = static_cast<std::int16_t>(area_.event_count());

  analyzer::ChainWalker walker(area_);
  while (std::optional<EventRecord> record = walker.next()) {
    const int number = record->number();
    if (number < 10000) {
      ++regular_;
    } else {
      ++extra_;
    }
    if (hooks_.progress) {
      // Only regular events move this number, so it stands still while extra ones are processed.
      hooks_.progress("Processing event" + number_text(static_cast<long>(regular_)) + " of" +
                      number_text(static_cast<long>(event_count)));
    }
    // Extra events ahead of the first regular one are counted but not converted: they get no index
    // record, and their fields stay big-endian in the graph. Extra events after it are converted
    // like the others.
    if (regular_ > 0) {
      const std::size_t at = kHeaderSize + record->offset();
      convert_header(*record, at);
      switch (record->kind()) {
        case EventKind::waveform:
          convert_waveform(*record, at);
          break;
        case EventKind::rms:
          convert_rms(*record, at);
          break;
        case EventKind::sensor:
          convert_sensor(*record);
          break;
        case EventKind::frequency:
          convert_frequency(*record);
          break;
        case EventKind::power_monitor:
          convert_power(*record);
          break;
        case EventKind::other:
          break;
      }
    }
  }
  // The walk ends in the same way at the end of the chain and at a damaged record, so the error
  // has to be asked for afterwards. The partly converted data is then dropped.
  if (walker.error()) {
    outcome.failure = ConversionFailure::damaged_transfer;
    outcome.message = "The transfer file is damaged: " + walker.error()->message;
    return outcome;
  }

  const analyzer::TransferHeader header = analyzer::TransferFile::parse(file_).value().header;
  outcome.location.graph = graph_.take();
  outcome.location.index = std::move(index_);
  outcome.location.date_time = header.date_time_text();
  outcome.location.event_count = event_count;
  outcome.location.regular_events = regular_;
  outcome.location.extra_events = extra_;
  return outcome;
}

}  // namespace

// Checks the file in two steps, first the transfer file as a whole and then its data area, before
// a Converter is made.
ConversionOutcome convert_transfer_image(ByteView transfer_file, const ConversionHooks& hooks) {
  ConversionOutcome outcome;
  const Result<analyzer::TransferFile> transfer = analyzer::TransferFile::parse(transfer_file);
  if (!transfer) {
    outcome.failure = ConversionFailure::damaged_transfer;
    outcome.message = transfer.error();
    return outcome;
  }
  const Result<analyzer::DataArea> area = analyzer::DataArea::parse(transfer->data_area);
  if (!area) {
    outcome.failure = ConversionFailure::damaged_transfer;
    outcome.message = "The transfer file is damaged: " + area.error();
    return outcome;
  }
  Converter converter(transfer_file, *area, hooks);
  return converter.run();
}

ConversionOutcome read_and_convert_transfer_file(
    const LocationPaths& paths, const std::function<void(const std::string&)>& progress) {
  Result<std::vector<std::uint8_t>> file = read_whole_file(paths.transfer_file());
  if (!file) {
    ConversionOutcome failed;
    failed.failure = ConversionFailure::file_error;
    failed.message = file.error();
    return failed;
  }
  // Nothing is written while the records are converted, so the free space matters only
  // once, before the files are written.
  std::error_code error;
  const auto written = std::filesystem::last_write_time(paths.transfer_file(), error);
  ConversionHooks hooks;
  hooks.progress = progress;
  ConversionOutcome outcome = convert_transfer_image(*file, hooks);
  // A time that could not be read is no failure; the graph file then simply keeps the time of its
  // own writing.
  if (!error) outcome.location.transfer_written = written;
  return outcome;
}

// Takes the conversion by value, writes the index and then the graph, and hands the rest back. The
// site ID is checked before the directory is made, because both file names are built from it.
ConversionOutcome write_location_files(const LocationPaths& paths, const std::string& site_id,
                                       ConversionOutcome converted,
                                       const FreeSpaceProbe& free_space) {
  auto fail = [&](ConversionFailure failure, std::string message) {
    ConversionOutcome outcome;
    outcome.failure = failure;
    outcome.message = std::move(message);
    return outcome;
  };
  // A failed conversion passes through unchanged and nothing is written, which lets
  // convert_to_location chain the two steps without a test between them.
  if (!converted.ok()) return converted;
  if (!site_number_of(site_id))
    return fail(ConversionFailure::file_error, "Invalid site ID \"" + site_id + "\".");
  if (Status made = paths.ensure_database_directory(); !made) {
    return fail(ConversionFailure::file_error, made.error());
  }
  const std::filesystem::path directory = paths.database_directory();
  const std::vector<std::uint8_t> index_bytes = converted.location.index.encode();
  // An empty probe skips the check. A probe that cannot tell the free space counts as a full disk.
  if (free_space) {
    const std::optional<std::uintmax_t> free = free_space(directory);
    const std::uintmax_t needed =
        converted.location.graph.size() + index_bytes.size() + kMinimumFreeBytes;
    if (!free || *free < needed) return fail(ConversionFailure::disk_full, kNotEnoughDiskSpace);
  }
  // Each file is flushed once; one directory sync then makes both renames durable before
  // the caller writes the list that names them.
  const auto index_path = paths.index_file(site_id);
  const auto graph_path = paths.graph_file(site_id);
  Status written = write_file_atomic(index_path, index_bytes, platform::DirectorySync::by_caller);
  if (written) {
    written = [&]() -> Status {
      Result<platform::ReplacementFile> graph = platform::ReplacementFile::create(graph_path);
      if (!graph) return make_error(graph.error());
      if (Status appended = graph->append(converted.location.graph); !appended) return appended;
      // The time is set on the work file, before commit puts it in place, so the graph file never
      // shows under its name with another time. An error here is ignored.
      if (converted.location.transfer_written) {
        std::error_code error;
        std::filesystem::last_write_time(graph->work_path(), *converted.location.transfer_written,
                                         error);
      }
      return graph->commit(platform::DirectorySync::by_caller);
    }();
  }
  if (written) written = platform::sync_directory(directory);
  if (!written) {
    // Both names are cleared whichever step failed, so that an index does not stay behind without
    // its graph.
    remove_file_if_exists(index_path);
    remove_file_if_exists(graph_path);
    // A write that failed for lack of room is the same disk-full case the user knows.
    const bool full = free_space && free_space(directory).value_or(0) <= kMinimumFreeBytes;
    // The space is probed after the removal, so what the two files took up may already be free
    // again. An unknown amount counts as 0 and thus as full.
    return fail(full ? ConversionFailure::disk_full : ConversionFailure::file_error,
                full ? std::string(kNotEnoughDiskSpace) : written.error());
  }
  // The graph is on the disk now, so its memory is given back; the caller gets the index and the
  // counts, but an empty graph.
  converted.location.graph.clear();
  converted.location.graph.shrink_to_fit();
  return converted;
}

ConversionOutcome convert_to_location(const LocationPaths& paths, const std::string& site_id,
                                      const FreeSpaceProbe& free_space,
                                      const std::function<void(const std::string&)>& progress) {
  // Tested here as well, so that a bad ID is refused before the transfer file is read and
  // converted.
  if (!site_number_of(site_id)) {
    ConversionOutcome outcome;
    outcome.failure = ConversionFailure::file_error;
    outcome.message = "Invalid site ID \"" + site_id + "\".";
    return outcome;
  }
  return write_location_files(paths, site_id, read_and_convert_transfer_file(paths, progress),
                              free_space);
}

}  // namespace qvr::database
