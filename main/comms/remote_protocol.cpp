/*
 * Carries out the remote's commands one exchange at a time over a LinkLine. Nothing is remembered
 * here between calls; what links them is the line's queue of waiting bytes, where the leftovers of
 * one exchange can be taken for the reply to the next. Functions that need only the
 * acknowledgement therefore discard it, while the others hand what they read to the decoders of
 * the records file. A time-out is not reported as such: it shows as a reply that is too short or
 * empty.
 */
#include "main/comms/remote_protocol.h"

#include <algorithm>
#include <string>

#include "common/byte_order.h"

namespace qvr::comms {

namespace {
constexpr int kStatusTries = 3;
// The record takes only the first 8 bytes, so this count, one below kIdentifyReplyMinimum, still
// fills it.
constexpr std::size_t kModeChangeReplyMinimum = 10;
constexpr std::size_t kShortReply = 3;  // the acknowledgement of reset, transfer, site I.D.
}  // namespace

void send_cancel(LinkLine& line) {
  const std::uint8_t cancel[] = {command::kCancel, command::kCancel};
  line.send(cancel);
  line.pause(timeout::kCancelSettle);
  line.discard();
}

void send_modem_attention(LinkLine& line) {
  line.send_byte(command::kModemAttention);
  // Esc, a time-out and an answer all end the wait alike, and the caller is not told which it was.
  line.wait_for_or_escape(1, timeout::kModemAttention);
  (void)line.port().read(1);
}

IdentifyReply identify(LinkLine& line, double timeout_seconds, EscapeEnds escape) {
  IdentifyReply reply;
  line.send_byte(command::kIdentify);
  if (escape == EscapeEnds::Yes) {
    reply.escaped = line.wait_for_or_escape(kIdentifyReplyMinimum, timeout_seconds);
  } else {
    line.wait_for(kIdentifyReplyMinimum, timeout_seconds);
  }
  // Read even after Esc, so that a partial reply does not stay waiting; valid() refuses it through
  // the escaped flag.
  reply.bytes = line.read_all();
  return reply;
}

IdentificationRecord identify_after_mode_change(LinkLine& line) {
  line.send_byte(command::kIdentify);
  line.wait_for(kModeChangeReplyMinimum, timeout::kIdentifyAfterModeChange);
  // No reply at all gives a record of zeros, not a failure.
  return IdentificationRecord::from(line.read_all());
}

// With a silent remote the three tries wait about 3 * (1 + 7 + 0.5) = 25.5 s before the fetch
// gives up.
std::optional<RemoteStatus> fetch_status(LinkLine& line) {
  line.flush_input();
  for (int attempt = 1; attempt <= kStatusTries; ++attempt) {
    line.pause(1.0);
    line.discard();
    line.send_byte(command::kStatus);
    line.wait_for(kStatusRecordBytes, timeout::kStatus);
    // Gives surplus bytes time to show up, since the test below wants the exact count.
    line.pause(timeout::kStatusSettle);
    if (line.waiting() == kStatusRecordBytes) break;
    line.beep();
  }
  // Reached after a good try and after the third failed one: 30 bytes waiting end the fetch, while
  // 60 pass and the decoder uses the first 54.
  if (line.waiting() < kStatusRecordBytes) {
    line.discard();
    return std::nullopt;
  }
  RemoteStatus result;
  // The value is present because decode_status refuses only fewer than 54 bytes.
  result.status = *decode_status(line.read_all());

  line.send_byte(command::kLastAutoTransfer);
  line.wait_for(kLastAutoTransferMinimum, timeout::kLastAutoTransfer);
  // A missing or short answer gives time 0 and day 0 and does not fail the fetch.
  result.last_auto_transfer = decode_last_auto_transfer(line.read_all());
  return result;
}

void set_auto_transfer_mode(LinkLine& line, bool once) {
  // The new mode can be seen in flag bit 0 of the record that identify_after_mode_change returns.
  line.send_byte(once ? command::kAutoTransferOnce : command::kAutoTransferMultiple);
  line.flush_input();
}

void reset_memory(LinkLine& line) {
  line.send_byte(command::kResetMemory);
  line.wait_for(kShortReply, timeout::kResetMemory);
  line.discard();
}

void acknowledge_transfer(LinkLine& line, const std::vector<std::uint8_t>& identify_reply) {
  // A shorter reply is echoed as far as it goes, and an empty one sends nothing.
  const std::size_t count = std::min(identify_reply.size(), kIdentifyReplyMinimum);
  for (std::size_t i = 0; i < count; ++i) {
    line.send_byte(identify_reply[i]);
    line.pause(timeout::kAcknowledgeByteGap);
  }
}

void prepare_transfer(LinkLine& line) {
  line.send_byte(command::kTransferPreparation);
  line.wait_for(kShortReply, timeout::kTransferStep);
  line.discard();
}

void request_memory_transfer(LinkLine& line) {
  line.send_byte(command::kTransferFromMemory);
  // Unlike prepare_transfer this leaves what arrived waiting on the line.
  line.wait_for(kShortReply, timeout::kTransferStep);
}

bool request_disk_transfer(LinkLine& line) {
  line.send_byte(command::kTransferFromDisk);
  line.wait_for(1, timeout::kTransferStep);
  // Without this pause a longer reply could be read after its first byte and pass for the single
  // D6h.
  line.pause(timeout::kDiskReplySettle);
  const std::vector<std::uint8_t> reply = line.read_all();
  return reply.size() == 1 && reply[0] == command::kDiskDataFollows;
}

void request_setups(LinkLine& line) { line.send_byte(command::kRequestSetups); }

void announce_setups(LinkLine& line) { line.send_byte(command::kSendSetups); }

void activate_setup(LinkLine& line, int setup_number) {
  line.send_byte(command::kActivateSetup);
  line.pause(timeout::kActivateSetupGap);
  // Setups count from 0 on the wire, as in the status record: setup 3 is sent as 02h. The number
  // must be at least 1, as 0 would wrap to FFh.
  line.send_byte(static_cast<std::uint8_t>(setup_number - 1));
  line.pause(timeout::kActivateSetupSettle);
}

std::optional<RemoteMoment> read_clock(LinkLine& line) {
  // Nothing is dropped beforehand, so bytes already waiting would spoil the exact count of 11.
  line.send_byte(command::kReadClock);
  line.wait_for(kClockReplyBytes, timeout::kClock);
  return decode_clock_reply(line.read_all());
}

bool set_clock(LinkLine& line, const RemoteMoment& moment) {
  line.send_byte(command::kSetClock);
  line.pause(timeout::kSetClockGap);
  line.send(encode_set_clock(moment));
  line.wait_for(kClockReplyBytes, timeout::kClock);
  const std::vector<std::uint8_t> reply = line.read_all();
  if (reply.size() < kClockReplyBytes) return false;
  // The echo carries the time in 24 bits and the day in 16, as they were sent.
  const ByteView echo(reply);
  // The masks match the bytes encode_set_clock sends. For 13:05 on 03/01/92 the echo must open
  // with 00 47 DE 70 00 00 08 CB; the bytes after these eight are not compared.
  const std::uint32_t sent_time = static_cast<std::uint32_t>(moment.time_hundredths) & 0xFFFFFF;
  const std::uint32_t sent_day = static_cast<std::uint32_t>(moment.analyzer_day) & 0xFFFF;
  return echo.be32(0) == sent_time && echo.be32(4) == sent_day;
}

void set_site_id(LinkLine& line, std::string_view site_id) {
  // Cut first, then padded, so exactly 42 characters go out; a text of 50 loses its last 8.
  std::string text(site_id.substr(0, std::min(site_id.size(), kSiteIdWidth)));
  text.resize(kSiteIdWidth, ' ');
  line.send_byte(command::kSetSiteId);
  line.send(text);
  line.wait_for(kShortReply, timeout::kSiteId);
  line.discard();
}

void send_hang_up(LinkLine& line) { line.send_byte(command::kHangUp); }

}  // namespace qvr::comms
