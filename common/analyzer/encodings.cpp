/*
 * Converts the analyzer's packed words and addresses to plain numbers and back, without any shared
 * state. Input that has no valid result gives nullopt, while encode_sample cuts its fields to fit.
 * The compact functions are inverses only up to the rounding in encode_compact.
 */
#include "common/analyzer/encodings.h"

#include <cmath>

namespace qvr::analyzer {

std::optional<std::size_t> address_to_offset(std::uint32_t address) {
  if (address < kDataAreaBaseAddress) return std::nullopt;
  return std::size_t{address - kDataAreaBaseAddress};
}

std::uint32_t offset_to_address(std::size_t offset) {
  return static_cast<std::uint32_t>(kDataAreaBaseAddress + offset);
}

std::string address_text(std::uint32_t address) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(8, '0');
  // Fills from the last digit backwards, so leading zeros stay; the test comes before the
  // decrement, which lets the unsigned index stop after 0.
  for (std::size_t i = 8; i-- > 0;) {
    text[i] = kDigits[address & 0xF];
    address >>= 4;
  }
  return text + "h";
}

double compact_value(std::uint16_t word) {
  static constexpr double kDivisors[4] = {1000.0, 100.0, 10.0, 1.0};
  return compact_mantissa(word) / kDivisors[compact_exponent(word)];
}

std::optional<std::uint16_t> encode_compact(double value) {
  // The negated comparison also refuses NaN, which a plain value < 0.0 would let through.
  if (!(value >= 0.0) || value > 16383.0) return std::nullopt;
  // Smallest multiplier first: it keeps the most decimals as long as the mantissa fits.
  static constexpr double kScales[4] = {1000.0, 100.0, 10.0, 1.0};
  for (int e = 0; e < 4; ++e) {
    double mantissa = std::round(value * kScales[e]);
    // Tested after rounding: 16.384 gives 16384 at e = 0, so it moves on to e = 1 with 1638.
    if (mantissa <= 16383.0) {
      return static_cast<std::uint16_t>((e << 14) | static_cast<int>(mantissa));
    }
  }
  return std::nullopt;
}

std::uint16_t encode_sample(const SampleWord& sample) {
  // Masking the unsigned form keeps two's complement: -1 becomes 0FFFh.
  unsigned word = static_cast<unsigned>(sample.value) & 0x0FFFu;
  word |= (static_cast<unsigned>(sample.channel) & 3u) << 13;
  if (sample.impulse) word |= 0x8000u;
  return static_cast<std::uint16_t>(word);
}

std::optional<int> frequency_tenths(std::uint16_t period_count) {
  int count = period_count;
  // This also keeps a zero count away from the division.
  if (count < kMinValidPeriodCount || count > kMaxValidPeriodCount) return std::nullopt;
  // trunc(1440000 / count + 0.5) in integers: floor((2 * 1440000 + count) / (2 * count)).
  return (2 * 1440000 + count) / (2 * count);
}

}  // namespace qvr::analyzer
