// The registers a caller hands the resident driver, and the function codes it answers.
//
// The driver keeps the calling convention of a software-interrupt service: the function code
// in AX (high byte the function, low byte the sub-function), BX, CX and DX, and ES:DI, here a
// span over the caller's memory: a zero-terminated file name, or the data buffer of a client
// file read or write. The result comes back in AX; the other registers are left alone.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvr::launcher {

struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::span<std::uint8_t> es_di;
};

// Function codes (the value of AH, or the whole of AX for the poll).
inline constexpr std::uint8_t kQueueFile = 0x00;
inline constexpr std::uint8_t kClearQueue = 0x01;
inline constexpr std::uint8_t kPrinterStatus = 0x02;  // 03h and 04h answer the same
inline constexpr std::uint8_t kQueueLength = 0x05;
inline constexpr std::uint8_t kScreenPicture = 0x06;  // AL bit 0: 0 print, 1 save as PCX
inline constexpr std::uint8_t kLoadPrinterDescription = 0x07;
inline constexpr std::uint8_t kOpenClientFile = 0x20;
inline constexpr std::uint8_t kCloseClientFile = 0x21;
inline constexpr std::uint8_t kWriteClientFile = 0x22;
inline constexpr std::uint8_t kReadClientFile = 0x23;
inline constexpr std::uint16_t kPoll = 0xFF00;
inline constexpr std::uint16_t kUnknownFunction = 0x00FF;

// Longest file name the driver takes from ES:DI.
inline constexpr std::size_t kMaxFileNameLength = 80;

// The file name at ES:DI: the bytes up to the first zero byte, at most 80 of them (a name
// without a zero byte ends at the end of the span).
std::string file_name_at(std::span<const std::uint8_t> es_di);

// A zero-terminated copy of a text, for callers that pass a file name at ES:DI.
std::vector<std::uint8_t> zero_terminated(std::string_view text);

// DX:BX as one byte position.
inline std::uint32_t byte_position(const Registers& registers) {
  return (static_cast<std::uint32_t>(registers.dx) << 16) | registers.bx;
}

}  // namespace qvr::launcher
