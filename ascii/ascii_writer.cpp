/*
 * Turns event records into the ASCII export: lines of quoted keys and values, appended to one
 * string that the caller owns. write_event chooses the kind from the flag byte and hands the
 * record to one writer, which opens each block with the event header and closes it with
 * END_OF_BLOCK. Two pieces of state last from record to record, the block counter and the sensor
 * table. An initial RMS record can change the table and later sensor records read it, so records
 * have to be passed in their order on the disk.
 */
#include "ascii/ascii_writer.h"

#include <algorithm>
#include <bit>
#include <string_view>
#include <vector>

#include "ascii/number_text.h"
#include "common/analyzer/encodings.h"

namespace qvr::ascii {

namespace {

constexpr std::size_t kSiteOffset = 48;
constexpr std::size_t kSiteWidth = 40;
constexpr std::size_t kSampleStreamOffset = 90;
// Six 16-bit words for each recorded channel, stored one after another behind the end marker.
constexpr std::size_t kSummarySize = 12;
constexpr std::uint16_t kEndMarker = 0xFF00;
// Code 8, INITIAL_RMS, in the four bits of all four channels.
constexpr std::uint16_t kInitialRmsWord = 0x8888;
constexpr std::size_t kSensorMaskOffset = 187;
constexpr std::size_t kSensorUpdatesOffset = 252;
// A waveform record with a lower version byte is reported as incompatible and not decoded.
constexpr std::uint8_t kFirstWaveformVersion = 0xE3;

// Microseconds of one tick of the 1.8432 MHz sample clock, and a quarter of it: channels B to
// D are sampled a quarter tick per channel step apart.
constexpr double kTickMicroseconds = 0.5425347222222222;
constexpr double kQuarterTickMicroseconds = 0.13563368055555555;
// Waveform points lie this many ticks apart, about 138.9 microseconds.
constexpr int kBlockTicks = 256;

// The three scales belong to different values: point_scale to words with the top bit clear,
// impulse_scale to words with it set, and hf_scale to the HF_MAX and HF_MIN lines.
struct WaveRange {
  const char* units;
  double point_scale;
  double impulse_scale;
  double hf_scale;
};
// Indexed by the low three bits of the channel's range byte. Only 0 to 5 have an entry, so 6 and 7
// must be turned away before the lookup.
constexpr WaveRange kWaveRanges[6] = {
    {"APK", 0.008333333, 0.14142136, 0.01},
    {"APK", 0.05, 0.84852815, 0.1},
    {"APK", 0.5, 8.485281, 1.0},
    {"APK", 5.0, 84.85281, 10.0},
    {"VPK", 0.5, 12.0, 1.0},
    {"VPK", 0.05, 1.2, 0.1},
};

// Indexed by the four-bit transition code. Code 0 means no event for the channel and is skipped
// before the lookup, and codes from 12 on are handled separately.
constexpr const char* kRmsTypes[12] = {
    "",    "NORMAL_TO_HI", "NORMAL_TO_LO", "HI_TO_NORMAL", "LO_TO_NORMAL", "DEC",
    "INC", "PSEUDOPRIME",  "INITIAL_RMS",  "PSEUDO",       "HI_TO_LO",     "LO_TO_HI"};
enum class RmsLines { full, short_with_sensitivity, short_only };
// Runs parallel to kRmsTypes, so an entry added or moved in one table has to be added or moved in
// the other.
constexpr RmsLines kRmsLines[12] = {RmsLines::short_only,
                                    RmsLines::full,
                                    RmsLines::full,
                                    RmsLines::full,
                                    RmsLines::full,
                                    RmsLines::short_with_sensitivity,
                                    RmsLines::short_with_sensitivity,
                                    RmsLines::short_only,
                                    RmsLines::full,
                                    RmsLines::short_only,
                                    RmsLines::full,
                                    RmsLines::full};

// Every line is written with its break in front of it; the output text is the one buffer
// that lines and numbers are appended to, without temporary strings.
void begin_line(std::string& out) { out += "\r\n"; }

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  out += text;
  out += '"';
}

// A line's key in quotes and the comma; the value follows.
void key(std::string& out, std::string_view name) {
  begin_line(out);
  append_quoted(out, name);
  out += ',';
}

void key_quoted(std::string& out, std::string_view name, std::string_view value) {
  key(out, name);
  append_quoted(out, value);
}

void key_fixed(std::string& out, std::string_view name, double value) {
  key(out, name);
  append_fixed(out, value, 3);
}

void key_whole(std::string& out, std::string_view name, long long value) {
  key(out, name);
  append_whole(out, value);
}

void site_line(ByteView record, std::string& out) {
  std::string site = record.text(kSiteOffset, kSiteWidth);
  // The field is always 40 characters wide. A shorter text is filled with NUL, not with spaces, so
  // it does not count as blank; NOSITE is written only for 40 spaces.
  site.resize(kSiteWidth, '\0');
  bool blank = std::all_of(site.begin(), site.end(), [](char c) { return c == ' '; });
  key_quoted(out, "SITE_ID", blank ? std::string_view("NOSITE") : std::string_view(site));
}

// The comma stays without a value, and no line break follows; the next header puts one in front of
// itself.
void end_line(std::string& out) {
  begin_line(out);
  out += "\"END_OF_BLOCK\",";
}

// Days since 1 January 1970 to the proleptic Gregorian date.
void civil_from_days(std::int64_t days, std::int64_t& year, int& month, int& day) {
  // Moves day 0 to 1 March of year 0, so a leap day falls at the end of the counted year. Day 5844
  // becomes 725312: era 4, day 140924 of the era, year 385 of the era, day 306 of the year. That
  // is month index 10, so January, day 1, and the year is 385 + 1600 + 1 = 1986.
  days += 719468;
  // 400 years have 146097 days. The shift for negative values makes the division round down, where
  // C++ would round towards zero.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the year that began in March, so they belong to the next calendar
  // year.
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

// 0 to 99 as two digits; larger values keep all their digits, as "%02d" writes them.
void append_two_digits(std::string& out, std::int64_t value) {
  if (value >= 0 && value < 10) out += '0';
  append_whole(out, value);
}

// Writes month, day and two digits of the year without separators. Day 0 gives 010186 and day 3287
// gives 010195.
void append_date(std::string& out, std::uint32_t analyzer_day) {
  // 1 January 1986 is day 5844 after 1 January 1970.
  std::int64_t year = 0;
  int month = 0, day = 0;
  // Widened before the addition, so that even the largest 32-bit day number cannot wrap.
  civil_from_days(5844 + static_cast<std::int64_t>(analyzer_day), year, month, day);
  append_two_digits(out, month);
  append_two_digits(out, day);
  append_two_digits(out, year % 100);
}

// 4523456 hundredths give 12335456, which is 12:33:54.56. The hours are not reduced to a day, so
// 8640000 is written as 24000000.
void append_time(std::string& out, std::uint32_t hundredths) {
  append_two_digits(out, hundredths / 360000);
  append_two_digits(out, hundredths / 6000 % 60);
  append_two_digits(out, hundredths / 100 % 60);
  append_two_digits(out, hundredths % 100);
}

}  // namespace

// The bytes are copied, so the table can change later without touching the data area and does not
// depend on its lifetime.
SensorTable SensorTable::from_data_area(ByteView data_area) {
  SensorTable table;
  for (std::size_t i = 0; i < kSensorTableSize; ++i) table.bytes_[i] = data_area.u8(i);
  return table;
}

// Sensors count from 1 here and from 0 in the table offsets. A number outside the range gives an
// empty entry, which write_sensor relies on, as its number comes from an unchecked mask.
analyzer::SensorEntry SensorTable::entry(int sensor) const {
  if (sensor < 1 || sensor > analyzer::kSensorCount) return {};
  return analyzer::SensorEntry::read(ByteView(std::span<const std::uint8_t>(bytes_)),
                                     analyzer::DataArea::sensor_offset(sensor - 1));
}

// Only a record whose four channels all carry the initial RMS code brings new sensor entries;
// anything else leaves the table as it is.
void SensorTable::apply_updates(ByteView record) {
  if (ascii_block_kind(record) != AsciiBlockKind::rms) return;
  if (record.be16(34) != kInitialRmsWord) return;
  const std::uint8_t mask = record.u8(kSensorMaskOffset);
  std::size_t from = kSensorUpdatesOffset;
  for (int bit = 0; bit < analyzer::kSensorCount; ++bit) {
    // The entries are packed: a sensor without its bit takes no space, so the source position
    // moves only for set bits. With mask 0x05 the entry at 252 goes to sensor 1 and the one right
    // behind it to sensor 3.
    if ((mask & (1u << bit)) == 0) continue;
    // In a record cut short the entries already copied stay in force, and the remaining sensors
    // keep their old values.
    if (!record.has(from, analyzer::kSensorEntrySize)) return;
    const std::size_t to = analyzer::DataArea::sensor_offset(bit);
    std::copy_n(record.data() + from, analyzer::kSensorEntrySize,
                bytes_.begin() + static_cast<std::ptrdiff_t>(to));
    from += analyzer::kSensorEntrySize;
  }
}

// The order of the tests decides when several flags are set. The waveform bit beats the RMS bit,
// the frequency bit replaces either, and the sensor bit, tested last, beats them all. Flag 0x08
// alone fits none and stays unknown.
AsciiBlockKind ascii_block_kind(ByteView record) {
  const std::uint8_t flags = record.u8(2);
  AsciiBlockKind kind = AsciiBlockKind::unknown;
  if (flags & 0x04) {
    kind = record.u8(40) < kFirstWaveformVersion ? AsciiBlockKind::incompatible
                                                 : AsciiBlockKind::waveform;
  } else if (flags & 0x10) {
    kind = AsciiBlockKind::rms;
  } else if ((flags & 0x1F) == 0) {
    kind = AsciiBlockKind::power_monitor;
  }
  if (flags & 0x01) kind = AsciiBlockKind::frequency;
  if (flags & 0x02) kind = AsciiBlockKind::sensor;
  return kind;
}

std::string ascii_date(std::uint32_t analyzer_day) {
  std::string out;
  append_date(out, analyzer_day);
  return out;
}

std::string ascii_time(std::uint32_t hundredths) {
  std::string out;
  append_time(out, hundredths);
  return out;
}

void AsciiWriter::header(ByteView record, std::string& out) {
  // Breaks stand in front of lines, so the very first block must not have one, or the file would
  // begin with an empty line. The counter counts blocks, not records, since one record can give a
  // block per channel.
  if (block_counter_ != 1) begin_line(out);
  append_quoted(out, "EVENT#");
  out += ',';
  append_whole(out, record.be16(0));
  ++block_counter_;
  key(out, "DATE");
  append_date(out, record.be32(16));
  key(out, "TIME");
  append_time(out, record.be32(12));
}

// One call may append several blocks or none: an RMS record without a marked channel and a
// waveform record without a recorded one write nothing.
void AsciiWriter::write_event(ByteView record, std::string& out) {
  switch (ascii_block_kind(record)) {
    case AsciiBlockKind::sensor:
      write_sensor(record, out);
      break;
    case AsciiBlockKind::power_monitor:
      write_power_monitor(record, out);
      break;
    case AsciiBlockKind::frequency:
      write_frequency(record, out);
      break;
    case AsciiBlockKind::rms:
      write_rms(record, out);
      break;
    case AsciiBlockKind::waveform:
      write_waveform(record, out);
      break;
    case AsciiBlockKind::incompatible:
      header(record, out);
      key_quoted(out, "TYPE", "INCOMPATIBLE VERSION");
      end_line(out);
      break;
    case AsciiBlockKind::unknown:
      header(record, out);
      begin_line(out);
      // Key and value share one pair of quotes here, unlike in the other TYPE lines.
      append_quoted(out, "TYPE,UNKNOWN");
      end_line(out);
      break;
  }
}

void AsciiWriter::write_sensor(ByteView record, std::string& out) {
  header(record, out);
  key_quoted(out, "TYPE", "SENSOR");
  // The word is a bit mask, and the highest set bit gives the sensor: 0x0004 gives 3, and 0 gives
  // 0.
  const int sensor = std::bit_width(static_cast<unsigned>(record.be16(20)));
  key(out, "CHANNEL");
  out += "\"S";
  append_whole(out, sensor);
  out += '"';
  // A sensor number outside 1-8 has no entry: blank units and an empty full scale.
  const analyzer::SensorEntry entry = table_.entry(sensor);
  std::string units = entry.units;
  // Units are always six characters wide, padded with spaces or cut.
  units.resize(6, ' ');
  key_quoted(out, "UNITS", units);
  const std::uint16_t from = record.be16(22);
  const std::uint16_t to = record.be16(24);
  const double low = entry.full_scale_low;
  // The 12-bit reading runs from 0 at the low end to 4095 at the high end. On a scale from 0 to
  // 100, a reading of 2048 gives 50.012.
  const double scale = (entry.full_scale_high - low) / 4095.0;
  auto value = [&](std::uint16_t raw) { return low + scale * (raw & 0x0FFF); };
  // Has to be tested on the whole word, because the mask in value would turn FFFFh into a
  // full-scale reading.
  if (from == 0xFFFF) {
    key_quoted(out, "FROM", "INITIAL");
  } else {
    key_fixed(out, "FROM", value(from));
  }
  key_fixed(out, "TO", value(to));
  site_line(record, out);
  end_line(out);
}

void AsciiWriter::write_power_monitor(ByteView record, std::string& out) {
  header(record, out);
  // Joins two words into one code: 1 at offset 20 and 0 at offset 24 give 2, POWERON, while 2 and
  // 1 give 5, MONITOROFF.
  const long code = static_cast<long>(record.be16(24)) + 2L * record.be16(20);
  key(out, "TYPE");
  switch (code) {
    case 2:
      append_quoted(out, "POWERON");
      break;
    case 3:
      append_quoted(out, "MONITORON");
      break;
    case 4:
      append_quoted(out, "POWEROFF");
      break;
    case 5:
      append_quoted(out, "MONITOROFF");
      break;
    default:
      break;  // an unknown code: the value stays empty
  }
  site_line(record, out);
  end_line(out);
}

void AsciiWriter::write_frequency(ByteView record, std::string& out) {
  header(record, out);
  key_quoted(out, "TYPE", "FREQUENCY");
  key_quoted(out, "UNITS", "HERTZ");
  // The record holds a period count, and the frequency is the divisor over that count, cut to
  // whole hertz. With 144000 a count of 2400 gives 60 and 2401 gives 59.
  const int divisor = (record.u8(2) & 0x08) ? 1008000 : 144000;
  const std::uint16_t from = record.be16(20);
  const std::uint16_t to = record.be16(22);
  // A count of 0, like FFFFh, is no period: an initial "from", and no "to" frequency.
  if (from == 0xFFFF || from == 0) {
    key_quoted(out, "FROM", "INITIAL");
  } else {
    key_whole(out, "FROM", divisor / from);
  }
  // The test for 0 also keeps the division from failing.
  key_whole(out, "TO", to == 0 ? 0 : divisor / to);
  site_line(record, out);
  end_line(out);
}

void AsciiWriter::write_rms(ByteView record, std::string& out) {
  const std::uint8_t mask = record.u8(3);
  const std::uint16_t transitions = record.be16(34);
  for (int c = 0; c < 4; ++c) {
    // Each channel has four bits, A lowest. 0x0021 means NORMAL_TO_HI for A and NORMAL_TO_LO for
    // B.
    const int code = (transitions >> (4 * c)) & 0x0F;
    // A channel needs both its mask bit and a code other than 0 to get a block.
    if ((mask & (1u << c)) == 0 || code == 0) continue;
    const std::size_t cs = static_cast<std::size_t>(c);
    header(record, out);
    // Codes 12 to 15 lie beyond both RMS tables, so they must branch off before the lookups.
    if (code >= 12) {
      begin_line(out);
      append_quoted(out, "Unknown RMS Configuration");
      out += ", ";
      append_whole(out, code);
    } else {
      key_quoted(out, "TYPE", kRmsTypes[code]);
      const int range = record.u8(36 + cs) & 0x07;
      key_quoted(out, "UNITS", range <= 3 ? "ARMS" : "VRMS");
      const char letter = static_cast<char>('A' + c);
      key_quoted(out, "CHANNEL", std::string_view(&letter, 1));
      key_fixed(out, "VALUE", analyzer::compact_value(record.be16(20 + 2 * cs)));
      // Each channel has a group of 20 bytes from offset 104 on, which starts with the high limit,
      // the low limit and the sensitivity.
      const double high = analyzer::compact_value(record.be16(104 + 20 * cs));
      const double low = analyzer::compact_value(record.be16(106 + 20 * cs));
      const double sensitivity = analyzer::compact_value(record.be16(108 + 20 * cs));
      if (kRmsLines[code] == RmsLines::full) {
        key_fixed(out, "HI_LIMIT", high);
        key_fixed(out, "LO_LIMIT", low);
        key_fixed(out, "RMS_SENSITIVITY", sensitivity);
      } else if (kRmsLines[code] == RmsLines::short_with_sensitivity) {
        key_fixed(out, "RMS_SENSITIVITY", sensitivity);
      }
    }
    site_line(record, out);
    end_line(out);
  }
  // Done once, after all channels, so new sensor entries count from the next record on.
  table_.apply_updates(record);
}

void AsciiWriter::write_waveform(ByteView record, std::string& out) {
  // The sample stream runs from offset 90 to the end marker (or, in a damaged record, to the
  // end of the bytes given).
  std::size_t marker = kSampleStreamOffset;
  while (record.has(marker, 2) && record.be16(marker) != kEndMarker) marker += 2;
  // Advances only for recorded channels, because the others have no summary. If A was not
  // recorded, B uses the first one.
  int summary_index = 0;
  std::vector<std::uint16_t> words;
  for (int q = 0; q < 4; ++q) {
    const std::size_t qs = static_cast<std::size_t>(q);
    const int range_code = record.u8(36 + qs) & 0x07;
    if (range_code > 5) continue;  // 6 and 7: the channel was not recorded
    const WaveRange& range = kWaveRanges[range_code];
    words.clear();
    for (std::size_t at = kSampleStreamOffset; at < marker; at += 2) {
      const std::uint16_t w = record.be16(at);
      // Bits 13 and 14 carry the channel, so the samples of all channels can be mixed in one
      // stream and are sorted out here in their order.
      if (((w >> 13) & 0x03) == q) words.push_back(w);
    }
    // A single word with the top bit set makes the whole channel block an IMPULSE.
    const bool impulse =
        std::any_of(words.begin(), words.end(), [](std::uint16_t w) { return (w & 0x8000) != 0; });

    header(record, out);
    key_quoted(out, "TYPE", impulse ? "IMPULSE" : "WAVE");
    key_quoted(out, "UNITS", range.units);
    const char letter = static_cast<char>('A' + q);
    key_quoted(out, "CHANNEL", std::string_view(&letter, 1));
    site_line(record, out);

    // Waveform points lie 256 ticks apart; an impulse run fills the ticks before the point
    // that ends it, or, continuing a run across a point, the next 256 ticks. Channel D skips
    // the tick before every 64th; channels B-D are sampled a quarter tick per step late.
    const double point_skew = q > 0 ? (4 - q) * 256 * kQuarterTickMicroseconds : 0.0;
    const double impulse_skew = q > 0 ? (4 - q) * 257 * kQuarterTickMicroseconds : 0.0;
    // Times are in microseconds with one decimal, values with three.
    auto data_line = [&](double time, double value) {
      begin_line(out);
      append_fixed(out, time, 1);
      out += ',';
      append_fixed(out, value, 3);
    };
    // Tick position of the current point. It starts one block early so that the first point lands
    // on 0.
    long o = -kBlockTicks;
    long t = 1;
    // False only while a run goes on across a point; such a run counts forward from that point
    // instead of back from the next.
    bool first = true;
    std::size_t i = 0;
    const std::size_t n = words.size();
    while (i < n) {
      const std::uint16_t w = words[i];
      if ((w & 0x8000) == 0) {
        o += kBlockTicks;
        t = 1;
        first = true;
        data_line(static_cast<double>(o) * kTickMicroseconds - point_skew,
                  analyzer::twelve_bit_value(w) * range.point_scale);
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < n && (words[j] & 0x8000) != 0) ++j;
      // Counted back from the next point: a run of 10 samples starts at tick 246 and ends at 255.
      // For channel D four more ticks are taken off to make room for the skipped ones, so 252
      // samples start at 0, pass over 63, 127 and 191, and end at 254.
      if (first) t = kBlockTicks - static_cast<long>(j - i);
      if (q == 3) t -= 4;
      for (std::size_t k = i; k < j; ++k) {
        if (q == 3 && (t + 1) % 64 == 0) ++t;
        data_line(static_cast<double>(t + o) * kTickMicroseconds - impulse_skew,
                  analyzer::twelve_bit_value(words[k]) * range.impulse_scale);
        ++t;
      }
      if (j == n) break;  // the run reached the end marker
      // A slow word with fast words on both sides gets no data line of its own. It only moves the
      // position on by one block, and the run continues behind it.
      if (j + 1 < n && (words[j + 1] & 0x8000) != 0) {
        first = false;
        t = 0;
        o += kBlockTicks;
        i = j + 1;
      } else {
        t = 1;
        // The slow word at j is left for the next turn of the loop, which writes it as a point.
        i = j;
      }
    }

    key(out, "END_OF_DATA");
    // The 2 steps over the end marker, so the second recorded channel has its summary at marker +
    // 14.
    const std::size_t summary = marker + 2 + kSummarySize * static_cast<std::size_t>(summary_index);
    ++summary_index;
    key_fixed(out, "RMS_MAX", analyzer::compact_value(record.be16(summary)));
    key_fixed(out, "RMS_MIN", analyzer::compact_value(record.be16(summary + 2)));
    key_fixed(out, "HF_MAX", analyzer::twelve_bit_value(record.be16(summary + 6)) * range.hf_scale);
    key_fixed(out, "HF_MIN", analyzer::twelve_bit_value(record.be16(summary + 8)) * range.hf_scale);
    // The words are not stored in the order of the lines: the count lies at offset 4, before the
    // two HF values.
    const std::uint16_t count = record.be16(summary + 4);
    key_whole(out, "HF_COUNT", count);
    if (count == 0) {
      key(out, "HF_PHASE");
      // Without any HF event the phase word is not read, and the 0 is written with a space in
      // front of it, which is part of the format.
      out += " 0";
    } else {
      key_whole(out, "HF_PHASE", record.be16(summary + 10));
    }
    end_line(out);
  }
}

}  // namespace qvr::ascii
