// XMODEM blocks: the control bytes, the 16-bit CRC and the checksum, and a block as it goes
// on the wire.
//
// A block is SOH, its number (1, 2, ... 255, 0, 1, ... counting modulo 256), 255 minus the
// number, 128 data bytes and the check: in CRC mode two bytes, high byte first (132 bytes in
// all), in checksum mode one byte (131 bytes). The CRC here starts at FFFFh, not at 0: a
// block whose CRC was computed from 0 does not pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/crc16.h"

namespace qvr::comms {

inline constexpr std::uint8_t kSoh = 0x01;
inline constexpr std::uint8_t kEot = 0x04;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kCan = 0x18;
inline constexpr std::uint8_t kCrcStart = 'C';
inline constexpr int kCtrlX = 24;

inline constexpr std::size_t kBlockDataBytes = 128;
using BlockData = std::array<std::uint8_t, kBlockDataBytes>;

enum class CheckMode { Crc, Checksum };

inline constexpr std::uint16_t kCrcStartValue = kCrc16StartValue;

// The block check of CRC mode (common/crc16.h).
inline std::uint16_t xmodem_crc(std::span<const std::uint8_t> bytes,
                                std::uint16_t start = kCrcStartValue) {
  return crc16(bytes, start);
}
// The sum of the bytes modulo 256.
std::uint8_t xmodem_checksum(std::span<const std::uint8_t> bytes);

// Bytes that follow SOH: number, complement, data and check (131 or 132).
std::size_t block_bytes_after_soh(CheckMode mode);

// The whole block, SOH first.
std::vector<std::uint8_t> encode_block(int block_number, const BlockData& data, CheckMode mode);

// A block read after its SOH (block_bytes_after_soh(mode) bytes).
struct ReceivedBlock {
  int number = 0;  // 0..255
  BlockData data{};
};
// The block when its complement matches its number and its check is good.
std::optional<ReceivedBlock> decode_block(std::span<const std::uint8_t> after_soh, CheckMode mode);

}  // namespace qvr::comms
