// Input as the program sees it: keys (by the codes of key_codes.h) and mouse events.
//
// Mouse positions are in pixels of the 640 x 350 screen; text cells follow from them
// (column = x / 8 + 1, row = y / 14 + 1 on the 80 x 25 grid laid over the screen).
#pragma once

#include <optional>

namespace qvr::platform {

enum class InputKind { Key, MouseMove, LeftPress, RightPress, LeftRelease, Quit };

struct InputEvent {
  InputKind kind = InputKind::Key;
  int key = 0;  // for Key: the key code
  int x = 0;    // for mouse events: pixel position
  int y = 0;
  int text_row() const { return y / 14 + 1; }
  int text_column() const { return x / 8 + 1; }
};

// What a wait on a serial device asks of the input source besides its own events. The wait
// for the line, the input and the clock is one wait: the source blocks on its own input
// and on the line's descriptor together.
struct LineWatch {
  // The line's descriptor: when it has input the wait ends (with no event); -1 for none
  // (the wait then sleeps the given time, the line time of bytes on their way).
  int descriptor = -1;
  // False while the program only lets time pass on the line: a source that can hold its
  // events back (a script) keeps them, and its screen requests, for the next look.
  bool look_for_input = true;
};

// Under a virtual clock, a wait on a real device first waits this long in real time for
// the line; when nothing arrives meanwhile, virtual time jumps to the end of the wait.
inline constexpr double kLineGraceSeconds = 0.1;

// Blocks until the descriptor has input or `seconds` have passed (real time; a descriptor
// of -1 only sleeps). Returns the real seconds waited; `readable` tells which ended it.
double wait_for_descriptor(int descriptor, double seconds, bool& readable);

// Where input comes from: an SDL window, a script, or a test's queue.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Returns the next event, waiting at most timeout_seconds (0: only look). Waiting blocks
  // (no busy loop); a virtual-clock source advances its clock by the time waited instead.
  virtual std::optional<InputEvent> wait_event(double timeout_seconds) = 0;
  // The same wait joined with a serial device (see LineWatch); it also ends, with no
  // event, when the line's descriptor has input. The default suits a source whose events
  // are all at hand: it looks once, then blocks on the descriptor in real time.
  virtual std::optional<InputEvent> wait_event_on_line(double timeout_seconds,
                                                       const LineWatch& line);
};

}  // namespace qvr::platform
