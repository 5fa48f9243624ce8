#include "common/crc16.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qvr {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Crc16, KnownValues) {
  struct Case {
    std::string_view text;
    std::uint16_t start;
    std::uint16_t crc;
  };
  const Case cases[] = {
      {"123456789", 0xFFFF, 0x29B1},
      {"123456789", 0x0000, 0x31C3},  // the common start value gives
                                      // another CRC
      {"", 0xFFFF, 0xFFFF},
      {"A", 0xFFFF, 0xB915},
      {"\xFF\xFF", 0xFFFF, 0x0000},
  };
  for (const Case& c : cases) EXPECT_EQ(crc16(bytes_of(c.text), c.start), c.crc) << c.text;
}

TEST(Crc16, RunsOnFromAPartialResult) {
  // A CRC taken in two pieces equals the CRC of the whole, as a block check needs.
  const std::uint16_t first = crc16(bytes_of("12345"));
  EXPECT_EQ(crc16(bytes_of("6789"), first), 0x29B1);
}

}  // namespace
}  // namespace qvr
