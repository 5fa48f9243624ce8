// The transfer requests end to end: the simulated analyzer of a scenario sends its event
// memory and its setups by XMODEM, and the package's receiver stores them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "main/comms/remote_protocol.h"
#include "main/comms/xmodem_receiver.h"
#include "main/ui/ui_test_support.h"
#include "platform/display_adapter.h"
#include "platform/serial_port.h"
#include "platform/virtual_clock.h"
#include "testkit/temp_directory.h"
#include "tools/qvrsim/remote_analyzer.h"

namespace qvr::comms {
namespace {

namespace fs = std::filesystem;

// Loads the demo scenario by its path in the source tree, so the test does not depend on the
// working directory, and takes the analyzer's profile from it.
qvrsim::RemoteProfile demo_profile() {
  std::ifstream in(fs::path(QVR_SOURCE_DIR) / "tools/qvrsim/scenarios/demo.json");
  std::ostringstream text;
  text << in.rdbuf();
  Result<qvrsim::Scenario> scenario = qvrsim::parse_scenario(text.str());
  EXPECT_TRUE(scenario) << (scenario ? "" : scenario.error());
  Result<qvrsim::RemoteProfile> profile = qvrsim::profile_from_scenario(*scenario);
  EXPECT_TRUE(profile);
  return *profile;
}

// Joins the package's line, receiver and file paths to the simulator. Members are built in
// declaration order: the directory before its paths, the clock before the script and the port, and
// the interface context before the line, whose input wait is made from it.
class RemoteTransferTest : public ::testing::Test {
 protected:
  RemoteTransferTest() {
    port_.set_peer([this](platform::MemorySerialPort& p, std::span<const std::uint8_t> bytes) {
      for (const qvrsim::TimedReply& r : analyzer_.receive(bytes))
        p.deliver(r.bytes, r.delay_seconds);
    });
    // The script only idles, so no key interrupts a transfer.
    script_.idle(100000);
  }

  // Runs the receiver on the fixture's line; the matching request must have been sent before. With
  // into_file the data goes to the transfer file, without it the data comes back in the result.
  ReceiveResult receive(bool into_file) {
    XmodemLink xmodem{.line = line_.waiter(),
                      .ctrl_x = ctrl_x_,
                      .baud = 9600,
                      .unit_type = "433",
                      .comm_error = &comm_error_};
    ReceiveOptions options;
    options.into_file = into_file;
    options.paths = &paths_;
    // A fixed 1 GiB, so the outcome does not hang on the space free on the test machine.
    options.free_space = [](const fs::path&) -> std::optional<std::uintmax_t> { return 1u << 30; };
    return xmodem_receive(xmodem, ui_, options);
  }

  testkit::TempDirectory temp_{"transfer"};
  fs::path directory_ = temp_.path();
  database::LocationPaths paths_{directory_};
  platform::VirtualClock clock_;
  platform::DisplayAdapter adapter_;
  ui::testing::ScriptedInput script_{&clock_};
  ui::Context ui_{adapter_.text(), script_, &clock_};
  platform::MemorySerialPort port_{clock_, &clock_};
  bool comm_error_ = false;
  LinkLine line_{port_, clock_, toolkit_input_wait(ui_), comm_error_};
  CtrlXState ctrl_x_;
  qvrsim::RemoteAnalyzer analyzer_{demo_profile()};
};

TEST_F(RemoteTransferTest, EventMemoryArrivesAsTheTransferFileDataArea) {
  const IdentifyReply reply = identify(line_, timeout::kIdentifyTransfer);
  ASSERT_TRUE(reply.valid());
  acknowledge_transfer(line_, reply.bytes);
  request_memory_transfer(line_);
  // The remote's acknowledgement bytes are still waiting; left there, they would reach the
  // receiver as if they belonged to the XMODEM transfer.
  line_.discard();
  const ReceiveResult result = receive(true);
  ASSERT_TRUE(result.success);

  const std::vector<std::uint8_t>& memory = analyzer_.profile().memory;
  // The memory rounded up to whole 128-byte blocks, plus three: 1000 bytes would make 8 + 3 = 11.
  EXPECT_EQ(result.block_count, static_cast<int>(3 + (memory.size() + 127) / 128));
  std::ifstream in(paths_.transfer_file(), std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
  // The memory starts 256 bytes into the file. The file may be longer than both together, since
  // XMODEM fills up its last block.
  ASSERT_GE(file.size(), 256 + memory.size());
  EXPECT_TRUE(std::equal(memory.begin(), memory.end(), file.begin() + 256));
  EXPECT_FALSE(analyzer_.transfer_running());
  EXPECT_FALSE(comm_error_);
}

TEST_F(RemoteTransferTest, SetupsArriveInMemory) {
  // Unlike the event memory, the setups are requested without an identify exchange or a discard.
  request_setups(line_);
  const ReceiveResult result = receive(false);
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.block_count, 10);
  EXPECT_EQ(result.data, analyzer_.profile().setups);
}

}  // namespace
}  // namespace qvr::comms
