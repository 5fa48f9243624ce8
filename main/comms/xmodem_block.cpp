/*
 * Builds and checks XMODEM blocks in memory, without touching the line. Encoding writes the start
 * byte, while decoding expects it already taken off, and both get their length from the same
 * function so that the two sides agree for a check mode.
 */
#include "main/comms/xmodem_block.h"

#include <algorithm>

namespace qvr::comms {

std::uint8_t xmodem_checksum(std::span<const std::uint8_t> bytes) {
  unsigned sum = 0;
  for (const std::uint8_t byte : bytes) sum += byte;
  return static_cast<std::uint8_t>(sum & 0xFF);
}

std::size_t block_bytes_after_soh(CheckMode mode) {
  return 2 + kBlockDataBytes + (mode == CheckMode::Crc ? 2 : 1);
}

std::vector<std::uint8_t> encode_block(int block_number, const BlockData& data, CheckMode mode) {
  // Block 300 goes out as 44, with 211 as its complement.
  const auto number = static_cast<std::uint8_t>(block_number & 0xFF);
  std::vector<std::uint8_t> block;
  block.reserve(1 + block_bytes_after_soh(mode));
  block.push_back(kSoh);
  block.push_back(number);
  block.push_back(static_cast<std::uint8_t>(255 - number));
  block.insert(block.end(), data.begin(), data.end());
  if (mode == CheckMode::Crc) {
    const std::uint16_t crc = xmodem_crc(data);
    block.push_back(static_cast<std::uint8_t>(crc >> 8));
    block.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  } else {
    block.push_back(xmodem_checksum(data));
  }
  return block;
}

std::optional<ReceivedBlock> decode_block(std::span<const std::uint8_t> after_soh, CheckMode mode) {
  // Comes first because the indexing and subspans below count on this exact length.
  if (after_soh.size() != block_bytes_after_soh(mode)) return std::nullopt;
  const int number = after_soh[0];
  if (after_soh[1] != 255 - number) return std::nullopt;
  const std::span<const std::uint8_t> data = after_soh.subspan(2, kBlockDataBytes);
  if (mode == CheckMode::Crc) {
    // The CRC run over the data and the two received CRC bytes comes out 0 for a good block.
    if (xmodem_crc(after_soh.subspan(2, kBlockDataBytes + 2)) != 0) return std::nullopt;
  } else if (xmodem_checksum(data) != after_soh[2 + kBlockDataBytes]) {
    return std::nullopt;
  }
  ReceivedBlock block;
  // The number is handed back as received; whether it is the expected block is for the caller to
  // decide.
  block.number = number;
  std::copy(data.begin(), data.end(), block.data.begin());
  return block;
}

}  // namespace qvr::comms
