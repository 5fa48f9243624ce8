// A scenario as a person writes it, through the simulator's parser and image builder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/qvrsim/image_builder.h"
#include "tools/qvrsim/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qvr::Result<qvr::qvrsim::Scenario> scenario = qvr::qvrsim::parse_scenario(text);
  if (scenario) (void)qvr::qvrsim::build_data_area(*scenario);
  return 0;
}
