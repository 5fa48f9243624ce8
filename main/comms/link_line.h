// The open serial line to the remote as the link and protocol code use it: writes that set
// the comm error flag when they fail, waits for a number of received bytes with a time-out
// (optionally ended by Esc), pauses, reads of everything waiting, and the key look-ups the
// link dialogue makes between its steps.
//
// A failing write does not stop anything: the flag is set, the bytes are dropped and the
// sequence goes on, so each step decides for itself where it looks at the flag.
//
// Waiting goes through platform::LineWaiter: it blocks on the port, the program's input and
// the clock together (the status-line tick keeps running), and on the virtual clock of the
// tests a long time-out passes at once. The end of the input (Quit: the window was closed,
// or a test script ran out) counts as Esc, so a link attempt never outlives its program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "main/ui/context.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/serial_wait.h"

namespace qvr::comms {

// The joint wait of the toolkit (status-line tick, input, line) as the line's input side.
platform::InputWait toolkit_input_wait(ui::Context& ui);

class LinkLine {
 public:
  LinkLine(platform::SerialPort& port, const platform::Clock& clock, platform::InputWait input,
           bool& comm_error);

  platform::SerialPort& port() { return waiter_.port(); }
  // The joint wait on the line, the input and the clock (XMODEM transfers run over it).
  platform::LineWaiter& waiter() { return waiter_; }
  bool comm_error() const { return comm_error_; }
  void clear_comm_error() { comm_error_ = false; }
  void set_comm_error() { comm_error_ = true; }
  double now() const { return waiter_.clock().seconds(); }
  // The beep of failed tries (the toolkit's beep in the program).
  void set_beep(std::function<void()> beep) { beep_ = std::move(beep); }
  void beep() const;

  // Writes the bytes; a failure sets the comm error flag.
  void send(std::span<const std::uint8_t> bytes);
  void send(std::string_view text);
  void send_byte(std::uint8_t byte);

  // Waits until at least `count` bytes are waiting or timeout_seconds have passed.
  void wait_for(std::size_t count, double timeout_seconds);
  // The same, but Esc ends the wait; other keys are taken and dropped. True when Esc ended it.
  bool wait_for_or_escape(std::size_t count, double timeout_seconds);
  // Lets the time pass; keys typed meanwhile stay for read_key().
  void pause(double seconds);

  // One key typed since the last look (mouse events are passed over), without waiting;
  // 0 when there is none. The end of the input reads as Esc.
  int read_key();

  std::size_t waiting() { return waiter_.port().bytes_waiting(); }
  std::vector<std::uint8_t> read_all() { return waiter_.port().read_all(); }
  void discard() { (void)read_all(); }
  // Until the line stays quiet for 0.1 s: wait 0.1 s, drop whatever has arrived.
  void flush_input();

 private:
  platform::LineWaiter waiter_;
  bool& comm_error_;
  std::function<void()> beep_;
};

}  // namespace qvr::comms
