// What a remote analyzer answers: identification, status, clock and last-transfer replies, and
// the setups block, which is edited and sent back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "main/comms/remote_protocol_records.h"
#include "main/comms/setup_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qvr::comms;
  const std::span<const std::uint8_t> reply(data, size);
  // The same bytes go to each decoder, whatever kind of reply they resemble, so each can meet
  // input of the wrong length or type.
  const IdentificationRecord id = IdentificationRecord::from(reply);
  (void)id.unit_type();
  (void)id.version_text();
  (void)is_identify_reply(reply);
  if (const std::optional<StatusRecord> status = decode_status(reply)) {
    (void)status->memory_percent();
    (void)status->channel_letters();
  }
  // No optional here: a moment comes back for any reply, so its texts are built on every run.
  const RemoteMoment last = decode_last_auto_transfer(reply);
  (void)last.date_text();
  (void)last.time_text();
  if (const std::optional<RemoteMoment> clock = decode_clock_reply(reply)) {
    (void)clock->date_text();
    (void)clock->time_text();
    (void)encode_set_clock(*clock);
  }
  const qvr::ByteView block(reply);
  // Setups that decode are compiled straight back against the block they came from, the round trip
  // of an edit that changes nothing.
  if (const std::optional<SetupsData> setups = interpret_setups(block)) {
    (void)recompile_setups(*setups, block);
  }
  return 0;
}
