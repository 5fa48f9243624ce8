// Test helpers for the remote session: a small simulated analyzer on the in-memory serial
// port (answers the session's commands and sends its event memory by XMODEM) and a fixture
// that puts an identified link on the virtual clock, with a script of keys, pauses and
// checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "main/comms/remote_session.h"
#include "main/comms/xmodem_block.h"
#include "main/ui/context.h"
#include "platform/display_adapter.h"
#include "platform/headless_presenter.h"
#include "platform/key_codes.h"
#include "platform/program_script.h"
#include "platform/serial_port.h"
#include "platform/virtual_clock.h"
#include "testkit/cells.h"
#include "testkit/screen_shot.h"
#include "testkit/temp_directory.h"

namespace qvr::comms::testing {

namespace fs = std::filesystem;

// The analyzer's side of the line. Replies come 10 ms after the command that asks for them.
class SimulatedAnalyzer {
 public:
  // Identification: E3h 00h, version B2h 13h (E2.13), flags, three more bytes.
  std::uint8_t flags = 0x10;  // a 432, auto transfer Multiple
  bool monitoring_off = false;
  int active_setup = 2;
  std::uint8_t channels = 0x0B;  // A, B, D
  int events = 12;
  std::uint32_t end_address = kFirstEventAddress + 3 * kBytesPerPercent;
  std::string site_id = "SUBSTATION 4 FEEDER 2";
  std::int32_t last_auto_day = 3261;  // 12/06/94
  std::int32_t last_auto_time = 13 * 360000 + 5 * 6000;
  std::int32_t clock_day = 3261;
  std::int32_t clock_time = 8 * 360000 + 30 * 6000 + 15 * 100 + 42;

  // Faults.
  bool answers_status = true;
  bool answers_identify = true;
  int clock_reply_bytes = 11;
  bool wrong_clock_echo = false;
  std::vector<std::uint8_t> disk_reply = {command::kDiskDataFollows};
  bool cancels_transfer = false;  // answers the first block's ACK with CAN CAN
  int transfer_blocks = 6;

  std::vector<std::uint8_t> received;  // every byte the program sent
  int count(std::uint8_t byte) const {
    int n = 0;
    for (const std::uint8_t b : received) n += b == byte ? 1 : 0;
    return n;
  }
  int memory_transfers = 0;

  void attach(platform::MemorySerialPort& port) {
    port.set_peer([this](platform::MemorySerialPort& p, std::span<const std::uint8_t> bytes) {
      for (const std::uint8_t b : bytes) on_byte(p, b);
    });
  }

  // The data blocks of the event memory: block 1 carries the block count and the values
  // for the transfer file header; the others tell their block and position.
  std::vector<BlockData> blocks() const {
    std::vector<BlockData> result(static_cast<std::size_t>(transfer_blocks));
    for (int k = 1; k <= transfer_blocks; ++k) {
      for (std::size_t i = 0; i < kBlockDataBytes; ++i) {
        result[static_cast<std::size_t>(k - 1)][i] = static_cast<std::uint8_t>(k * 16 + (i & 15));
      }
    }
    BlockData& first = result[0];
    std::fill(first.begin(), first.end(), 0);
    first[7] = static_cast<std::uint8_t>(transfer_blocks);
    first[25] = 3;  // events for the free-space check
    first[28] = 0x0A;
    first[29] = 0x1B;
    first[31] = 0x02;
    return result;
  }

 private:
  enum class Expect { Command, SetClock, SiteId, Xmodem };

  static void be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  std::vector<std::uint8_t> identify_reply() const {
    return {0xE3, 0x00, 0xB2, 0x13, flags, 0, 0, 0, 0x11, 0x22, 0x33};
  }
  std::vector<std::uint8_t> status_reply() const {
    std::vector<std::uint8_t> out;
    out.push_back(monitoring_off ? 0x80 : 0x00);
    out.push_back(static_cast<std::uint8_t>(active_setup - 1));
    out.push_back(channels);
    out.push_back(static_cast<std::uint8_t>((events + 1) >> 8));
    out.push_back(static_cast<std::uint8_t>(events + 1));
    be32(out, end_address);
    std::string site = site_id;
    site.resize(kSiteIdWidth, ' ');
    out.insert(out.end(), site.begin(), site.end());
    out.insert(out.end(), {0, 0, 0});
    return out;
  }
  void reply(platform::MemorySerialPort& port, const std::vector<std::uint8_t>& bytes) {
    port.deliver(bytes, 0.01);
  }

