// 433QVR.HLP as found on disk, and help page sources as an author writes them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "main/shell/help_file.h"

// Results are dropped because a run only has to end without a crash or sanitizer report, whatever
// the bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)qvr::shell::check_help_image(qvr::ByteView(bytes));
  qvr::shell::HelpFile help(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  // Starts below zero so that a negative topic number is asked for too.
  for (int topic = -1; topic <= 21; ++topic) (void)help.show(topic);
  (void)help.default_frequency_tenths();
  (void)help.set_default_frequency(500);
  (void)qvr::shell::parse_help_source(1,
                                      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
