/*
 * Checks the mark at the start of the source, then takes the sensor table from that same read and
 * the event count from a second one.
 */
#include "ascii/transfer_source.h"

#include <string_view>
#include <vector>

#include "common/analyzer/data_area.h"
#include "common/analyzer/transfer_file.h"

namespace qvr::ascii {

std::optional<TransferHead> read_transfer_head(ByteSource& source) {
  constexpr std::string_view kMark = "WARNING";
  std::vector<std::uint8_t> head(analyzer::kTransferHeaderSize + kSensorTableSize);
  const auto got = source.read_at(0, head);
  if (!got || *got < kMark.size() ||
      std::string_view(reinterpret_cast<const char*>(head.data()), kMark.size()) != kMark) {
    return std::nullopt;
  }
  // After a short read, drops the unfilled tail so the view covers only bytes the source
  // delivered.
  head.resize(*got);
  TransferHead result;
  result.sensors = SensorTable::from_data_area(
      ByteView(head).sub(analyzer::kTransferHeaderSize, kSensorTableSize));
  // Starts as zeros because only a failed read is caught below: bytes a short read leaves out
  // count as 0.
  std::uint8_t count[2] = {0, 0};
  if (!source.read_at(analyzer::kTransferHeaderSize + analyzer::kEventCountOffset, count))
    return std::nullopt;
  result.event_count = ByteView(std::span<const std::uint8_t>(count)).be16(0);
  return result;
}

}  // namespace qvr::ascii
