// Waiting for the serial line, the input and the clock together: "wait up to T seconds for
// N bytes, or a key".
//
// The input side is a function that waits up to a time-out for the next input event (the
// text toolkit's Context::wait_event, or the event pump), so the once-a-second tick of the
// status line keeps running inside every wait. Events that arrive while a wait does not
// watch the input are kept, in order, and come out first from take_input().
//
// How the wait blocks:
//   - on a port that knows when its bytes arrive (the in-memory test port), the input wait
//     runs up to that moment, so a virtual clock jumps straight to it and a 965 s time-out
//     costs no real time;
//   - on a device, the input wait is given the device's descriptor (LineWatch) and blocks
//     on the input and the line together until a byte arrives, an event comes or the time
//     is up. When a reply has started to come in, the wait sleeps once for the line time of
//     the bytes still missing (at the port's baud rate, capped), then blocks on the
//     descriptor again (the port has taken the bytes there, so it wakes at the next one):
//     a 132-byte block costs about three wake-ups, not one per byte, and a peer that stops
//     half-way leaves the wait blocked until its deadline.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/input_event.h"
#include "platform/serial_port.h"

namespace qvr::platform {

// Waits at most timeout_seconds (0: only look; infinite: no limit) for the next input event
// and returns it; with a LineWatch it also ends, without an event, when the line has input.
// After a Quit event (the input has ended) it is not called again: the Quit is kept for
// take_input() and later waits pass their time on the port alone.
using InputWait = std::function<std::optional<InputEvent>(double timeout_seconds,
                                                          const std::optional<LineWatch>& line)>;

// An InputWait over an input source (tests and tools that have no toolkit around it).
InputWait input_wait_of(InputSource& source);

enum class LineWaitEnd { Bytes, Input, TimedOut };
enum class WatchInput { No, Yes };

// The longest sleep for bytes on their way; a reply that has stopped coming is then waited
// for on the descriptor.
inline constexpr double kLineSleepCapSeconds = 0.25;

// Seconds the line needs for `count` bytes at `baud` (10 bits a byte).
double line_seconds(std::size_t count, int baud);

class LineWaiter {
 public:
  LineWaiter(SerialPort& port, const Clock& clock, InputWait input);

  // Waits until at least `count` bytes are waiting on the port, or timeout_seconds have
  // passed, or (WatchInput::Yes) an input event is there; that event is then the next one
  // take_input() gives. Returns at once when the bytes are already waiting.
  LineWaitEnd wait(std::size_t count, double timeout_seconds, WatchInput watch = WatchInput::No);
  // Lets the time pass; bytes stay waiting on the port and input is kept.
  void pass_time(double seconds);
  // An input event kept from an earlier wait, else one that is there now (no waiting).
  std::optional<InputEvent> take_input();

  SerialPort& port() { return port_; }
  const Clock& clock() const { return clock_; }

 private:
  // Waits on the input up to `seconds`; a kept event ends the wait when watched.
  bool wait_input(double seconds, WatchInput watch, const std::optional<LineWatch>& line);

  SerialPort& port_;
  const Clock& clock_;
  InputWait input_;
  std::deque<InputEvent> kept_;
  bool input_ended_ = false;
};

}  // namespace qvr::platform