  void on_byte(platform::MemorySerialPort& port, std::uint8_t b) {
    received.push_back(b);
    switch (expect_) {
      case Expect::SetClock:
        argument_.push_back(b);
        if (argument_.size() == 8) {
          expect_ = Expect::Command;
          clock_time = (argument_[1] << 16) | (argument_[2] << 8) | argument_[3];
          clock_day = (argument_[6] << 8) | argument_[7];
          std::vector<std::uint8_t> echo;
          be32(echo, static_cast<std::uint32_t>(clock_time + (wrong_clock_echo ? 100 : 0)));
          be32(echo, static_cast<std::uint32_t>(clock_day));
          echo.insert(echo.end(), {0, 0, 0});
          reply(port, echo);
        }
        return;
      case Expect::SiteId:
        argument_.push_back(b);
        if (argument_.size() == kSiteIdWidth) {
          expect_ = Expect::Command;
          site_id.assign(argument_.begin(), argument_.end());
          reply(port, {0x06, 0x06, 0x06});
        }
        return;
      case Expect::Xmodem:
        xmodem_byte(port, b);
        return;
      case Expect::Command:
        break;
    }
    // The echo of the identify reply that acknowledges a transfer request.
    if (echo_at_ < echo_.size() && b == echo_[echo_at_]) {
      ++echo_at_;
      return;
    }
    echo_at_ = echo_.size();
    switch (b) {
      case 0xD3:
        if (!answers_identify) return;
        echo_ = identify_reply();
        echo_at_ = 0;
        reply(port, echo_);
        return;
      case 'S':
        if (answers_status) reply(port, status_reply());
        return;
      case 0xDC: {
        std::vector<std::uint8_t> out;
        be32(out, static_cast<std::uint32_t>(last_auto_time));
        be32(out, static_cast<std::uint32_t>(last_auto_day));
        out.insert(out.end(), {0, 0, 0});
        reply(port, out);
        return;
      }
      case 'R':
        events = 0;
        end_address = kFirstEventAddress;
        reply(port, {0x06, 0x06, 0x06});
        return;
      case 0xDA:
        flags = static_cast<std::uint8_t>(flags | 0x01);
        return;
      case 0xDB:
        flags = static_cast<std::uint8_t>(flags & ~0x01);
        return;
      case 0x09:
        reply(port, {0, 0, 0});
        return;
      case 0xD4:
        ++memory_transfers;
        reply(port, {0x06, 0x06, 0x06});
        start_xmodem();
        return;
      case 0xD5:
        reply(port, disk_reply);
        if (disk_reply.size() == 1 && disk_reply[0] == command::kDiskDataFollows) start_xmodem();
        return;
      case 0xD7: {
        std::vector<std::uint8_t> out;
        be32(out, static_cast<std::uint32_t>(clock_time));
        be32(out, static_cast<std::uint32_t>(clock_day));
        out.resize(static_cast<std::size_t>(clock_reply_bytes), 0);
        reply(port, out);
        return;
      }
      case 0xD8:
        expect_ = Expect::SetClock;
        argument_.clear();
        return;
      case 0xD9:
        expect_ = Expect::SiteId;
        argument_.clear();
        return;
      default:
        return;  // CAN, "X", the carriage return of the opening, echo leftovers
    }
  }

  void start_xmodem() {
    expect_ = Expect::Xmodem;
    data_ = blocks();
    current_ = 0;
    eot_sent_ = false;
  }
  void send_block(platform::MemorySerialPort& port, int k) {
    current_ = k;
    port.deliver(encode_block(k & 0xFF, data_[static_cast<std::size_t>(k - 1)], CheckMode::Crc),
                 0.01);
  }
  void xmodem_byte(platform::MemorySerialPort& port, std::uint8_t b) {
    if (current_ == 0) {
      if (b == kCrcStart) send_block(port, 1);
      return;
    }
    if (b == kAck) {
      if (eot_sent_) {
        expect_ = Expect::Command;
      } else if (cancels_transfer) {
        port.deliver(std::vector<std::uint8_t>{kCan, kCan}, 0.01);
        expect_ = Expect::Command;
      } else if (current_ < static_cast<int>(data_.size())) {
        send_block(port, current_ + 1);
      } else {
        eot_sent_ = true;
        port.deliver(std::vector<std::uint8_t>{kEot}, 0.01);
      }
    } else if (b == kNak) {
      if (eot_sent_) {
        port.deliver(std::vector<std::uint8_t>{kEot}, 0.01);
      } else {
        send_block(port, current_);
      }
    }
  }

