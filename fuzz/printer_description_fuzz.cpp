// Printer description files are text the user may edit by hand.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "launcher/printer_description.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)qvr::launcher::parse_printer_description(text);
  return 0;
}
