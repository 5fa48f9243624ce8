// PLATFORM.INI is text the user edits by hand.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)qvr::platform::Settings::parse(text);
  return 0;
}
