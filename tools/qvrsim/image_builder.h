// Builds the analyzer's data area (head, then the chain of event records) from a scenario,
// and the damaged variants other modules' tests need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/byte_order.h"
#include "common/result.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::qvrsim {

inline constexpr std::size_t kHeadSize = 1280;

struct DataAreaImage {
  std::vector<std::uint8_t> bytes;              // the whole data area
  std::vector<std::uint32_t> record_addresses;  // analyzer address of each record, in order
};

// The 12 bytes of a sensor entry.
void write_sensor_entry(ByteWriter& w, const ScenarioSensor& sensor);
// The 64 bytes of a setup block.
void write_setup_block(ByteWriter& w, const ScenarioSetup& setup);
// The long word at +0 of a setup block: range codes A in bits 24-26 ... D in bits 0-2.
std::uint32_t packed_ranges(const ScenarioSetup& setup);
// Transition-code word of four codes (A in bits 0-3 ... D in bits 12-15).
std::uint16_t transition_word(const std::array<int, kChannels>& codes);
// Raw sensor reading (0 to 4095) of a value in the units of entry; fails when the entry's
// full scale is empty.
Result<std::uint16_t> sensor_raw(double value, const ScenarioSensor& entry);

// The data area of scenario: head, records from offset 1280 linked in order, end address and
// event count. Fails with a message naming the event when a value cannot be encoded.
Result<DataAreaImage> build_data_area(const Scenario& scenario);

// Damage for tests of readers: a link rewritten, the area cut short.
struct Damage {
  std::optional<int> bad_link_record;  // 1-based record whose link is replaced
  std::uint32_t bad_link_address = 0xFFFFFFF0;
  std::optional<std::size_t> truncate_to;  // keep only this many bytes of the data area
};
// Applies damage; fails when it names a record that does not exist.
Status apply_damage(DataAreaImage& image, const Damage& damage);

}  // namespace qvr::qvrsim
