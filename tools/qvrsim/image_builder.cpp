/*
 * Encodes a scenario as the bytes of an analyzer data area: a fixed head with the sensor and setup
 * tables, then one record per event. All records go through one writer, and a shared state hands
 * sensor entries, the setup in force and the last RMS values from event to event, so the events
 * must be encoded in order. Links and the end address are not known while writing; zeros hold
 * their places until all records are placed. Damage is applied to the finished image as a separate
 * step.
 */
#include "tools/qvrsim/image_builder.h"

#include <cmath>
#include <string>

#include "common/analyzer/encodings.h"
#include "common/analyzer/range_codes.h"
#include "tools/qvrsim/waveform_synth.h"

namespace qvr::qvrsim {

namespace {

constexpr std::uint8_t kKindPower = 0x00;
constexpr std::uint8_t kKindFrequency = 0x01;
constexpr std::uint8_t kKindSensor = 0x02;
constexpr std::uint8_t kKindWaveform = 0x0C;
constexpr std::uint8_t kKindRms = 0x10;
constexpr std::uint16_t kInitialRmsWord = 0x8888;
// Also steers encode_rms: a record whose transition word has this value ends after its header,
// even if the scenario gave the word itself.
constexpr std::uint16_t kNoBlocksWord = 0x9999;
constexpr std::size_t kSiteWidth = 42;

// Values carried from one event to the next, as the analyzer keeps them.
struct BuildState {
  // Starts as the table in the head; the updates of an initial RMS record replace entries, so a
  // reading is scaled by the entry valid at its own event.
  std::array<ScenarioSensor, 8> sensors{};
  std::optional<ScenarioSetup> setup_in_force;  // from the last INITIAL_RMS record
  std::array<double, kChannels> previous_rms{};
};

Result<std::uint16_t> compact(double value, const std::string& what) {
  auto word = analyzer::encode_compact(value);
  if (!word) {
    return make_error(what + " " + std::to_string(value) +
                      " does not fit a compact number (0 to 16383)");
  }
  return *word;
}

std::string event_name(std::size_t index, const ScenarioEvent& e) {
  return "events[" + std::to_string(index) + "] (event " + std::to_string(e.number) + ")";
}

// Everything defaults to zero, so each kind of event sets only the fields it uses.
struct Header {
  std::uint8_t kind = 0;
  std::uint8_t channel_mask = 0;
  std::array<std::uint16_t, 4> words{};
  std::uint16_t word28 = 0;
  std::uint16_t setup_word = 0;
  std::uint16_t transition_word = 0;
  std::array<std::uint8_t, 4> channel_bytes{};
};

// Writes the 90 bytes that begin each record. The offsets in the bodies count from here, and
// build_data_area later patches the link at offset 4, so no field may change its size.
void write_header(ByteWriter& w, const Scenario& s, const ScenarioEvent& e, const Header& h) {
  w.be16(static_cast<std::uint16_t>(e.number));     // 0: event number
  w.u8(h.kind);                                     // 2: flags, kind in bits 0-4
  w.u8(h.channel_mask);                             // 3: channels of the record
  w.be32(0);                                        // 4: link, set once all records are placed
  w.be32(0);                                        // 8
  w.be32(e.time_hundredths);                        // 12
  w.be32(e.day);                                    // 16
  for (std::uint16_t word : h.words) w.be16(word);  // 20-27: the kind's words 1-4
  w.be16(h.word28);                                 // 28
  w.be16(h.setup_word);                             // 30: active setup index
  w.be16(0);                                        // 32
  w.be16(h.transition_word);                        // 34
  for (std::uint8_t b : h.channel_bytes) w.u8(b);   // 36-39: ranges, bit 7 = recorded
  w.u8(s.firmware);                                 // 40: firmware version
  w.zeros(7);                                       // 41-47
  w.text(e.site.value_or(s.site), kSiteWidth);      // 48-89
}

// Channel bytes and mask of a waveform or RMS record; a channel not recorded keeps the
// "not recorded" range code so that readers of the range long word see it.
void set_channels(const ScenarioEvent& e, Header& h) {
  std::array<int, kChannels> codes{};
  for (int ch = 0; ch < kChannels; ++ch) {
    const ScenarioChannel& c = e.channels[ch];
    if (c.recorded) {
      h.channel_mask = static_cast<std::uint8_t>(h.channel_mask | (1 << ch));
      // Range 3 gives 0x83. The high bit marks the channel as recorded, and only four bits of the
      // range are kept.
      h.channel_bytes[ch] = static_cast<std::uint8_t>(0x80 | (c.range & 0x0F));
      codes[ch] = c.transition;
    } else {
      h.channel_bytes[ch] = kNotRecordedRange;
    }
  }
  h.setup_word = static_cast<std::uint16_t>(e.setup_index & 0x0F);
  // A word given by the scenario replaces the packed codes as a whole.
  h.transition_word = e.transition_word.value_or(transition_word(codes));
  h.word28 = e.word28;
}

// Works out the four RMS words first, since they belong in the header, then appends a block for
// each channel. After an error the writer may hold part of a record; build_data_area then gives up
// the whole image.
Status encode_rms(const Scenario& s, const ScenarioEvent& e, BuildState& state, ByteWriter& w) {
  Header h;
  h.kind = kKindRms;
  set_channels(e, h);
  if (e.initial) h.transition_word = e.transition_word.value_or(kInitialRmsWord);
  // Comes after the initial case and so wins when both flags are set; an explicit word beats both.
  if (e.no_blocks) h.transition_word = e.transition_word.value_or(kNoBlocksWord);
  // Default limits come from the event's own setup if it is initial, else from the last initial
  // record, else from the table entry the event names.
  const ScenarioSetup& setup =
      e.initial ? e.initial_setup : state.setup_in_force.value_or(s.setups[e.setup_index]);
  for (int ch = 0; ch < kChannels; ++ch) {
    const ScenarioChannel& c = e.channels[ch];
    if (!c.recorded) continue;
    auto word = compact(c.rms.value_or(0.0), std::string("channel ") + "ABCD"[ch] + " rms");
    if (!word.ok()) return make_error(word.error());
    h.words[ch] = *word;
  }
  write_header(w, s, e, h);
  // Returning here also skips the setup and sensor updates below, so such a record leaves the
  // carried state as it was.
  if (h.transition_word == kNoBlocksWord) return {};

  for (int ch = 0; ch < kChannels; ++ch) {
    const ScenarioChannel& c = e.channels[ch];
    if (!c.recorded) {
      // An unrecorded channel still takes its 20 bytes, which keeps the fields after the blocks at
      // fixed offsets: 90 + 4 x 20 = 170.
      w.zeros(20);
      continue;
    }
    const analyzer::RangeInfo& range = analyzer::range_info(c.range);
    std::string name = std::string("channel ") + "ABCD"[ch];
    double rms = c.rms.value_or(0.0);
    // Values missing from the scenario are filled in: the extreme is the RMS itself and the
    // previous value is that of the last record that had this channel. Limits are setup counts
    // times the factor of the channel's range, so 60 counts at a factor of 2 give 120.
    auto extreme = compact(c.extreme.value_or(rms), name + " extreme");
    auto previous = compact(c.previous.value_or(state.previous_rms[ch]), name + " previous");
    auto high = compact(
        c.high_limit.value_or(static_cast<double>(setup.high_counts[ch]) * range.limit_factor),
        name + " high limit");
    auto low = compact(
        c.low_limit.value_or(static_cast<double>(setup.low_counts[ch]) * range.limit_factor),
        name + " low limit");
    auto sens = compact(c.sensitivity.value_or(static_cast<double>(setup.sensitivity_counts[ch]) *
                                               range.limit_factor),
                        name + " sensitivity");
    // All five must be checked before the first is dereferenced below; the first failure in this
    // order is the one reported.
    for (const auto* r : {&extreme, &previous, &high, &low, &sens}) {
      if (!r->ok()) return make_error(r->error());
    }
    w.be16(*extreme);                                             // +0 extreme value
    w.be16(0);                                                    // +2
    w.be16(*previous);                                            // +4 previous value
    w.be32(c.block_day.value_or(e.day));                          // +6 day
    w.be32(c.block_time_hundredths.value_or(e.time_hundredths));  // +10 time
    w.be16(*high);                                                // +14 HIGH limit
    w.be16(*low);                                                 // +16 LOW limit
    w.be16(*sens);                                                // +18 sensitivity
  }
  w.zeros(16);  // 170-185
  if (e.initial) {
    std::uint16_t mask = 0;
    for (const auto& [number, entry] : e.sensor_updates) {
      // Sensors 1 and 3 set bits 0 and 2, giving a mask of 5.
      mask = static_cast<std::uint16_t>(mask | (1 << (number - 1)));
    }
    w.be16(mask);                           // 186: sensor-update mask
    write_setup_block(w, e.initial_setup);  // 188: the setup now in force
    // Goes through the bits, not the scenario's list, so that the entries follow the order of the
    // mask even if the scenario names sensor 3 before sensor 1.
    for (int bit = 0; bit < 8; ++bit) {     // 252: entries in ascending sensor order
      for (const auto& [number, entry] : e.sensor_updates) {
        if (number == bit + 1) {
          write_sensor_entry(w, entry);
          state.sensors[bit] = entry;
        }
      }
    }
    // Later RMS records that are not initial take their default limits from this setup.
    state.setup_in_force = e.initial_setup;
  }
  return {};
}

// Synthesizes the channels before writing anything, because the header carries an RMS value that
// may come from the first synthesized cycle. The samples, an end word and the channel summaries
// follow the header.
Status encode_waveform(const Scenario& s, const ScenarioEvent& e, ByteWriter& w,
                       std::array<double, kChannels>& rms_out) {
  Header h;
  h.kind = kKindWaveform;
  set_channels(e, h);
  int slots = slot_count(e.duration_ms);
  // The pointers in recorded refer to elements of this array, which never moves them; a growing
  // vector in its place could leave them dangling.
  std::array<std::optional<ChannelWaveform>, kChannels> synthesized;
  std::vector<const ChannelWaveform*> recorded;
  for (int ch = 0; ch < kChannels; ++ch) {
    const ScenarioChannel& c = e.channels[ch];
    if (!c.recorded) continue;
    // With raw samples nothing is synthesized, so a channel without an RMS value gets 0 and its
    // summary is made without a waveform.
    if (!e.raw_samples) {
      synthesized[ch] =
          synthesize_channel(c.signal, ch, analyzer::range_info(c.range), e.frequency_hz, slots);
      recorded.push_back(&*synthesized[ch]);
    }
    double rms = c.rms.value_or(synthesized[ch] ? synthesized[ch]->first_cycle_rms : 0.0);
    auto word = compact(rms, std::string("channel ") + "ABCD"[ch] + " rms");
    if (!word.ok()) return make_error(word.error());
    h.words[ch] = *word;
    rms_out[ch] = rms;
  }
  write_header(w, s, e, h);
  std::vector<std::uint16_t> stream = e.raw_samples ? *e.raw_samples : interleave(recorded);
  for (std::uint16_t word : stream) w.be16(word);
  // The number of samples varies and this header does not state it; the end word marks where the
  // summaries begin.
  w.be16(analyzer::kSampleEndWord);
  for (int ch = 0; ch < kChannels; ++ch) {
    const ScenarioChannel& c = e.channels[ch];
    // Unlike the RMS blocks, an unrecorded channel takes no space here; each recorded one adds 12
    // bytes.
    if (!c.recorded) continue;
    auto summary = summary_words(synthesized[ch] ? &*synthesized[ch] : nullptr, c.summary);
    if (!summary.ok())
      return make_error(std::string("channel ") + "ABCD"[ch] + ": " + summary.error());
    w.be16(summary->rms_max);
    w.be16(summary->rms_min);
    w.be16(summary->impulse_count);
    w.be16(summary->positive_peak);
    w.be16(summary->negative_peak);
    w.be16(summary->phase_degrees);
  }
  return {};
}

// A missing reading becomes FFFF and a raw one passes unchecked; only a value in units is scaled
// and held to 0 to 4095.
Result<std::uint16_t> reading(const std::optional<RawOrValue>& r, const ScenarioSensor& entry) {
  if (!r) return std::uint16_t{0xFFFF};
  if (r->raw) return *r->raw;
  return sensor_raw(r->value, entry);
}

Status encode_event(const Scenario& s, const ScenarioEvent& e, BuildState& state, ByteWriter& w) {
  Header h;
  switch (e.kind) {
    case EventKind::power:
    case EventKind::monitor:
      h.kind = kKindPower;
      // Power and monitor events share one kind; word 1 is 1 for on and 2 for off, and word 3
      // tells a monitor event by a 1.
      h.words = {static_cast<std::uint16_t>(e.on ? 1 : 2), e.word2,
                 static_cast<std::uint16_t>(e.kind == EventKind::monitor ? 1 : 0), 0};
      write_header(w, s, e, h);
      return {};
    case EventKind::frequency:
      h.kind = kKindFrequency;
      h.words = {e.from_count, e.to_count, 0, 0};
      write_header(w, s, e, h);
      return {};
    case EventKind::sensor: {
      const ScenarioSensor& entry = state.sensors[e.sensor - 1];
      auto before = reading(e.before, entry);
      if (!before.ok()) return make_error("before: " + before.error());
      auto after = reading(e.after, entry);
      if (!after.ok()) return make_error("after: " + after.error());
      h.kind = kKindSensor;
      // The sensor is given as a bit, not a number: sensor 3 becomes 4.
      h.words = {static_cast<std::uint16_t>(1 << (e.sensor - 1)), *before, *after, 0};
      h.word28 = e.word28;
      write_header(w, s, e, h);
      return {};
    }
    case EventKind::raw:
      // Without a code all five kind bits are set. The record is a header alone, with its four
      // words left at zero.
      h.kind = e.kind_code.value_or(0x1F);
      write_header(w, s, e, h);
      return {};
    case EventKind::rms: {
      Status st = encode_rms(s, e, state, w);
      if (st.ok()) {
        // Updated only after the record is encoded, since its "previous" fields need the older
        // values. Unrecorded channels keep theirs.
        for (int ch = 0; ch < kChannels; ++ch) {
          if (e.channels[ch].recorded) state.previous_rms[ch] = e.channels[ch].rms.value_or(0.0);
        }
      }
      return st;
    }
    case EventKind::waveform: {
      // Works on a copy so that a failed encoding leaves the state alone and channels not recorded
      // keep their earlier value.
      std::array<double, kChannels> rms = state.previous_rms;
      Status st = encode_waveform(s, e, w, rms);
      if (st.ok()) state.previous_rms = rms;
      return st;
    }
  }
  return {};
}

}  // namespace

// An entry is 12 bytes, so the eight in the head fill bytes 4 to 99.
void write_sensor_entry(ByteWriter& w, const ScenarioSensor& sensor) {
  w.be16(static_cast<std::uint16_t>(sensor.full_scale_high));
  w.be16(static_cast<std::uint16_t>(sensor.full_scale_low));
  w.text(sensor.units, 6);
  w.be16(sensor.word10);
}

std::uint32_t packed_ranges(const ScenarioSetup& setup) {
  if (setup.word0) return *setup.word0;
  std::uint32_t word = 0;
  for (int ch = 0; ch < kChannels; ++ch) {
    // Channel A goes into the top byte: ranges 1, 2, 3, 4 give 0x01020304.
    word |= static_cast<std::uint32_t>(setup.ranges[ch] & 0x07) << (8 * (3 - ch));
  }
  return word;
}

// A block is 64 bytes. Both the head's table and the initial RMS record, whose sensor entries
// start at 188 + 64 = 252, rely on that size.
void write_setup_block(ByteWriter& w, const ScenarioSetup& setup) {
  w.be32(packed_ranges(setup));                                                  // +0
  for (std::uint16_t word : setup.words_4_to_22) w.be16(word);                   // +4 ... +22
  for (int v : setup.high_counts) w.be16(static_cast<std::uint16_t>(v));         // +24
  for (int v : setup.low_counts) w.be16(static_cast<std::uint16_t>(v));          // +32
  for (int v : setup.sensitivity_counts) w.be16(static_cast<std::uint16_t>(v));  // +40
  w.text(setup.text, 14);                                                        // +48 ... +61
  w.be16(setup.word62);                                                          // +62
}

// Channel A goes into the lowest four bits, the reverse of packed_ranges: codes 1, 2, 3, 4 give
// 0x4321.
std::uint16_t transition_word(const std::array<int, kChannels>& codes) {
  unsigned word = 0;
  for (int ch = 0; ch < kChannels; ++ch)
    word |= (static_cast<unsigned>(codes[ch]) & 0xF) << (4 * ch);
  return static_cast<std::uint16_t>(word);
}

Result<std::uint16_t> sensor_raw(double value, const ScenarioSensor& entry) {
  double span = entry.full_scale_high - entry.full_scale_low;
  if (span == 0) {
    return make_error("the sensor's full scale is empty (high = low); give the reading raw");
  }
  // On a scale of 0 to 100 a value of 25 gives 1023.75, stored as 1024. A scale whose high end is
  // below its low end works too, as both differences change sign.
  double raw = std::round((value - entry.full_scale_low) * 4095.0 / span);
  // Tested after rounding, so 100.01 on that scale still gives 4095.
  if (raw < 0 || raw > 4095) {
    return make_error("reading " + std::to_string(value) + " lies outside the sensor's full scale");
  }
  return static_cast<std::uint16_t>(raw);
}

Result<DataAreaImage> build_data_area(const Scenario& s) {
  ByteWriter w;
  w.be16(s.word0);                                                               // 0
  w.be16(s.word2);                                                               // 2
  for (const ScenarioSensor& sensor : s.sensors) write_sensor_entry(w, sensor);  // 4-99
  for (const ScenarioSetup& setup : s.setups) write_setup_block(w, setup);       // 100-1123
  w.zeros(8);                                                                    // 1124
  w.be32(0);  // 1132: end address, set below
  int event_count = 0;
  for (const ScenarioEvent& e : s.events) {
    // Takes the number of the last event up to 9999, not how many events there are: 9998, 9999,
    // 10000 gives 9999. If no such event sets it, the last event's number is used.
    if (e.number <= 9999) event_count = e.number;
  }
  if (event_count == 0 && !s.events.empty()) event_count = s.events.back().number;
  w.be16(static_cast<std::uint16_t>(s.event_count.value_or(event_count)));  // 1136
  w.zeros(kHeadSize - w.size());                                            // 1138-1279

  DataAreaImage image;
  BuildState state;
  state.sensors = s.sensors;
  for (std::size_t i = 0; i < s.events.size(); ++i) {
    // Must be taken before encoding, while the writer's size is still the start of this record.
    image.record_addresses.push_back(analyzer::offset_to_address(w.size()));
    Status st = encode_event(s, s.events[i], state, w);
    if (!st.ok()) return make_error(event_name(i, s.events[i]) + ": " + st.error());
  }
  image.bytes = w.take();
  std::span<std::uint8_t> bytes(image.bytes);
  // Written as i + 1 so that an empty list does not wrap below zero. The last record has no
  // successor and keeps its zero link.
  for (std::size_t i = 0; i + 1 < image.record_addresses.size(); ++i) {
    put_be32(bytes, image.record_addresses[i] - analyzer::kDataAreaBaseAddress + 4,
             image.record_addresses[i + 1]);
  }
  // The address just past the last record, or past the head when there are no events.
  put_be32(bytes, 1132, analyzer::offset_to_address(image.bytes.size()));
  return image;
}

Status apply_damage(DataAreaImage& image, const Damage& damage) {
  if (damage.bad_link_record) {
    int n = *damage.bad_link_record;
    if (n < 1 || n > static_cast<int>(image.record_addresses.size())) {
      return make_error("--bad-link names record " + std::to_string(n) + ", but there are " +
                        std::to_string(image.record_addresses.size()) + " records");
    }
    // Records count from 1, and the link lies 4 bytes into the record.
    std::size_t at = image.record_addresses[static_cast<std::size_t>(n - 1)] -
                     analyzer::kDataAreaBaseAddress + 4;
    put_be32(std::span<std::uint8_t>(image.bytes), at, damage.bad_link_address);
  }
  // Cutting comes after the link is changed, because that link may lie in the part removed. The
  // end address in the head is not adjusted, and a size at or above the present one changes
  // nothing.
  if (damage.truncate_to && *damage.truncate_to < image.bytes.size()) {
    image.bytes.resize(*damage.truncate_to);
  }
  return {};
}

}  // namespace qvr::qvrsim
