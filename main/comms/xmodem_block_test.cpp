/*
 * Checks the block functions from both ends: known checksums, a round trip in each check mode, and
 * blocks with one deliberate fault that must be refused. Blocks are built whole with encode_block
 * and passed to decode_block without their first byte, as it expects.
 */
#include "main/comms/xmodem_block.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace qvr::comms {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(XmodemCheck, ChecksumValues) {
  struct Case {
    std::string_view text;
    std::uint8_t checksum;
  };
  // The digits add up to 1DDh, so the first case also drops a carry beyond the low byte.
  const Case cases[] = {
      {"123456789", 0xDD}, {"", 0x00}, {"\xFF\xFF", 0xFE},  // the sum wraps modulo 256
  };
  for (const Case& c : cases) EXPECT_EQ(xmodem_checksum(bytes_of(c.text)), c.checksum) << c.text;
}

BlockData sample_data() {
  BlockData data{};
  // Steps of 3 modulo 256 make all 128 bytes different, so bytes swapped or shifted in the copy
  // would fail the comparison.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 3 + 1);
  return data;
}

TEST(XmodemBlock, EncodesAndDecodesInBothModes) {
  const BlockData data = sample_data();
  for (const CheckMode mode : {CheckMode::Crc, CheckMode::Checksum}) {
    const std::vector<std::uint8_t> block = encode_block(256 + 44, data, mode);
    ASSERT_EQ(block.size(), mode == CheckMode::Crc ? 133u : 132u);
    EXPECT_EQ(block[0], kSoh);
    EXPECT_EQ(block[1], 44);  // numbers count modulo 256
    EXPECT_EQ(block[2], 255 - 44);
    if (mode == CheckMode::Crc) {
      const std::uint16_t crc = xmodem_crc(data);
      EXPECT_EQ(block[131], crc >> 8);  // high byte first
      EXPECT_EQ(block[132], crc & 0xFF);
    }
    const auto decoded = decode_block(std::span(block).subspan(1), mode);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->number, 44);
    EXPECT_EQ(decoded->data, data);
  }
}

TEST(XmodemBlock, RefusesDamagedBlocks) {
  const BlockData data = sample_data();
  struct Case {
    const char* what;
    CheckMode mode;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // Indexes count from SOH: data is at 3 to 130 and the check starts at 131.
  const Case cases[] = {
      {"data byte", CheckMode::Crc, [](auto& b) { b[70] ^= 0x01; }},
      {"CRC byte", CheckMode::Crc, [](auto& b) { b[132] ^= 0x80; }},
      {"complement", CheckMode::Crc, [](auto& b) { b[2] = static_cast<std::uint8_t>(b[2] + 1); }},
      {"CRC from start value 0", CheckMode::Crc,
       [](auto& b) {
         // The block is consistent apart from the start value, so only the CRC comparison can
         // refuse it.
         const std::uint16_t crc = xmodem_crc(std::span(b).subspan(3, kBlockDataBytes), 0);
         b[131] = static_cast<std::uint8_t>(crc >> 8);
         b[132] = static_cast<std::uint8_t>(crc & 0xFF);
       }},
      {"checksum", CheckMode::Checksum, [](auto& b) { b[131] ^= 0x01; }},
      {"one byte short", CheckMode::Checksum, [](auto& b) { b.pop_back(); }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> block = encode_block(3, data, c.mode);
    c.damage(block);
    EXPECT_FALSE(decode_block(std::span(block).subspan(1), c.mode)) << c.what;
  }
  // A CRC-mode block read as a checksum block has the wrong length.
  const std::vector<std::uint8_t> crc_block = encode_block(3, data, CheckMode::Crc);
  // 132 bytes follow the start byte here, but checksum mode expects 131, so the length check
  // refuses the block before the checksum is looked at.
  EXPECT_FALSE(decode_block(std::span(crc_block).subspan(1), CheckMode::Checksum));
}

}  // namespace
}  // namespace qvr::comms
