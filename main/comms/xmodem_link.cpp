#include "main/comms/xmodem_link.h"

#include <array>
#include <cstdio>

#include "main/comms/xmodem_block.h"

namespace qvr::comms {

void XmodemLink::send(std::span<const std::uint8_t> bytes) {
  if (!line.port().write(bytes).ok() && comm_error != nullptr) *comm_error = true;
}

std::uint8_t XmodemLink::read_byte() {
  const std::vector<std::uint8_t> byte = line.port().read(1);
  return byte.empty() ? 0 : byte[0];
}

void XmodemLink::discard_waiting() { (void)line.port().read_all(); }

void XmodemLink::flush_for(double seconds) {
  const double end = now() + seconds;
  for (;;) {
    discard_waiting();
    const double left = end - now();
    if (left <= 0 || line.wait(1, left) != platform::LineWaitEnd::Bytes) break;
  }
  discard_waiting();
}

void XmodemLink::purge() {
  send(kCan);
  line.wait(1, 3.0);
  send(kCan);
  line.pass_time(1.0);
  discard_waiting();
}

namespace {
// One key as the keyboard check sees it: the code of a key, 255 and 27 for left and right
// presses (as the common key reader gives them), -1 when the program is being closed, and
// 0 when nothing is typed. Motion and releases are no keys.
int next_key(platform::LineWaiter& line) {
  while (std::optional<platform::InputEvent> event = line.take_input()) {
    switch (event->kind) {
      case platform::InputKind::Key:
        return event->key;
      case platform::InputKind::LeftPress:
        return 255;
      case platform::InputKind::RightPress:
        return 27;
      case platform::InputKind::Quit:
        return -1;
      case platform::InputKind::MouseMove:
      case platform::InputKind::LeftRelease:
        break;
    }
  }
  return 0;
}
}  // namespace

bool XmodemLink::ctrl_x_abort() {
  const int key = next_key(line);
  // A program being closed cannot wait for a transfer to finish; it ends as an abort.
  if (key < 0) return true;
  if (key != kCtrlX) return false;
  if (ctrl_x.pending) {
    ctrl_x.pending = false;
    return true;
  }
  const int second = next_key(line);
  if (second < 0 || second == kCtrlX) return true;
  ctrl_x.pending = true;
  return false;
}

double seconds_per_block(XmodemLink& link) {
  std::array<std::uint8_t, 130> stars{};
  stars.fill('*');
  const double start = link.now();
  volatile std::uint16_t sink = 0;
  for (int i = 0; i < 10; ++i) sink = static_cast<std::uint16_t>(sink ^ xmodem_crc(stars));
  const double measured = link.now() - start;
  return measured / 10.0 + 1330.0 / link.baud + 0.12;
}

std::string duration_text(long seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

}  // namespace qvr::comms
