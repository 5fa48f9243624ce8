// A Hayes-command modem in front of the remote analyzer, for tests and `qvrsim --serve
// --modem`: command lines "AT..." ended by a carriage return are answered with "OK" (in
// words, or "0" CR after V0; E0 turns the echo off, Z resets both); "ATD..." dials and,
// after the dial time, answers the configured result. A connect result ("1..." or "5...")
// switches to data mode, where every byte goes to the analyzer. A byte sent while the modem
// dials ends the call attempt.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/qvrsim/remote_analyzer.h"

namespace qvr::qvrsim {

struct ModemProfile {
  std::string dial_result = "1\r";  // the numeric result the call ends with ("1" CONNECT)
  double dial_seconds = 8.0;        // from the dial command to the result
  bool words_only = false;          // a modem that ignores V0 and always answers in words
};

class HayesModem {
 public:
  HayesModem(RemoteAnalyzer& analyzer, ModemProfile profile = {});

  std::vector<TimedReply> receive(std::span<const std::uint8_t> bytes);

  bool connected() const { return connected_; }
  // The command lines received, without their carriage returns.
  const std::vector<std::string>& command_lines() const { return lines_; }
  // The number of the last dial command (after "ATD" and the T or P).
  const std::string& dialed() const { return dialed_; }

 private:
  TimedReply answer(std::string_view words, std::string_view number) const;
  void command_line(const std::string& line, std::vector<TimedReply>& out);

  RemoteAnalyzer& analyzer_;
  ModemProfile profile_;
  std::string line_;
  std::vector<std::string> lines_;
  std::string dialed_;
  bool echo_ = true;
  bool numeric_ = false;
  bool connected_ = false;
};

}  // namespace qvr::qvrsim
