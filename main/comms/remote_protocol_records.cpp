/*
 * Turns the remote's raw reply bytes into records, and a moment into the bytes of the set-clock
 * command. The decoders check the length before they touch a byte, then pick big-endian fields at
 * fixed offsets through ByteView. Short status and clock replies give nothing, whereas a short
 * last-transfer reply gives a zero moment. The records' own methods then make the texts and
 * figures for display.
 */
#include "main/comms/remote_protocol_records.h"

#include <algorithm>

#include "common/byte_order.h"
#include "common/day_number.h"
#include "common/time_text.h"

namespace qvr::comms {

namespace {

const char* const kHexDigits = "0123456789ABCDEF";

// Keeps the last two digits: 5 gives "05" and 123 gives "23".
std::string two_digits(std::int32_t value) {
  std::string text(2, '0');
  text[0] = static_cast<char>('0' + (value / 10) % 10);
  text[1] = static_cast<char>('0' + value % 10);
  return text;
}

}  // namespace

IdentificationRecord IdentificationRecord::from(std::span<const std::uint8_t> reply) {
  IdentificationRecord record;
  std::copy_n(reply.begin(), std::min(reply.size(), kIdentificationBytes), record.bytes.begin());
  return record;
}

std::string IdentificationRecord::unit_type() const {
  if ((flags() & 0x10) != 0) return "432";
  if ((flags() & 0x40) != 0) return "433";
  return "431";
}

std::string IdentificationRecord::version_letter() const {
  switch (bytes[2] >> 4) {
    case 0xB:
      return "E";
    case 0xE:
      return "V";
    default:
      return "";
  }
}

std::string IdentificationRecord::version_number() const {
  std::string text(1, kHexDigits[bytes[2] & 0x0F]);
  text += bytes[3] > 9 ? ".1" : ".0";
  text += kHexDigits[bytes[3] & 0x0F];
  return text;
}

bool is_identify_reply(std::span<const std::uint8_t> reply) {
  // The size test comes first because the reply may be empty after a time-out.
  return reply.size() >= 2 && reply[0] == kIdentifyReplyCode && reply[1] == 0x00;
}

int StatusRecord::memory_percent() const {
  // The address is unsigned on the wire; an address below the first event counts as empty.
  const std::int64_t used = static_cast<std::int64_t>(end_address) - kFirstEventAddress;
  const std::int64_t percent = used / kBytesPerPercent;  // truncated toward zero
  // 10000 bytes used give 2 percent; an empty memory still shows 1.
  return static_cast<int>(std::clamp<std::int64_t>(percent, 1, 100));
}

// Channels A and C (05h) give "A C " with its trailing blank; only D adds none.
std::string StatusRecord::channel_letters() const {
  std::string text;
  if (channels & 0x01) text += "A ";
  if (channels & 0x02) text += "B ";
  if (channels & 0x04) text += "C ";
  if (channels & 0x08) text += "D";
  return text;
}

std::optional<StatusRecord> decode_status(std::span<const std::uint8_t> reply) {
  const ByteView bytes(reply);
  // This one check covers the direct indexing below. The last field ends at byte 51, so the final
  // three bytes are not used.
  if (!bytes.has(0, kStatusRecordBytes)) return std::nullopt;
  StatusRecord status;
  status.monitoring_off = (reply[0] & 0x80) != 0;
  status.active_setup = reply[1] + 1;
  status.channels = reply[2];
  // A field of 1 means no events.
  status.events = static_cast<int>(bytes.be16(3)) - 1;
  status.end_address = bytes.be32(5);
  status.site_id = bytes.text(9, kSiteIdWidth);
  return status;
}

std::string RemoteMoment::date_text() const {
  // Qualified because the plain name would find this member function, which takes no argument.
  return qvr::date_text(program_day_from_analyzer(analyzer_day));
}

std::string RemoteMoment::time_text() const {
  // 3061500 gives 8 hours, leaving 181500, then 30 minutes, leaving 1500, which is 15 seconds:
  // "08:30:15".
  const std::int32_t t = time_hundredths;
  return two_digits(t / 360000) + ":" + two_digits((t % 360000) / 6000) + ":" +
         two_digits((t % 6000) / 100);
}

RemoteMoment decode_last_auto_transfer(std::span<const std::uint8_t> reply) {
  if (reply.size() <= 10) return {};
  const ByteView bytes(reply);
  return {bytes.be32s(0), bytes.be32s(4)};
}

std::optional<RemoteMoment> decode_clock_reply(std::span<const std::uint8_t> reply) {
  // A longer reply is refused too, unlike the last-transfer record.
  if (reply.size() != kClockReplyBytes) return std::nullopt;
  const ByteView bytes(reply);
  return RemoteMoment{bytes.be32s(0), bytes.be32s(4)};
}

std::array<std::uint8_t, 8> encode_set_clock(const RemoteMoment& moment) {
  // Only 24 bits of time and 16 of day are sent. The last hundredth of a day, 8639999, fits in 24
  // bits, and 12/31/79 (2079) is day 34332, which fits in 16.
  const auto t = static_cast<std::uint32_t>(moment.time_hundredths);
  const auto d = static_cast<std::uint32_t>(moment.analyzer_day);
  return {0x00,
          static_cast<std::uint8_t>(t >> 16),
          static_cast<std::uint8_t>(t >> 8),
          static_cast<std::uint8_t>(t),
          0x00,
          0x00,
          static_cast<std::uint8_t>(d >> 8),
          static_cast<std::uint8_t>(d)};
}

}  // namespace qvr::comms
