// Test helpers: a link over the in-memory serial port on the virtual clock, with the
// simulated analyzer (and, for modem links, the simulated modem) on the other end, and a
// record of every distinct screen the program showed while it waited.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/comms/link_setup.h"
#include "main/ui/ui_test_support.h"
#include "platform/display_adapter.h"
#include "platform/serial_port.h"
#include "platform/virtual_clock.h"
#include "testkit/temp_directory.h"
#include "tools/qvrsim/remote_analyzer.h"
#include "tools/qvrsim/remote_modem.h"

namespace qvr::comms::testing {

// Passes the script through and keeps the screen each time it changed since the last wait.
class ScreenRecorder final : public platform::InputSource {
 public:
  ScreenRecorder(platform::InputSource& input, const platform::TextBuffer& screen)
      : input_(input), screen_(screen) {}
  std::optional<platform::InputEvent> wait_event(double timeout_seconds) override {
    std::string now = screen_.dump();
    if (shots.empty() || shots.back() != now) shots.push_back(std::move(now));
    return input_.wait_event(timeout_seconds);
  }
  // True when some screen showed the text.
  bool showed(std::string_view text) const {
    for (const std::string& s : shots) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> shots;

 private:
  platform::InputSource& input_;
  const platform::TextBuffer& screen_;
};

struct SentByte {
  double at;
  std::uint8_t byte;
};

class LinkFixture : public ::testing::Test {
 protected:
  LinkFixture() {
    ui_.on_beep = [this] { ++beeps_; };
    config_ = shell::default_config();
    config_.phone_number = shell::padded_field("555-0134", shell::kPhoneTextWidth);
  }

  // The analyzer answers directly (direct link) or behind the modem (modem link).
  void use_modem(qvrsim::ModemProfile profile = {}) {
    modem_ = std::make_unique<qvrsim::HayesModem>(analyzer_, std::move(profile));
  }

  LinkServices services() {
    return LinkServices{
        .ui = ui_,
        .clock = clock_,
        .program_directory = directory_,
        .open_port = [this](int port, const platform::SerialSettings& settings)
            -> Result<std::unique_ptr<platform::SerialPort>> {
          opened_ports_.push_back(port);
          opened_settings_.push_back(settings);
          if (!port_available_) return make_error("no such device");
          auto memory = std::make_unique<platform::MemorySerialPort>(clock_, &clock_, settings);
          memory->set_peer(
              [this](platform::MemorySerialPort& p, std::span<const std::uint8_t> bytes) {
                for (const std::uint8_t b : bytes) sent_.push_back({clock_.seconds(), b});
                if (on_write) on_write(p);
                if (silent_) return;
                const std::vector<qvrsim::TimedReply> replies =
                    modem_ ? modem_->receive(bytes) : analyzer_.receive(bytes);
                for (const qvrsim::TimedReply& r : replies) p.deliver(r.bytes, r.delay_seconds);
              });
          port_ = memory.get();
          return std::unique_ptr<platform::SerialPort>(std::move(memory));
        },
        .reset_session_clock = [this] { ++session_clock_resets_; },
    };
  }

  bool establish(LinkKind kind) { return establish_link(services(), config_, kind, link_); }

  // The bytes written, as text (control bytes included).
  std::string sent_text() const {
    std::string text;
    for (const SentByte& s : sent_) text += static_cast<char>(s.byte);
    return text;
  }
  platform::TextBuffer& screen() { return adapter_.text(); }

  platform::VirtualClock clock_;
  platform::DisplayAdapter adapter_;
  ui::testing::ScriptedInput script_{&clock_};
  ScreenRecorder recorder_{script_, adapter_.text()};
  ui::Context ui_{adapter_.text(), recorder_, &clock_};
  testkit::TempDirectory temp_{"link"};
  std::filesystem::path directory_ = temp_.path();
  shell::ConfigRecord config_;
  qvrsim::RemoteAnalyzer analyzer_{qvrsim::RemoteProfile{}};
  std::unique_ptr<qvrsim::HayesModem> modem_;
  LinkState link_;
  std::vector<SentByte> sent_;
  std::vector<int> opened_ports_;
  std::vector<platform::SerialSettings> opened_settings_;
  std::function<void(platform::MemorySerialPort&)> on_write;
  platform::MemorySerialPort* port_ = nullptr;  // valid while the link holds it
  bool port_available_ = true;
  bool silent_ = false;  // nothing answers
  int beeps_ = 0;
  int session_clock_resets_ = 0;
};

}  // namespace qvr::comms::testing
