/*
 * Sizes the buffer for a popup's saved area and moves a typed limit that comes too close to the
 * other.
 */
#include "main/output/popups.h"

namespace qvr::output {
namespace {

constexpr float kLimitSeparation = 0.1f;

}  // namespace

std::uint64_t save_area_bytes(int width, int height) {
  // An empty area still costs the fixed 80 bytes.
  if (width <= 0 || height <= 0) return 80;
  return static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(width / 8) * 4 + 80;
}

float corrected_low_limit(float low, float high) {
  return low > high - kLimitSeparation ? high - kLimitSeparation : low;
}

float corrected_high_limit(float high, float low) {
  return high < low + kLimitSeparation ? low + kLimitSeparation : high;
}

}  // namespace qvr::output
