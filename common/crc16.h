// The 16-bit CRC of the serial transfers: polynomial 1021h, most significant bit first, no
// final inversion. The XMODEM blocks of both ends of the line (the program and the
// simulator) use it with the start value FFFFh; a block whose CRC was computed from 0 does
// not pass.
#pragma once

#include <cstdint>
#include <span>

namespace qvr {

inline constexpr std::uint16_t kCrc16StartValue = 0xFFFF;

// Computed byte by byte with the shift-and-XOR loop (the transfer code times this loop to
// estimate a block's time, so it stays a loop rather than a table).
std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t start = kCrc16StartValue);

}  // namespace qvr
