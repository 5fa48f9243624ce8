#include "main/output/popups.h"

#include <fstream>
#include <sstream>
#include <string>

namespace qvr::output {
namespace {

constexpr float kLimitSeparation = 0.1f;

}  // namespace

std::uint64_t save_area_bytes(int width, int height) {
  if (width <= 0 || height <= 0) return 80;
  return static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(width / 8) * 4 + 80;
}

float corrected_low_limit(float low, float high) {
  return low > high - kLimitSeparation ? high - kLimitSeparation : low;
}

float corrected_high_limit(float high, float low) {
  return high < low + kLimitSeparation ? low + kLimitSeparation : high;
}

std::optional<std::uint64_t> system_free_memory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    std::istringstream fields(line.substr(13));
    std::uint64_t kilobytes = 0;
    if (fields >> kilobytes) return kilobytes * 1024;
  }
  return std::nullopt;
}

}  // namespace qvr::output
