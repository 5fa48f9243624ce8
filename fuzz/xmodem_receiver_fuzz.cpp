// The XMODEM receiver against a remote that sends anything: every time the program writes
// (its 'C', ACK or NAK), the remote answers with the next piece of the input. A piece is a
// length byte and that many bytes; the first byte of the input says whether the receiver
// writes into TEMP.$$$ (odd) or keeps the data in memory (even).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "main/comms/link_line.h"
#include "main/comms/xmodem_block.h"
#include "main/comms/xmodem_link.h"
#include "main/comms/xmodem_receiver.h"
#include "main/database/location_paths.h"
#include "main/ui/context.h"
#include "platform/queue_input.h"
#include "platform/serial_port.h"
#include "platform/serial_wait.h"
#include "platform/text_buffer.h"
#include "platform/virtual_clock.h"

namespace {

using namespace qvr;

// No keys: a timed wait lets the virtual time pass (at least a microsecond, so that every
// wait ends), a wait without a limit (an alert) ends the input.
class IdleInput final : public platform::InputSource {
 public:
  explicit IdleInput(platform::VirtualClock& clock) : clock_(clock), closed_(&clock) {}
  std::optional<platform::InputEvent> wait_event(double timeout_seconds) override {
    if (!std::isfinite(timeout_seconds)) return closed_.wait_event(timeout_seconds);
    clock_.advance(std::max(timeout_seconds, 1e-6));
    return std::nullopt;
  }

 private:
  platform::VirtualClock& clock_;
  platform::QueueInput closed_;
};

const std::filesystem::path& scratch_directory() {
  static const std::filesystem::path directory = [] {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qvr-fuzz-xmodem-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool into_file = (data[0] & 1) != 0;
  std::span<const std::uint8_t> rest(data + 1, size - 1);

  platform::VirtualClock clock;
  platform::MemorySerialPort port(clock, &clock);
  port.set_peer([&rest](platform::MemorySerialPort& line, std::span<const std::uint8_t>) {
    if (rest.empty()) return;
    const std::size_t length = std::min<std::size_t>(rest[0], rest.size() - 1);
    line.deliver(rest.subspan(1, length), 0.01);
    rest = rest.subspan(1 + length);
  });
  platform::TextBuffer screen;
  IdleInput input(clock);
  ui::Context ui(screen, input, &clock);
  platform::LineWaiter waiter(port, clock, comms::toolkit_input_wait(ui));
  comms::CtrlXState ctrl_x;
  bool comm_error = false;
  comms::XmodemLink link{waiter, ctrl_x, 9600, "433", &comm_error};

  const database::LocationPaths paths(scratch_directory());
  comms::ReceiveOptions options;
  options.into_file = into_file;
  options.paths = &paths;
  options.free_space = [](const std::filesystem::path&) -> std::optional<std::uintmax_t> {
    return 1'000'000'000;
  };
  (void)comms::xmodem_receive(link, ui, options);
  std::error_code ignored;
  std::filesystem::remove(paths.transfer_file(), ignored);

  (void)comms::decode_block(std::span<const std::uint8_t>(data, size), comms::CheckMode::Crc);
  (void)comms::decode_block(std::span<const std::uint8_t>(data, size), comms::CheckMode::Checksum);
  return 0;
}
