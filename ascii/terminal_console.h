// The console port on a real terminal (platform/terminal.h).
#pragma once

#include "ascii/console_port.h"
#include "platform/terminal.h"

namespace qvr::ascii {

// Passes the port's calls straight to the terminal and keeps no screen state of its own.
class TerminalConsole final : public ConsolePort {
 public:
  explicit TerminalConsole(platform::Terminal& terminal) : terminal_(terminal) {}

  int read_key() override { return terminal_.read_key(); }
  std::optional<int> waiting_key() override { return terminal_.waiting_key(); }
  void clear_screen() override { terminal_.clear_screen(); }
  void move_to(int row, int column) override { terminal_.move_to(row, column); }
  void clear_row(int row) override {
    // clear_line() is given no row, so the cursor must be moved there first; its earlier position
    // is not restored.
    terminal_.move_to(row, 1);
    terminal_.clear_line();
  }
  void print(std::string_view text) override { terminal_.write(text); }
  void beep() override { terminal_.beep(); }

 private:
  // Not owned: the terminal must outlive this object.
  platform::Terminal& terminal_;
};

}  // namespace qvr::ascii
