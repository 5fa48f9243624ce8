#include "ascii/ascii_writer.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <vector>

#include "common/analyzer/encodings.h"

namespace qvr::ascii {

namespace {

constexpr std::size_t kSiteOffset = 48;
constexpr std::size_t kSiteWidth = 40;
constexpr std::size_t kSampleStreamOffset = 90;
constexpr std::size_t kSummarySize = 12;
constexpr std::uint16_t kEndMarker = 0xFF00;
constexpr std::uint16_t kInitialRmsWord = 0x8888;
constexpr std::size_t kSensorMaskOffset = 187;
constexpr std::size_t kSensorUpdatesOffset = 252;
constexpr std::uint8_t kFirstWaveformVersion = 0xE3;

// Microseconds of one tick of the 1.8432 MHz sample clock, and a quarter of it: channels B to
// D are sampled a quarter tick per channel step apart.
constexpr double kTickMicroseconds = 0.5425347222222222;
constexpr double kQuarterTickMicroseconds = 0.13563368055555555;
constexpr int kBlockTicks = 256;

struct WaveRange {
  const char* units;
  double point_scale;
  double impulse_scale;
  double hf_scale;
};
constexpr WaveRange kWaveRanges[6] = {
    {"APK", 0.008333333, 0.14142136, 0.01},
    {"APK", 0.05, 0.84852815, 0.1},
    {"APK", 0.5, 8.485281, 1.0},
    {"APK", 5.0, 84.85281, 10.0},
    {"VPK", 0.5, 12.0, 1.0},
    {"VPK", 0.05, 1.2, 0.1},
};

constexpr const char* kRmsTypes[12] = {
    "",    "NORMAL_TO_HI", "NORMAL_TO_LO", "HI_TO_NORMAL", "LO_TO_NORMAL", "DEC",
    "INC", "PSEUDOPRIME",  "INITIAL_RMS",  "PSEUDO",       "HI_TO_LO",     "LO_TO_HI"};
enum class RmsLines { full, short_with_sensitivity, short_only };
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

std::string fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, decimals == 1 ? "%.1f" : "%.3f", value);
  return buffer;
}

// One line: its break in front, except for the very first line of the file.
void line(std::string& out, const std::string& text) {
  out += "\r\n";
  out += text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

void key_value(std::string& out, const char* key, const std::string& value) {
  line(out, quoted(key) + "," + value);
}

void site_line(ByteView record, std::string& out) {
  std::string site = record.text(kSiteOffset, kSiteWidth);
  site.resize(kSiteWidth, '\0');
  bool blank = std::all_of(site.begin(), site.end(), [](char c) { return c == ' '; });
  key_value(out, "SITE_ID", quoted(blank ? "NOSITE" : site));
}

void end_line(std::string& out) { line(out, "\"END_OF_BLOCK\","); }

// Days since 1 January 1970 to the proleptic Gregorian date.
void civil_from_days(std::int64_t days, std::int64_t& year, int& month, int& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

std::string two_digits(std::int64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value));
  return buffer;
}

}  // namespace

SensorTable SensorTable::from_data_area(ByteView data_area) {
  SensorTable table;
  for (std::size_t i = 0; i < kSensorTableSize; ++i) table.bytes_[i] = data_area.u8(i);
  return table;
}

analyzer::SensorEntry SensorTable::entry(int sensor) const {
  if (sensor < 1 || sensor > analyzer::kSensorCount) return {};
  return analyzer::SensorEntry::read(ByteView(std::span<const std::uint8_t>(bytes_)),
                                     analyzer::DataArea::sensor_offset(sensor - 1));
}

void SensorTable::apply_updates(ByteView record) {
  if (ascii_block_kind(record) != AsciiBlockKind::rms) return;
  if (record.be16(34) != kInitialRmsWord) return;
  const std::uint8_t mask = record.u8(kSensorMaskOffset);
  std::size_t from = kSensorUpdatesOffset;
  for (int bit = 0; bit < analyzer::kSensorCount; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    if (!record.has(from, analyzer::kSensorEntrySize)) return;
    const std::size_t to = analyzer::DataArea::sensor_offset(bit);
    std::copy_n(record.data() + from, analyzer::kSensorEntrySize,
                bytes_.begin() + static_cast<std::ptrdiff_t>(to));
    from += analyzer::kSensorEntrySize;
  }
}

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
  // 1 January 1986 is day 5844 after 1 January 1970.
  std::int64_t year = 0;
  int month = 0, day = 0;
  civil_from_days(5844 + static_cast<std::int64_t>(analyzer_day), year, month, day);
  return two_digits(month) + two_digits(day) + two_digits(year % 100);
}

