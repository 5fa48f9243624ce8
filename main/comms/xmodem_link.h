// What an XMODEM transfer works with: the open serial line (through the joint wait on line,
// keyboard and clock), the comm error flag and the user's pending Ctrl-X, plus the
// small steps that receiving and sending share: purge, flush, the Ctrl-X abort check and the
// time estimate.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/serial_wait.h"

namespace qvr::comms {

// Kept by the link for the whole run: a first Ctrl-X typed during a transfer stays pending
// until a second one completes the abort, also in a later transfer.
struct CtrlXState {
  bool pending = false;
};

struct XmodemLink {
  platform::LineWaiter& line;
  CtrlXState& ctrl_x;
  int baud = 9600;                // of the link in use, for the time estimate
  std::string unit_type = "433";  // "431", "432" or "433", for the receive window's title
  bool* comm_error = nullptr;     // set when a write to the port fails

  double now() const { return line.clock().seconds(); }
  // Writes to the port; a failure sets the comm error flag and the transfer goes on.
  void send(std::span<const std::uint8_t> bytes);
  void send(std::uint8_t byte) { send(std::span<const std::uint8_t>(&byte, 1)); }
  // Takes one waiting byte (there must be one).
  std::uint8_t read_byte();
  // Reads and drops everything waiting now.
  void discard_waiting();
  // Reads and drops everything that arrives during the next `seconds`.
  void flush_for(double seconds);
  // Send CAN; wait up to 3 s for a byte; send CAN; wait 1 s; drop everything waiting.
  void purge();
  // Reads the keys typed so far: true when they complete a Ctrl-X abort (two Ctrl-X, the
  // first possibly pending from earlier), or when the program is being closed.
  bool ctrl_x_abort();
};

// Seconds one block takes at this baud: the time of one CRC run over 130 "*" bytes measured
// on the link's clock (ten runs averaged), plus the line time of a block and a margin.
double seconds_per_block(XmodemLink& link);

// "hh:mm:ss" of a whole number of seconds (two digits each; hours are not cut at 24).
std::string duration_text(long seconds);

}  // namespace qvr::comms
