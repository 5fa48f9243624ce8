// 433QVR.CNF as found on disk: any length, any bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "main/shell/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)qvr::shell::decode_config(qvr::ByteView(std::span<const std::uint8_t>(data, size)));
  return 0;
}
