// `qvrsim SCENARIO.json --serve DEVICE ...`: plays the remote analyzer of a scenario on a
// serial line in real time, until the program hangs up (or for several calls).
//
//   --serve DEVICE     a terminal device (/dev/ttyS1, /dev/ttyUSB0, one side of a pty), or
//                      "pty": a new pseudo-terminal, whose other side's path is printed on
//                      the first line of the output for the package's COM1/COM2 setting
//   --baud RATE        1200, 2400, 4800 or 9600 (default 9600) for a device
//   --unit 431|432|433 the unit type it identifies as (default 433)
//   --once             auto transfer mode Once (default Multiple)
//   --modem [RESULT]   answer as a Hayes modem first; the dial ends with RESULT (default
//                      "1", CONNECT)
//   --calls N          serve N calls, then end (default 1; 0: until interrupted)
//   --idle-exit S      end (exit code 1) when nothing has arrived for S seconds
//   --pace             deliver the answers at the line rate, baud / 10 bytes a second (the
//                      rate the program set on the pty, or --baud), as a real line does;
//                      without it a pty passes them on at once
//
// The analyzer's answers go out after their delays; everything it sends and receives is
// logged to the error output when --verbose is given.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace qvr::qvrsim {

// True when the arguments ask for serve mode.
bool wants_serve(const std::vector<std::string>& args);

// Runs serve mode; returns the exit code (0 done, 1 a bad scenario or device, 2 a bad
// command line). `stop` (may be null) ends the serving from another thread.
int run_serve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const std::atomic<bool>* stop = nullptr);

}  // namespace qvr::qvrsim
