// Number encodings of the analyzer's memory image: compact numbers, sample words, period
// counts and analyzer addresses.
//
// Everything here works on words already read big-endian through ByteView; nothing touches a
// buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qvr::analyzer {

// Analyzer address of the data area's first byte.
inline constexpr std::uint32_t kDataAreaBaseAddress = 0x00500100;
// Data-area offset and analyzer address of the first event record.
inline constexpr std::size_t kFirstRecordOffset = 1280;
inline constexpr std::uint32_t kFirstRecordAddress = 0x00500600;

// Data-area offset of an analyzer address; nullopt for an address below the data area.
std::optional<std::size_t> address_to_offset(std::uint32_t address);
// Analyzer address of a data-area offset (offsets past 32 bits are the caller's fault and wrap).
std::uint32_t offset_to_address(std::size_t offset);
// An address as 8 upper-case hexadecimal digits and "h" ("00500600h"), for messages.
std::string address_text(std::uint32_t address);

// Compact number: a 14-bit mantissa and a 2-bit decimal exponent e giving 10^(e - 3).
// The 14-bit mantissa of a compact word (0 to 16383).
inline int compact_mantissa(std::uint16_t word) { return word & 0x3FFF; }
// The exponent bits 14-15 (0 to 3).
inline int compact_exponent(std::uint16_t word) { return word >> 14; }
// The value of a compact word: mantissa x 0.001, 0.01, 0.1 or 1. Computed as a division by a
// power of ten so that 84D2h is the double closest to 123.4.
double compact_value(std::uint16_t word);
// The compact word for value, choosing the largest exponent whose mantissa still fits and keeps
// the most digits; nullopt for negative values, values above 16383 and NaN. Used to build
// analyzer images (simulator, tests).
std::optional<std::uint16_t> encode_compact(double value);

// Sample word of a waveform record: bit 15 impulse, bits 13-14 channel, bits 0-11 value.
inline constexpr std::uint16_t kSampleEndWord = 0xFF00;

struct SampleWord {
  bool impulse = false;  // fast (impulse) sample; false for an ordinary waveform point
  int channel = 0;       // 0 A, 1 B, 2 C, 3 D
  int value = 0;         // -2048 to 2047
};

// The 12-bit two's-complement value of the low 12 bits of a word.
inline int twelve_bit_value(std::uint16_t word) {
  int v = word & 0x0FFF;
  return (v & 0x0800) ? v - 4096 : v;
}
// Inline: the conversion and the displays decode every sample word of a memory.
inline SampleWord decode_sample(std::uint16_t word) {
  return SampleWord{(word & 0x8000) != 0, (word >> 13) & 3, twelve_bit_value(word)};
}
// The sample word for the fields (value is cut to 12 bits, channel to 2 bits, bit 12 clear).
std::uint16_t encode_sample(const SampleWord& sample);

// Period counts of frequency records.
inline constexpr int kMinValidPeriodCount = 2214;  // 65.0 Hz
inline constexpr int kMaxValidPeriodCount = 3200;  // 45.0 Hz
// Frequency in tenths of a hertz for a period count, halves rounded up; nullopt for a count
// outside 2214 to 3200 (0 and FFFFh mark "no value" in initial frequency events).
std::optional<int> frequency_tenths(std::uint16_t period_count);

}  // namespace qvr::analyzer
