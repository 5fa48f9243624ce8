// Reading keys the way the graphics displays and dialogs do: one code for a key or a mouse
// press, a wait for a key with a time limit, and a plain delay.
//
// Codes: characters by their code, extended keys as scan code + 128 (key_codes.h), 27 for
// Esc or a right press, 255 for a left press, 0 for none. Once the input has ended (window
// closed, script finished) every read gives Esc, so that each screen closes in turn; the
// main loop checks quit_requested() to end the program.
#pragma once

#include <functional>

#include "platform/event_pump.h"
#include "platform/mouse.h"

namespace qvr::platform {

class KeyReader {
 public:
  KeyReader(EventPump& pump, Mouse& mouse) : pump_(pump), mouse_(mouse) {}

  // The resident driver's poll, called before every key look. It returns true while it
  // has background work (a print job); waits then wake every 50 ms to call it again, and
  // otherwise block fully.
  void set_driver_poll(std::function<bool()> poll);
  // What a left press on the "Help = F1" text (row 1, columns 70-80) does during
  // wait_for_key: open the help viewer. Without a hook the press is an ordinary 255.
  void set_help_click(std::function<void()> hook) { help_click_ = std::move(hook); }

  // The common key reader: driver poll, then a waiting key; else a recorded right press
  // (27), else a recorded left press (255); else 0. Does not wait.
  int read_key();
  // Waits up to `seconds` (at least one look when 0) for a key or a press; 0 when the time
  // ran out. kForever waits without a limit.
  int wait_for_key(double seconds);
  // Lets `seconds` of clock time pass; keys pressed meanwhile stay queued.
  void delay(double seconds);

  bool quit_requested() const { return pump_.quit_requested(); }

 private:
  int read_key_once(bool help_clicks);
  void poll_driver();

  EventPump& pump_;
  Mouse& mouse_;
  std::function<bool()> driver_poll_;
  std::function<void()> help_click_;
};

}  // namespace qvr::platform
