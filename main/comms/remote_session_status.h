// The status window of a remote session: what the remote reports about itself, kept open
// from the session's first status fetch until the session ends and written again after every
// operation that changes the remote's state.
//
// Screen rows 11 to 20, columns 3 to 36, titled "REMOTE " + unit type + "'s STATUS":
//
//   2  Monitoring: On      Active Setup: 1
//   3  Main Channels Active:         A B C D
//   4  Memory: 12 Events (3% Full)
//   5  Auto Transfer Mode: Multiple
//   6  Last Auto Transfer: 12/06/94,
//   7                      13:05:00
//   8  Unit Type: 432     Version: E2.13
//   9  Site I.D.: PLANT 7 ...  (word-wrapped within the window)
#pragma once

#include <memory>
#include <string>

#include "main/comms/remote_protocol.h"
#include "main/comms/remote_protocol_records.h"
#include "main/ui/context.h"
#include "main/ui/window.h"

namespace qvr::comms {

class RemoteStatusWindow {
 public:
  // Opens the window (with its labels) for the unit type.
  RemoteStatusWindow(ui::Context& ui, const std::string& unit_type);

  // Writes every value of the status, the last auto transfer and the identification record.
  void show(const RemoteStatus& status, const IdentificationRecord& identification,
            const std::string& unit_type);
  void close() { window_.close(); }
  bool is_open() const { return window_.is_open(); }

 private:
  ui::Window window_;
};

// "REMOTE 432's STATUS".
std::string status_window_title(const std::string& unit_type);
// The memory line: " 12 Events (3% Full)".
std::string memory_text(const StatusRecord& status);

}  // namespace qvr::comms