std::string ascii_time(std::uint32_t hundredths) {
  const std::uint32_t hours = hundredths / 360000;
  const std::uint32_t minutes = hundredths / 6000 % 60;
  const std::uint32_t seconds = hundredths / 100 % 60;
  return two_digits(hours) + two_digits(minutes) + two_digits(seconds) +
         two_digits(hundredths % 100);
}

void AsciiWriter::header(ByteView record, std::string& out) {
  std::string event = quoted("EVENT#") + "," + std::to_string(record.be16(0));
  if (block_counter_ == 1) {
    out += event;
  } else {
    line(out, event);
  }
  ++block_counter_;
  key_value(out, "DATE", ascii_date(record.be32(16)));
  key_value(out, "TIME", ascii_time(record.be32(12)));
}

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
      key_value(out, "TYPE", quoted("INCOMPATIBLE VERSION"));
      end_line(out);
      break;
    case AsciiBlockKind::unknown:
      header(record, out);
      line(out, quoted("TYPE,UNKNOWN"));
      end_line(out);
      break;
  }
}

void AsciiWriter::write_sensor(ByteView record, std::string& out) {
  header(record, out);
  key_value(out, "TYPE", quoted("SENSOR"));
  const int sensor = std::bit_width(static_cast<unsigned>(record.be16(20)));
  key_value(out, "CHANNEL", quoted("S" + std::to_string(sensor)));
  // A sensor number outside 1-8 has no entry: blank units and an empty full scale.
  const analyzer::SensorEntry entry = table_.entry(sensor);
  std::string units = entry.units;
  units.resize(6, ' ');
  key_value(out, "UNITS", quoted(units));
  const std::uint16_t from = record.be16(22);
  const std::uint16_t to = record.be16(24);
  const double low = entry.full_scale_low;
  const double scale = (entry.full_scale_high - low) / 4095.0;
  auto value = [&](std::uint16_t raw) { return fixed(low + scale * (raw & 0x0FFF), 3); };
  key_value(out, "FROM", from == 0xFFFF ? quoted("INITIAL") : value(from));
  key_value(out, "TO", value(to));
  site_line(record, out);
  end_line(out);
}

void AsciiWriter::write_power_monitor(ByteView record, std::string& out) {
  header(record, out);
  const long code = static_cast<long>(record.be16(24)) + 2L * record.be16(20);
  std::string value;
  switch (code) {
    case 2:
      value = quoted("POWERON");
      break;
    case 3:
      value = quoted("MONITORON");
      break;
    case 4:
      value = quoted("POWEROFF");
      break;
    case 5:
      value = quoted("MONITOROFF");
      break;
    default:
      break;
  }
  key_value(out, "TYPE", value);
  site_line(record, out);
  end_line(out);
}

void AsciiWriter::write_frequency(ByteView record, std::string& out) {
  header(record, out);
  key_value(out, "TYPE", quoted("FREQUENCY"));
  key_value(out, "UNITS", quoted("HERTZ"));
  const int divisor = (record.u8(2) & 0x08) ? 1008000 : 144000;
  const std::uint16_t from = record.be16(20);
  const std::uint16_t to = record.be16(22);
  // A count of 0, like FFFFh, is no period: an initial "from", and no "to" frequency.
  key_value(out, "FROM",
            from == 0xFFFF || from == 0 ? quoted("INITIAL") : std::to_string(divisor / from));
  key_value(out, "TO", std::to_string(to == 0 ? 0 : divisor / to));
  site_line(record, out);
  end_line(out);
}

