// A transfer file as received: its header, then its conversion into a location in memory.
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/analyzer/transfer_file.h"
#include "main/database/conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qvr::ByteView file(std::span<const std::uint8_t>(data, size));
  (void)qvr::analyzer::TransferFile::parse(file);
  (void)qvr::database::convert_transfer_image(file, {});
  return 0;
}
