// The console ASCII43X talks to: single keys without echo, and text printed at a cursor that
// can be placed on the 80 x 25 screen.
//
// The program runs its screens against this interface only, so that they can be driven by a
// real terminal (terminal_console.h) or by a script in tests.
#pragma once

#include <optional>
#include <string_view>

namespace qvr::ascii {

class ConsolePort {
 public:
  // What the key reads return once the input has ended: no key will come any more.
  static constexpr int kInputClosed = -1;

  virtual ~ConsolePort() = default;
  // Waits for the next key (codes of platform/key_codes.h), or kInputClosed.
  virtual int read_key() = 0;
  // A key that was typed already, without waiting for one.
  virtual std::optional<int> waiting_key() = 0;

  // The screen cleared, the cursor at row 1, column 1.
  virtual void clear_screen() = 0;
  // Rows 1 to 25, columns 1 to 80.
  virtual void move_to(int row, int column) = 0;
  // Blanks the row and puts the cursor at its column 1.
  virtual void clear_row(int row) = 0;
  // Text at the cursor: "\n" starts the next line (the screen scrolls up below row 25),
  // "\b" moves one column back; a line longer than 80 columns goes on in the next row.
  virtual void print(std::string_view text) = 0;
  virtual void beep() = 0;
};

}  // namespace qvr::ascii
