/*
 * Builds the configuration as text and the samples as bytes, both from one record whose revision
 * sets the number format and the closing lines of the text. Channel order ties the two together:
 * the n-th channel line describes the n-th value of each sample. The combined file puts both parts
 * behind section lines and takes the revision as it finds it, so a caller sets Rev2013 beforehand.
 */
#include "main/export/comtrade_record.h"

#include <bit>
#include <cmath>

#include "main/export/csv_table.h"

namespace qvr::exports {

namespace {

constexpr std::int16_t kMissing16 = -32768;

// A comma or line break inside a name would shift the columns or split the line, so each becomes a
// blank: "A,B" turns into "A B".
std::string field(std::string text) {
  for (char& c : text) {
    if (c == ',' || c == '\r' || c == '\n') c = ' ';
  }
  return trimmed(text);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

std::string comtrade_configuration(const ComtradeRecord& record) {
  const bool rev2013 = record.revision == ComtradeRevision::Rev2013;
  std::string out;
  auto line = [&out](const std::string& text) { out += text + "\r\n"; };
  line(field(record.station) + "," + field(record.device) + "," +
       std::to_string(static_cast<int>(record.revision)));
  const std::string count = std::to_string(record.channels.size());
  line(count + "," + count + "A,0D");
  for (std::size_t i = 0; i < record.channels.size(); ++i) {
    const AnalogChannel& c = record.channels[i];
    line(std::to_string(i + 1) + "," + field(c.id) + "," + field(c.phase) + ",," + field(c.units) +
         "," + number_text(c.a) + "," + number_text(c.b) + ",0," + std::to_string(c.min) + "," +
         std::to_string(c.max) + ",1,1,P");
  }
  line(std::to_string(record.line_frequency_hz));
  const std::string records = std::to_string(record.samples.size());
  if (record.samples_per_second > 0) {
    line("1");
    line(std::to_string(record.samples_per_second) + "," + records);
  } else {
    line("0");
    line("0," + records);
  }
  line(record.first_sample_time);
  line(record.trigger_time);
  line(rev2013 ? "FLOAT32" : "BINARY");
  line(record.time_multiplier);
  if (rev2013) {
    line("0,0");
    line("F,0");
  }
  return out;
}

std::vector<std::uint8_t> comtrade_data(const ComtradeRecord& record) {
  const bool rev2013 = record.revision == ComtradeRevision::Rev2013;
  std::vector<std::uint8_t> out;
  const std::size_t width = rev2013 ? 4 : 2;
  // Eight bytes of number and time stamp, then the values: with three channels a sample takes 14
  // bytes in 1999 and 20 in 2013.
  out.reserve(record.samples.size() * (8 + width * record.channels.size()));
  std::uint32_t number = 0;
  for (const ComtradeRecord::Sample& s : record.samples) {
    put32(out, ++number);
    put32(out, s.timestamp);
    for (std::size_t c = 0; c < record.channels.size(); ++c) {
      // A sample with fewer values than channels is filled up as missing, which keeps every data
      // record the same length; surplus values are dropped.
      const std::int32_t v = c < s.values.size() ? s.values[c] : kMissingValue;
      if (rev2013) {
        const float f = v == kMissingValue ? std::nanf("") : static_cast<float>(v);
        put32(out, std::bit_cast<std::uint32_t>(f));
      } else {
        // -32768 is the mark for a missing value, so a real value of -32768 or one out of range,
        // such as 40000, is written as missing too.
        const bool fits = v != kMissingValue && v > kMissing16 && v <= 32767;
        put16(out, static_cast<std::uint16_t>(fits ? static_cast<std::int16_t>(v) : kMissing16));
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> comtrade_combined_file(const ComtradeRecord& record) {
  // Built first because the section line ahead of the data states its size in bytes.
  const std::vector<std::uint8_t> data = comtrade_data(record);
  const std::string text = "--- file type: CFG ---\r\n" + comtrade_configuration(record) +
                           "--- file type: INF ---\r\n" + "--- file type: HDR ---\r\n" +
                           "--- file type: DAT BINARY: " + std::to_string(data.size()) + " ---\r\n";
  std::vector<std::uint8_t> out(text.begin(), text.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace qvr::exports
