// Test support: builds small analyzer data areas field by field with ByteWriter.
//
// Only the tests include this header. A record is built as its bytes with a zero link; the
// area builder places the records from offset 1280, fills in every link and the end address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/analyzer/data_area.h"
#include "common/analyzer/encodings.h"
#include "common/byte_order.h"

namespace qvr::analyzer::test {

struct HeaderFields {
  std::uint16_t number = 1;
  std::uint8_t flags = 0;  // kind in the low five bits
  std::uint8_t channel_mask = 0;
  std::uint32_t time_hundredths = 0;
  std::uint32_t day_number = 0;
  std::uint16_t words[4] = {0, 0, 0, 0};  // kind-specific words 1-4 (offsets 20-26)
  std::uint16_t word28 = 0;
  std::uint16_t setup_word = 0;                  // offset 30, setup index in the low four bits
  std::uint16_t transition_word = 0;             // offset 34
  std::uint8_t channel_bytes[4] = {0, 0, 0, 0};  // offsets 36-39
  std::uint8_t firmware = 0xE3;                  // offset 40
  std::string site = "TEST SITE";
};

// The 90-byte header of a record, link 0.
inline void write_header(ByteWriter& w, const HeaderFields& h) {
  w.be16(h.number);                                 // 0: event number
  w.u8(h.flags);                                    // 2: flags, kind in bits 0-4
  w.u8(h.channel_mask);                             // 3: channel mask byte
  w.be32(0);                                        // 4: link, filled in by build_area
  w.be32(0);                                        // 8: not interpreted
  w.be32(h.time_hundredths);                        // 12: time of day
  w.be32(h.day_number);                             // 16: analyzer day number
  for (std::uint16_t word : h.words) w.be16(word);  // 20-27: words 1-4
  w.be16(h.word28);                                 // 28
  w.be16(h.setup_word);                             // 30: active setup index
  w.be16(0);                                        // 32: not interpreted
  w.be16(h.transition_word);                        // 34: transition codes
  for (std::uint8_t b : h.channel_bytes) w.u8(b);   // 36-39: channel ranges
  w.u8(h.firmware);                                 // 40: firmware version
  w.zeros(7);                                       // 41-47
  w.text(h.site, 42);                               // 48-89: site text
}

inline std::vector<std::uint8_t> header_only(const HeaderFields& h) {
  ByteWriter w;
  write_header(w, h);
  return w.take();
}

// The 1280-byte head: sensor i has full scale (100 x (i+1), -10 x (i+1)) and units "UNIT" + i;
// setup s has HIGH limits 1000 + s, LOW limits 500 + s and sensitivities 10 + s for every
// channel; the end address is set by build_area.
inline std::vector<std::uint8_t> head(std::uint16_t event_count) {
  ByteWriter w;
  w.be16(0x1111);                                       // 0: not interpreted
  w.be16(0x2222);                                       // 2: not interpreted
  for (int i = 0; i < kSensorCount; ++i) {              // 4-99: sensors
    w.be16(static_cast<std::uint16_t>(100 * (i + 1)));  // +0 full-scale high
    w.be16(static_cast<std::uint16_t>(-10 * (i + 1)));  // +2 full-scale low
    w.text("UNIT" + std::to_string(i), 6);              // +4 units
    w.be16(static_cast<std::uint16_t>(0x0A00 + i));     // +10 carried word
  }
  for (int s = 0; s < kSetupCount; ++s) {                // 100-1123: setups
    w.be32(static_cast<std::uint32_t>(0xC0DE0000 + s));  // +0
    w.zeros(20);                                         // +4-+23
    for (int ch = 0; ch < 4; ++ch) w.be16(static_cast<std::uint16_t>(1000 + s));  // +24 HIGH
    for (int ch = 0; ch < 4; ++ch) w.be16(static_cast<std::uint16_t>(500 + s));   // +32 LOW
    for (int ch = 0; ch < 4; ++ch) w.be16(static_cast<std::uint16_t>(10 + s));    // +40 sens.
    w.text("SETUP TEXT " + std::to_string(s), 14);  // +48-+61 kept bytes
    w.be16(static_cast<std::uint16_t>(0xBEEF));     // +62
  }
  w.zeros(8);           // 1124: not interpreted
  w.be32(0);            // 1132: end address, filled in by build_area
  w.be16(event_count);  // 1136: event count
  w.zeros(142);         // 1138-1279: not interpreted
  return w.take();
}

// Head plus records laid back to back from offset 1280, each linked to the next, the last with
// link 0, and the end address just past the last record.
inline std::vector<std::uint8_t> build_area(const std::vector<std::vector<std::uint8_t>>& records,
                                            std::uint16_t event_count = 0) {
  std::vector<std::uint8_t> area = head(event_count);
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::size_t at = area.size();
    area.insert(area.end(), records[i].begin(), records[i].end());
    std::uint32_t link = i + 1 < records.size() ? offset_to_address(area.size()) : 0;
    put_be32(area, at + 4, link);
  }
  put_be32(area, kEndAddressOffset, offset_to_address(area.size()));
  return area;
}

}  // namespace qvr::analyzer::test
