// A remote analyzer on a serial line: answers the package's command bytes from its profile
// and its event memory, and sends or receives XMODEM transfers.
//
// The analyzer is pure: receive() takes the bytes the program wrote and returns what the
// analyzer sends back, each piece with the delay after which it goes out. The in-memory
// serial port of the tests delivers them on the virtual clock; `qvrsim --serve` writes them
// to a terminal device.
//
// Commands (replies after kReplySeconds):
//   18h            cancel (no answer)          ":"    "?"
//   D3h            identify: E3h 00h, version major, minor, flags, 6 more bytes (11)
//   "S"            status, 54 bytes              DCh   last auto transfer, 11 bytes
//   DBh / DAh      auto transfer Multiple / Once (no answer)
//   "R"            reset memory, 3 bytes         09h   transfer preparation, 3 bytes
//   the 11 identify bytes echoed back            arm a transfer
//   D4h            3 bytes, then XMODEM sending of the event memory
//   D5h            D6h and XMODEM sending of the disk data (432 with disk data), else 15h
//   "H"            XMODEM sending of the setups  "E"   XMODEM receiving of the setups
//   D6h n          activate setup n + 1          D7h   clock, 11 bytes
//   D8h + 8 bytes  set clock, echoed in 11 bytes D9h + 42 characters  site I.D., 3 bytes
//   "X"            hang-up
//
// An event memory transfer is block 1 (the count of blocks at 4, the event count at 24, the
// two version words at 28 and 30), blocks 2 and 3 (zeros; the package drops them), then the
// data area from block 4 on, its last block padded with zeros. The setups are 1280 bytes,
// ten blocks, the block count at offsets 4 to 7.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/qvrsim/remote_xmodem_peer.h"
#include "tools/qvrsim/scenario.h"

namespace qvr::qvrsim {

inline constexpr double kReplySeconds = 0.02;

struct RemoteProfile {
  std::string unit_type = "433";      // "431", "432" or "433"
  std::uint8_t version_major = 0xB2;  // shows as E2.13
  std::uint8_t version_minor = 0x13;
  bool auto_transfer_once = false;
  bool needs_transfer_preparation = false;
  bool monitoring = true;
  int active_setup = 1;
  std::uint8_t channels = 0x0F;
  std::string site_id = {};        // 42 characters, blank-padded when shorter
  std::int32_t last_auto_day = 0;  // 0: none yet
  std::int32_t last_auto_time = 0;
  std::int32_t clock_day = 3261;          // 06 Dec 1994
  std::int32_t clock_time = 4320000;      // 12:00:00
  std::vector<std::uint8_t> memory = {};  // the data area, from analyzer address 00500100h
  int event_count = 0;
  std::uint16_t version_p = 0xE300;
  std::uint16_t version_q = 0xE300;
  std::optional<std::vector<std::uint8_t>> disk_data = {};  // a 432's data disk, when it has one
  std::vector<std::uint8_t> setups = default_setups();

  static std::vector<std::uint8_t> default_setups();
};

// The remote setups block of a scenario: its sensor entries (a sensor with units is on) and
// its 16 setups with channel bytes as the remote keeps them. Thresholds a scenario leaves
// at 0 where 0 is not allowed, and a missing frequency deviation, get working defaults.
std::vector<std::uint8_t> setups_block_from_scenario(const Scenario& scenario);

// A profile from a scenario: its memory, event count, versions, site text and setups.
Result<RemoteProfile> profile_from_scenario(const Scenario& scenario);

struct TimedReply {
  std::vector<std::uint8_t> bytes;
  double delay_seconds = kReplySeconds;
};

// Faults a test can ask for.
struct RemoteFaults {
  int silent_identifies = 0;      // this many identify commands get no answer
  int wrong_identifies = 0;       // this many get a reply that does not start E3h 00h
  int extra_status_bytes = 0;     // every status reply carries this many bytes more
  int silent_statuses = 0;        // this many status commands get no answer
  bool wrong_clock_echo = false;  // the set-clock echo carries another day
};

class RemoteAnalyzer {
 public:
  explicit RemoteAnalyzer(RemoteProfile profile, RemoteFaults faults = {});

  // The bytes the program wrote; returns the analyzer's answers in order.
  std::vector<TimedReply> receive(std::span<const std::uint8_t> bytes);

  const RemoteProfile& profile() const { return profile_; }
  RemoteFaults& faults() { return faults_; }
  bool hung_up() const { return hung_up_; }
  // Commands received, one byte each (argument bytes not included), for tests.
  const std::vector<std::uint8_t>& commands() const { return commands_; }
  // The setups data received by the last "E" transfer.
  const std::vector<std::uint8_t>& received_setups() const { return received_setups_; }
  bool transfer_running() const { return sender_.has_value() || receiver_.has_value(); }
  const XmodemSender* sender() const { return sender_ ? &*sender_ : nullptr; }

  std::vector<std::uint8_t> identify_reply() const;
  std::vector<std::uint8_t> status_record() const;

 private:
  void command(std::uint8_t byte, std::vector<TimedReply>& out);
  void expect_arguments(std::uint8_t command_byte, std::size_t count);
  void finish_command(std::vector<TimedReply>& out);
  void start_sending(const std::vector<std::uint8_t>& data, bool with_info_blocks);

  RemoteProfile profile_;
  RemoteFaults faults_;
  std::vector<std::uint8_t> commands_;
  std::vector<std::uint8_t> received_setups_;
  // A command waiting for its argument bytes.
  std::uint8_t argument_command_ = 0;
  std::size_t arguments_wanted_ = 0;
  std::vector<std::uint8_t> arguments_;
  std::optional<XmodemSender> sender_;
  std::optional<XmodemReceiver> receiver_;
  bool hung_up_ = false;
};

}  // namespace qvr::qvrsim
