// The remote command protocol: each exchange sends its command bytes exactly as the remote
// expects them (no terminator, no checksum), waits until the number of bytes its reply
// should have are waiting or its time-out passes, and then reads everything waiting as the
// reply. The only checks are the ones each reply allows: the E3h 00h prefix of the identify
// reply, the exact length of the status and clock replies, the echo of the set-clock reply
// and the single D6h of the transfer-from-disk reply.
//
// Bytes that arrive after a time-out stay waiting; the next exchange's flush or read drops
// them. Write failures set the comm error flag (LinkLine) and the exchange runs on to its
// time-out. No exchange retries beyond the counts written here.
//
// Records and command bytes: remote_protocol_records.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "main/comms/link_line.h"
#include "main/comms/remote_protocol_records.h"

namespace qvr::comms {

// Time-outs in seconds.
namespace timeout {
inline constexpr double kCancelSettle = 1.0;
inline constexpr double kModemAttention = 30.0;
inline constexpr double kIdentifyLink = 7.0;      // identification after the link is up
inline constexpr double kIdentifyTransfer = 5.0;  // identify before a transfer
inline constexpr double kIdentifyAfterModeChange = 7.0;
inline constexpr double kStatus = 7.0;
inline constexpr double kStatusSettle = 0.5;
inline constexpr double kLastAutoTransfer = 5.0;
inline constexpr double kResetMemory = 10.0;
inline constexpr double kTransferStep = 5.0;
inline constexpr double kDiskReplySettle = 0.5;
inline constexpr double kAcknowledgeByteGap = 0.05;
inline constexpr double kActivateSetupGap = 3.0;
inline constexpr double kActivateSetupSettle = 1.0;
inline constexpr double kClock = 5.0;
inline constexpr double kSetClockGap = 1.0;
inline constexpr double kSiteId = 5.0;
}  // namespace timeout

// Cancel: two CAN bytes, then 1 s later everything that arrived is dropped.
void send_cancel(LinkLine& line);

// Modem attention: ":" and a wait of up to 30 s for one byte (the remote's "?"), which is
// read and dropped. Esc ends the wait early.
void send_modem_attention(LinkLine& line);

enum class EscapeEnds { No, Yes };

struct IdentifyReply {
  std::vector<std::uint8_t> bytes;  // everything that was waiting
  bool escaped = false;             // Esc ended the wait

  bool valid() const { return !escaped && is_identify_reply(bytes); }
  IdentificationRecord record() const { return IdentificationRecord::from(bytes); }
};

// One identify exchange: D3h, a wait of up to timeout_seconds for at least 11 bytes, then all
// waiting bytes are read.
IdentifyReply identify(LinkLine& line, double timeout_seconds, EscapeEnds escape = EscapeEnds::No);

// The identify exchange after a change of the auto transfer mode: D3h and a wait for at least
// 10 bytes; the reply is not checked, its first 8 bytes are the new identification record.
IdentificationRecord identify_after_mode_change(LinkLine& line);

struct RemoteStatus {
  StatusRecord status;
  RemoteMoment last_auto_transfer;  // day 0: none yet
};

// The status fetch: flush the input, then up to 3 tries of "S" (each after 1 s and a drop
// of what is waiting; a try succeeds when exactly 54 bytes are waiting 0.5 s after they, or
// the 7 s time-out, came; a failed try beeps). After the tries fewer than 54 bytes waiting
// are dropped and the fetch fails; otherwise they are the status record (a third try with
// more than 54 bytes is taken as it is, from its first 54). Then DCh and the last auto
// transfer record when more than 10 bytes arrived within 5 s.
std::optional<RemoteStatus> fetch_status(LinkLine& line);

// Auto transfer mode: DBh (to Multiple) or DAh (to Once), then the input is flushed.
void set_auto_transfer_mode(LinkLine& line, bool once);

// Reset memory: "R" and up to 10 s for 3 bytes, which are dropped.
void reset_memory(LinkLine& line);

// The transfer request's steps, in the order they are used.
// Echoes the first 11 bytes of the identify reply one at a time, 0.05 s after each.
void acknowledge_transfer(LinkLine& line, const std::vector<std::uint8_t>& identify_reply);
// 09h and up to 5 s for 3 bytes, dropped (only for remotes whose flags ask for it).
void prepare_transfer(LinkLine& line);
// D4h and up to 5 s for 3 bytes; XMODEM reception follows.
void request_memory_transfer(LinkLine& line);
// D5h, up to 5 s for one byte and 0.5 s more; true when exactly the single byte D6h came
// (data follow by XMODEM), false otherwise (nothing on the remote's disk).
bool request_disk_transfer(LinkLine& line);

// Setups: "H" starts the remote sending them by XMODEM, "E" starts it receiving them.
void request_setups(LinkLine& line);
void announce_setups(LinkLine& line);
// D6h, 3 s later the setup number - 1, then 1 s for the remote to switch (a status fetch
// follows).
void activate_setup(LinkLine& line, int setup_number);

// Read clock: D7h and up to 5 s for 11 bytes; nothing unless exactly 11 came.
std::optional<RemoteMoment> read_clock(LinkLine& line);
// Set clock: D8h, 1 s later the 8 clock bytes, then up to 5 s for the 11-byte echo; true when
// the echoed time and day equal what was sent.
bool set_clock(LinkLine& line, const RemoteMoment& moment);
// Set site I.D.: D9h and the 42-character text (cut or blank-padded), then up to 5 s for 3
// bytes, dropped.
void set_site_id(LinkLine& line, std::string_view site_id);

// Hang-up: "X"; the caller closes the port.
void send_hang_up(LinkLine& line);

}  // namespace qvr::comms