void AsciiWriter::write_rms(ByteView record, std::string& out) {
  const std::uint8_t mask = record.u8(3);
  const std::uint16_t transitions = record.be16(34);
  for (int c = 0; c < 4; ++c) {
    const int code = (transitions >> (4 * c)) & 0x0F;
    if ((mask & (1u << c)) == 0 || code == 0) continue;
    const std::size_t cs = static_cast<std::size_t>(c);
    header(record, out);
    if (code >= 12) {
      line(out, quoted("Unknown RMS Configuration") + ", " + std::to_string(code));
    } else {
      key_value(out, "TYPE", quoted(kRmsTypes[code]));
      const int range = record.u8(36 + cs) & 0x07;
      key_value(out, "UNITS", quoted(range <= 3 ? "ARMS" : "VRMS"));
      key_value(out, "CHANNEL", quoted(std::string(1, static_cast<char>('A' + c))));
      key_value(out, "VALUE", fixed(analyzer::compact_value(record.be16(20 + 2 * cs)), 3));
      const double high = analyzer::compact_value(record.be16(104 + 20 * cs));
      const double low = analyzer::compact_value(record.be16(106 + 20 * cs));
      const double sensitivity = analyzer::compact_value(record.be16(108 + 20 * cs));
      if (kRmsLines[code] == RmsLines::full) {
        key_value(out, "HI_LIMIT", fixed(high, 3));
        key_value(out, "LO_LIMIT", fixed(low, 3));
        key_value(out, "RMS_SENSITIVITY", fixed(sensitivity, 3));
      } else if (kRmsLines[code] == RmsLines::short_with_sensitivity) {
        key_value(out, "RMS_SENSITIVITY", fixed(sensitivity, 3));
      }
    }
    site_line(record, out);
    end_line(out);
  }
  table_.apply_updates(record);
}

void AsciiWriter::write_waveform(ByteView record, std::string& out) {
  // The sample stream runs from offset 90 to the end marker (or, in a damaged record, to the
  // end of the bytes given).
  std::size_t marker = kSampleStreamOffset;
  while (record.has(marker, 2) && record.be16(marker) != kEndMarker) marker += 2;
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
      if (((w >> 13) & 0x03) == q) words.push_back(w);
    }
    const bool impulse =
        std::any_of(words.begin(), words.end(), [](std::uint16_t w) { return (w & 0x8000) != 0; });

    header(record, out);
    key_value(out, "TYPE", quoted(impulse ? "IMPULSE" : "WAVE"));
    key_value(out, "UNITS", quoted(range.units));
    key_value(out, "CHANNEL", quoted(std::string(1, static_cast<char>('A' + q))));
    site_line(record, out);

    // Waveform points lie 256 ticks apart; an impulse run fills the ticks before the point
    // that ends it, or, continuing a run across a point, the next 256 ticks. Channel D skips
    // the tick before every 64th; channels B-D are sampled a quarter tick per step late.
    const double point_skew = q > 0 ? (4 - q) * 256 * kQuarterTickMicroseconds : 0.0;
    const double impulse_skew = q > 0 ? (4 - q) * 257 * kQuarterTickMicroseconds : 0.0;
    auto data_line = [&](double time, double value) {
      line(out, fixed(time, 1) + "," + fixed(value, 3));
    };
    long o = -kBlockTicks;
    long t = 1;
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
      if (first) t = kBlockTicks - static_cast<long>(j - i);
      if (q == 3) t -= 4;
      for (std::size_t k = i; k < j; ++k) {
        if (q == 3 && (t + 1) % 64 == 0) ++t;
        data_line(static_cast<double>(t + o) * kTickMicroseconds - impulse_skew,
                  analyzer::twelve_bit_value(words[k]) * range.impulse_scale);
        ++t;
      }
      if (j == n) break;  // the run reached the end marker
      if (j + 1 < n && (words[j + 1] & 0x8000) != 0) {
        first = false;
        t = 0;
        o += kBlockTicks;
        i = j + 1;
      } else {
        t = 1;
        i = j;
      }
    }

    line(out, quoted("END_OF_DATA") + ",");
    const std::size_t summary = marker + 2 + kSummarySize * static_cast<std::size_t>(summary_index);
    ++summary_index;
    key_value(out, "RMS_MAX", fixed(analyzer::compact_value(record.be16(summary)), 3));
    key_value(out, "RMS_MIN", fixed(analyzer::compact_value(record.be16(summary + 2)), 3));
    key_value(out, "HF_MAX",
              fixed(analyzer::twelve_bit_value(record.be16(summary + 6)) * range.hf_scale, 3));
    key_value(out, "HF_MIN",
              fixed(analyzer::twelve_bit_value(record.be16(summary + 8)) * range.hf_scale, 3));
    const std::uint16_t count = record.be16(summary + 4);
    key_value(out, "HF_COUNT", std::to_string(count));
    if (count == 0) {
      line(out, quoted("HF_PHASE") + ", 0");
    } else {
      key_value(out, "HF_PHASE", std::to_string(record.be16(summary + 10)));
    }
    end_line(out);
  }
}

}  // namespace qvr::ascii
