#include "ascii/number_text.h"

#include <charconv>
#include <cstdio>

namespace qvr::ascii {

void append_fixed(std::string& out, double value, int decimals) {
  // The largest double has 309 digits before the point.
  char buffer[330];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error == std::errc()) {
    out.append(buffer, end);
    return;
  }
  // Not reached for any double; kept so that no value is ever lost.
  const int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  if (length > 0) out.append(buffer, static_cast<std::size_t>(length));
}

void append_whole(std::string& out, long long value) {
  char buffer[24];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error == std::errc()) out.append(buffer, end);
}

}  // namespace qvr::ascii
