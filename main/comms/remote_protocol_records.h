// The records the remote analyzer sends back over the serial link, and the command bytes.
//
// Every multi-byte number of a reply is big-endian. Replies carry no length and no
// terminator: the reader decides from the number of bytes that arrived, so each decoder
// here takes exactly the bytes it interprets and refuses anything shorter.
//
//   identification record (first 8 bytes of the identify reply)
//     0  E3h   1  00h   2  version major (high nibble Bh "E", Eh "V"; low nibble the digit)
//     3  version minor   4  flags: bit 0 auto transfer Once, bit 4 a 432, bit 6 a 433,
//                                   bit 7 the transfer request needs the 09h step
//   status record (54 bytes)
//     0  bit 7 monitoring off   1  active setup - 1   2  main channels (bit 0 A .. bit 3 D)
//     3  events + 1 (BE16)      5  address after the last event (BE32)   9  site I.D. (42)
//   last auto transfer record  0 time of day, hundredths (BE32)   4 analyzer day (BE32)
//   clock reply (11 bytes)     0 time of day, hundredths (BE32)   4 analyzer day (BE32)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qvr::comms {

// Command bytes. The text commands are single letters.
namespace command {
inline constexpr std::uint8_t kCancel = 0x18;  // sent twice
inline constexpr std::uint8_t kModemAttention = ':';
inline constexpr std::uint8_t kIdentify = 0xD3;
inline constexpr std::uint8_t kStatus = 'S';
inline constexpr std::uint8_t kLastAutoTransfer = 0xDC;
inline constexpr std::uint8_t kAutoTransferMultiple = 0xDB;
inline constexpr std::uint8_t kAutoTransferOnce = 0xDA;
inline constexpr std::uint8_t kResetMemory = 'R';
inline constexpr std::uint8_t kTransferPreparation = 0x09;
inline constexpr std::uint8_t kTransferFromMemory = 0xD4;
inline constexpr std::uint8_t kTransferFromDisk = 0xD5;
inline constexpr std::uint8_t kDiskDataFollows = 0xD6;  // the disk reply when data follow
inline constexpr std::uint8_t kRequestSetups = 'H';
inline constexpr std::uint8_t kSendSetups = 'E';
inline constexpr std::uint8_t kActivateSetup = 0xD6;
inline constexpr std::uint8_t kReadClock = 0xD7;
inline constexpr std::uint8_t kSetClock = 0xD8;
inline constexpr std::uint8_t kSetSiteId = 0xD9;
inline constexpr std::uint8_t kHangUp = 'X';
}  // namespace command

inline constexpr std::uint8_t kIdentifyReplyCode = 0xE3;
inline constexpr std::size_t kIdentificationBytes = 8;
inline constexpr std::size_t kIdentifyReplyMinimum = 11;  // bytes awaited for an identify reply
inline constexpr std::size_t kStatusRecordBytes = 54;
inline constexpr std::size_t kLastAutoTransferMinimum = 11;
inline constexpr std::size_t kClockReplyBytes = 11;
inline constexpr std::size_t kSiteIdWidth = 42;

// The first event record's address in the remote's memory, and the bytes of one percent.
inline constexpr std::uint32_t kFirstEventAddress = 0x500600;
inline constexpr std::uint32_t kBytesPerPercent = 4587;

struct IdentificationRecord {
  std::array<std::uint8_t, kIdentificationBytes> bytes{};

  // From the first 8 bytes of a reply (shorter replies leave the rest zero).
  static IdentificationRecord from(std::span<const std::uint8_t> reply);

  std::uint8_t flags() const { return bytes[4]; }
  bool auto_transfer_once() const { return (flags() & 0x01) != 0; }
  bool is_432() const { return (flags() & 0x10) != 0; }
  bool needs_transfer_preparation() const { return (flags() & 0x80) != 0; }
  // "432" (bit 4, whatever bit 6 says), else "433" (bit 6), else "431".
  std::string unit_type() const;
  // "E", "V" or nothing, from the high nibble of the major version byte.
  std::string version_letter() const;
  // The major digit and the minor part: B2h 13h gives "2.13", B2h 05h "2.05".
  std::string version_number() const;
  std::string version_text() const { return version_letter() + version_number(); }

  bool operator==(const IdentificationRecord&) const = default;
};

// True when a reply opens with the identify reply's E3h 00h.
bool is_identify_reply(std::span<const std::uint8_t> reply);

struct StatusRecord {
  bool monitoring_off = false;
  int active_setup = 1;           // 1-based
  std::uint8_t channels = 0;      // bit 0 A .. bit 3 D
  int events = 0;                 // events in memory (the field holds one more)
  std::uint32_t end_address = 0;  // the address after the last event
  std::string site_id;            // 42 characters as received

  // Memory use in percent, 1 to 100.
  int memory_percent() const;
  // "A B C D" style: "A ", "B ", "C ", "D" for each active channel.
  std::string channel_letters() const;
};

// Decodes the first 54 bytes; nothing when fewer arrived.
std::optional<StatusRecord> decode_status(std::span<const std::uint8_t> reply);

struct RemoteMoment {
  std::int32_t time_hundredths = 0;  // time of day
  std::int32_t analyzer_day = 0;     // days since 1 January 1986 (day 0)

  // "mm/dd/yy" and "hh:mm:ss".
  std::string date_text() const;
  std::string time_text() const;
  bool operator==(const RemoteMoment&) const = default;
};

// The last automatic transfer: used only when more than 10 bytes arrived, else time 0 and
// day 0 (day 0 means no automatic transfer yet).
RemoteMoment decode_last_auto_transfer(std::span<const std::uint8_t> reply);

// The clock reply: valid only when exactly 11 bytes arrived.
std::optional<RemoteMoment> decode_clock_reply(std::span<const std::uint8_t> reply);

// The 8 bytes that follow the set-clock command: 00h, time bits 16-23, 8-15, 0-7, 00h, 00h,
// day bits 8-15, 0-7.
std::array<std::uint8_t, 8> encode_set_clock(const RemoteMoment& moment);

}  // namespace qvr::comms
