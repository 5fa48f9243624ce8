// Test support: transfer file images built record by record, on top of the analyzer's data
// area builder. Only the tests include this header.
#pragma once

#include <cstdint>
#include <vector>

#include "common/analyzer/test_image.h"
#include "common/analyzer/transfer_file.h"
#include "common/byte_order.h"

namespace qvr::database::test {

using analyzer::test::HeaderFields;

inline std::vector<std::uint8_t> transfer_file(
    const std::vector<std::vector<std::uint8_t>>& records, std::uint16_t event_count = 0) {
  analyzer::TransferHeader header{"E300", "0003", "07/04/94", "13:45:10"};
  const auto head = analyzer::build_transfer_header(header);
  std::vector<std::uint8_t> file(head.begin(), head.end());
  const auto area = analyzer::test::build_area(records, event_count);
  file.insert(file.end(), area.begin(), area.end());
  return file;
}

struct Summary {
  std::uint16_t rms_max = 0, rms_min = 0, count = 0, peak_plus = 0, peak_minus = 0, phase = 0;
};

// A waveform record: header, the sample words, the end word, one summary per recorded channel.
inline std::vector<std::uint8_t> waveform(HeaderFields h, const std::vector<std::uint16_t>& samples,
                                          const std::vector<Summary>& summaries) {
  h.flags = 0x0C;
  ByteWriter w;
  analyzer::test::write_header(w, h);
  for (std::uint16_t s : samples) w.be16(s);
  w.be16(analyzer::kSampleEndWord);
  for (const Summary& s : summaries) {
    for (std::uint16_t v : {s.rms_max, s.rms_min, s.count, s.peak_plus, s.peak_minus, s.phase})
      w.be16(v);
  }
  return w.take();
}

struct RmsBlock {
  std::uint16_t extreme = 0, previous = 0, high = 0, low = 0, sensitivity = 0;
  std::uint32_t day = 0, time = 0;
};

// An RMS record; blocks only unless the transition word is 9999h; with 8888h also the sensor
// update word, a setup block (HIGH, LOW, sensitivity words per channel) and sensor entries.
struct InitialSetup {
  std::uint16_t high[4] = {0, 0, 0, 0}, low[4] = {0, 0, 0, 0}, sensitivity[4] = {0, 0, 0, 0};
  std::uint8_t sensor_mask = 0;
  struct Sensor {
    std::uint16_t high = 0, low = 0;
    const char* units = "";
    std::uint16_t word10 = 0;
  };
  std::vector<Sensor> sensors;  // one per set bit of sensor_mask, ascending
};

inline std::vector<std::uint8_t> rms(HeaderFields h, const RmsBlock (&blocks)[4],
                                     const InitialSetup* setup = nullptr) {
  h.flags = 0x10;
  ByteWriter w;
  analyzer::test::write_header(w, h);
  if (h.transition_word != 0x9999) {
    for (const RmsBlock& b : blocks) {
      w.be16(b.extreme);
      w.be16(0x5A5A);
      w.be16(b.previous);
      w.be32(b.day);
      w.be32(b.time);
      w.be16(b.high);
      w.be16(b.low);
      w.be16(b.sensitivity);
    }
    w.zeros(16);  // 170-185
    if (setup) {
      w.be16(setup->sensor_mask);  // 186
      w.be32(0xC0DE1234);          // 188: setup +0
      w.zeros(20);                 // +4 to +23
      for (auto v : setup->high) w.be16(v);
      for (auto v : setup->low) w.be16(v);
      for (auto v : setup->sensitivity) w.be16(v);
      w.text("NEW SETUP", 14);
      w.be16(0x0102);
      for (const auto& s : setup->sensors) {
        w.be16(s.high);
        w.be16(s.low);
        w.text(s.units, 6);
        w.be16(s.word10);
      }
    }
  }
  return w.take();
}

inline std::vector<std::uint8_t> simple(HeaderFields h, std::uint8_t kind) {
  h.flags = kind;
  return analyzer::test::header_only(h);
}

}  // namespace qvr::database::test