  Expect expect_ = Expect::Command;
  std::vector<std::uint8_t> argument_;
  std::vector<std::uint8_t> echo_;
  std::size_t echo_at_ = 0;
  std::vector<BlockData> data_;
  int current_ = 0;
  bool eot_sent_ = false;
};

using SessionScript = platform::testing::ProgramScript;

// An identified link to the simulated analyzer, a text screen on the virtual clock and the
// session's services. The script drives the session; checks run at its next wait.
class SessionFixture : public ::testing::Test {
 protected:
  SessionFixture() {
    ui_.on_beep = [this] { ++beeps_; };
    config_ = shell::default_config();
  }

  // Opens the port to the analyzer as a successful link leaves it.
  void link(bool modem = false) {
    auto port = std::make_unique<platform::MemorySerialPort>(clock_, &clock_);
    port_ = port.get();
    analyzer_.attach(*port_);
    LinkState& state = run_.link;
    state.port = std::move(port);
    state.line =
        std::make_unique<LinkLine>(*state.port, clock_, toolkit_input_wait(ui_), state.comm_error);
    state.line->set_beep([this] { ui_.beep(); });
    state.modem_link = modem;
    state.kind = modem ? LinkKind::Modem : LinkKind::Direct;
    const std::vector<std::uint8_t> reply = {0xE3, 0x00, 0xB2, 0x13, analyzer_.flags, 0, 0,
                                             0,    0x11, 0x22, 0x33};
    state.identify_reply = reply;
    state.take_identification(IdentificationRecord::from(reply));
  }

  SessionServices services() {
    return SessionServices{
        .ui = ui_,
        .clock = clock_,
        .program_directory = directory_,
        .open_port = {},
        .free_space = [](const fs::path&) -> std::optional<std::uintmax_t> { return 50'000'000u; },
        .help_topic = &help_topic_,
        .start_session_clock = [this] { ++clock_starts_; },
        .stop_session_clock = [this] { ++clock_stops_; },
    };
  }

  // Runs a session over the link made by link(): start, menu loop, end.
  SessionEnd run_session() {
    services_ = std::make_unique<SessionServices>(services());
    session_ = std::make_unique<RemoteSession>(*services_, config_, run_);
    if (!session_->start()) return SessionEnd::NoSession;
    return session_->run();
  }

  // Menu choices by Alt + the title's letter and the item's letter.
  void choose(char menu, char item) {
    script_.key(platform::keys::alt_letter(menu));
    script_.key(static_cast<unsigned char>(item));
  }
  void hang_up() { choose('H', 'Y'); }

  std::string row(int r) const { return display_.text().row_text(r); }
  std::string screen() const {
    std::string all;
    for (int r = 1; r <= 25; ++r) all += row(r) + "\n";
    return all;
  }
  bool shows(std::string_view text) const { return screen().find(text) != std::string::npos; }
  // Row r from column c, n characters.
  std::string cells(int r, int c, int n) const { return testkit::cells(display_.text(), r, c, n); }
  void save_png(const std::string& name) const { testkit::save_shot(display_, name); }
  fs::path transfer_file() const { return directory_ / "TEMP.$$$"; }

  platform::VirtualClock clock_{{{1994, 12, 6}, 12 * 360000}};
  platform::DisplayAdapter display_;
  SessionScript script_{clock_};
  ui::Context ui_{display_.text(), script_, &clock_};
  SimulatedAnalyzer analyzer_;
  platform::MemorySerialPort* port_ = nullptr;
  RemoteRunState run_;
  shell::ConfigRecord config_;
  testkit::TempDirectory temp_{"session"};
  fs::path directory_ = temp_.path();
  int beeps_ = 0;
  int help_topic_ = 1;
  int clock_starts_ = 0;
  int clock_stops_ = 0;
  std::unique_ptr<SessionServices> services_;
  std::unique_ptr<RemoteSession> session_;
};

}  // namespace qvr::comms::testing
