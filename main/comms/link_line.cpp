/*
 * Wraps a serial port and its waiter for the link code. Sends report failure through a flag shared
 * with the caller, and waits return when bytes, time or, if asked for, Esc end them.
 */
#include "main/comms/link_line.h"

#include "platform/key_codes.h"

namespace qvr::comms {

namespace {
constexpr double kFlushQuietSeconds = 0.1;

// The key code of an input event, 0 for anything that is no key; the end of the input is Esc.
int key_of(const platform::InputEvent& event) {
  if (event.kind == platform::InputKind::Quit) return platform::keys::kEsc;
  if (event.kind == platform::InputKind::Key) return event.key;
  return 0;
}
}  // namespace

// The returned function keeps a reference to ui, so the context must outlive it.
platform::InputWait toolkit_input_wait(ui::Context& ui) {
  return [&ui](double seconds, const std::optional<platform::LineWatch>& line) {
    return ui.wait_event(seconds, line);
  };
}

LinkLine::LinkLine(platform::SerialPort& port, const platform::Clock& clock,
                   platform::InputWait input, bool& comm_error)
    : waiter_(port, clock, std::move(input)), comm_error_(comm_error) {}

void LinkLine::send(std::span<const std::uint8_t> bytes) {
  // A later successful write leaves the flag set; it stays until someone clears it.
  if (!waiter_.port().write(bytes)) comm_error_ = true;
}

void LinkLine::send(std::string_view text) {
  send(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                     text.size()));
}

void LinkLine::send_byte(std::uint8_t byte) { send(std::span<const std::uint8_t>(&byte, 1)); }

void LinkLine::wait_for(std::size_t count, double timeout_seconds) {
  waiter_.wait(count, timeout_seconds, platform::WatchInput::No);
}

bool LinkLine::wait_for_or_escape(std::size_t count, double timeout_seconds) {
  // The deadline is fixed once, so dropped keys do not extend the wait: with 10 s allowed and a
  // key after 4 s, 6 s are left.
  const double deadline = now() + timeout_seconds;
  for (;;) {
    const double left = deadline - now();
    if (left <= 0) return false;
    // False covers both enough bytes and a time-out; callers tell them apart with waiting().
    if (waiter_.wait(count, left, platform::WatchInput::Yes) != platform::LineWaitEnd::Input) {
      return false;
    }
    if (read_key() == platform::keys::kEsc) return true;
  }
}

void LinkLine::pause(double seconds) { waiter_.pass_time(seconds); }

void LinkLine::beep() const {
  if (beep_) beep_();
}

int LinkLine::read_key() {
  // Events that are no key are used up here, not kept.
  while (std::optional<platform::InputEvent> event = waiter_.take_input()) {
    if (const int key = key_of(*event); key != 0) return key;
  }
  return 0;
}

void LinkLine::flush_input() {
  for (;;) {
    pause(kFlushQuietSeconds);
    if (waiting() == 0) return;
    discard();
  }
}

}  // namespace qvr::comms
