// One link over a real terminal device: qvrsim plays the analyzer on a pseudo-terminal, the
// package opens the other side through termios at 9600 baud and runs the direct link, the
// status fetch and the release on the real clock (a few seconds).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "main/comms/link_setup.h"
#include "main/comms/remote_protocol.h"
#include "platform/display_adapter.h"
#include "platform/real_clock.h"
#include "platform/serial_port.h"
#include "testkit/temp_directory.h"
#include "tools/qvrsim/serve_process_test_support.h"

namespace qvr::comms {
namespace {

namespace fs = std::filesystem;

// No keys are ever typed: a wait lets its time pass.
class IdleInput final : public platform::InputSource {
 public:
  std::optional<platform::InputEvent> wait_event(double timeout_seconds) override {
    const double seconds = std::min(std::max(0.0, timeout_seconds), 0.05);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return std::nullopt;
  }
};

TEST(LinkOverPseudoTerminal, DirectLinkStatusAndReleaseAgainstQvrsim) {
  qvrsim::testing::ServeProcess simulator("demo.json",
                                          {"--unit", "432", "--calls", "1", "--idle-exit", "20"});
  ASSERT_FALSE(simulator.path().empty());

  platform::RealClock clock;
  platform::DisplayAdapter adapter;
  IdleInput input;
  ui::Context ui(adapter.text(), input, &clock);
  int beeps = 0;
  ui.on_beep = [&] { ++beeps; };
  const testkit::TempDirectory directory("linkpty");
  LinkServices services{
      .ui = ui,
      .clock = clock,
      .program_directory = directory.path(),
      .open_port =
          [&](int, const platform::SerialSettings& settings) {
            return platform::open_serial_device(simulator.path(), settings);
          },
  };
  LinkState link;
  shell::ConfigRecord config = shell::default_config();
  ASSERT_TRUE(establish_link(services, config, LinkKind::Direct, link));
  EXPECT_EQ(link.unit_type, "432");
  EXPECT_EQ(link.identification.version_text(), "E2.13");

  const std::optional<RemoteStatus> status = fetch_status(*link.line);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status.site_id.substr(0, 31), "NORTHFIELD PLANT  MAIN FEEDER 3");
  EXPECT_GT(status->status.events, 0);
  EXPECT_EQ(beeps, 0);

  release_link(link);
  EXPECT_EQ(simulator.wait_exit(5.0), 0);  // the hang-up ended its call
}

}  // namespace
}  // namespace qvr::comms
