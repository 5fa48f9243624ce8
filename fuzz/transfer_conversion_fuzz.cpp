// A transfer file as received: its header, then its conversion into a location in memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/analyzer/transfer_file.h"
#include "main/database/conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qvr::ByteView file(std::span<const std::uint8_t>(data, size));
  (void)qvr::analyzer::TransferFile::parse(file);
  qvr::database::ConversionHooks hooks;
  hooks.free_bytes = [] { return std::optional<std::uintmax_t>(1'000'000'000); };
  (void)qvr::database::convert_transfer_image(file, hooks);
  return 0;
}
