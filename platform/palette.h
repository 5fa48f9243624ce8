// The 16 colours of the graphics adapter and the table that turns colour numbers into RGB.
//
// Colour numbers are 4-bit: bit 0 blue, bit 1 green, bit 2 red, bit 3 intensity, the same
// bits as the four planes of the framebuffer. The standard set has colour 6 brown (AA5500)
// rather than dark yellow, as the adapter shows it and as PCX pictures store it.
#pragma once

#include <array>
#include <cstdint>

namespace qvr::platform {

// RGB values are 0x00RRGGBB.
inline constexpr std::array<std::uint32_t, 16> kStandardColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Colour numbers by name.
namespace colours {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
}  // namespace colours

inline constexpr std::uint8_t red_of(std::uint32_t rgb) {
  return static_cast<std::uint8_t>(rgb >> 16);
}
inline constexpr std::uint8_t green_of(std::uint32_t rgb) {
  return static_cast<std::uint8_t>(rgb >> 8);
}
inline constexpr std::uint8_t blue_of(std::uint32_t rgb) { return static_cast<std::uint8_t>(rgb); }

// The palette in force: colour number -> RGB. Starts as the standard set.
class Palette {
 public:
  // Colour numbers outside 0..15 use their low 4 bits, as the adapter does.
  std::uint32_t rgb(int colour) const { return entries_[static_cast<std::size_t>(colour & 0x0F)]; }
  void set(int colour, std::uint32_t rgb) {
    entries_[static_cast<std::size_t>(colour & 0x0F)] = rgb & 0xFFFFFF;
  }
  void reset() { entries_ = kStandardColours; }
  const std::array<std::uint32_t, 16>& entries() const { return entries_; }
  bool operator==(const Palette&) const = default;

 private:
  std::array<std::uint32_t, 16> entries_ = kStandardColours;
};

}  // namespace qvr::platform
