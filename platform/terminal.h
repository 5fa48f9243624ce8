// The text terminal of a console program: single keys without echo, and output with cursor
// positioning, clearing and attributes through ANSI sequences.
//
// Opening a Terminal on a tty switches it to raw input (no echo, no line editing, Ctrl-C,
// Ctrl-\ and Ctrl-Z arrive as ordinary bytes instead of signals, no XON/XOFF) and ignores
// SIGINT, so that neither a typed nor a sent interrupt ends the program half way. Output
// processing stays on, so "\n" still starts a new line at column 1. The previous settings
// come back when the Terminal is destroyed or restore() is called, at exit(), and when the
// program is ended by SIGTERM, SIGHUP, SIGQUIT or SIGABRT (the handler restores the tty,
// then lets the signal take its usual course). One Terminal can be open at a time.
//
// Keys are the codes of key_codes.h: characters by their code, Enter 13 (CR or LF),
// Backspace 8 (BS or DEL), Esc 27, and the extended keys that terminals send as escape
// sequences (arrows, Home, End, Insert, Delete, page keys, F1-F10, Shift-Tab) as their PC
// scan code + 128, in the forms of the linux console, xterm, rxvt, screen and tmux alike. An Esc
// that no sequence byte follows within escape_seconds is the Esc key. Unknown sequences, NUL bytes
// (a break) and non-ASCII characters are dropped, so no byte of the input can pose as an extended
// key.
//
// Input that is not a tty (a pipe, a file) is read as it is, without raw mode.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace qvr::platform {

enum class TextAttribute { normal, bold, underline, reverse };

class Terminal {
 public:
  // Returned by the key reads once the input has ended (end of file, hang-up): no key will
  // ever come.
  static constexpr int kInputClosed = -1;
  // read_key(kWaitForever) blocks until a key arrives or the input ends.
  static constexpr double kWaitForever = -1.0;

  struct Options {
    double escape_seconds = 0.05;  // how long a lone Esc waits for the rest of a sequence
    bool ignore_interrupt = true;  // SIGINT ignored while the terminal is open
  };

  // Takes over the terminal read on input_fd and written on output_fd (not closed here).
  // Fails when another Terminal is open or the tty settings cannot be changed.
  static Result<std::unique_ptr<Terminal>> open(int input_fd, int output_fd, Options options);
  static Result<std::unique_ptr<Terminal>> open(int input_fd, int output_fd) {
    return open(input_fd, output_fd, Options{});
  }
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The next key, waiting at most timeout_seconds (kWaitForever: no limit); nullopt when the
  // time ran out, kInputClosed when the input has ended. Pending output is flushed first.
  std::optional<int> read_key(double timeout_seconds);
  // Blocks for the next key (or kInputClosed).
  int read_key() { return *read_key(kWaitForever); }
  // A key already typed, without waiting for one (a started escape sequence is still given
  // escape_seconds to complete).
  std::optional<int> waiting_key() { return read_key(0.0); }

  // Output, collected and written at flush() or before the next key read.
  void write(std::string_view text);
  void clear_screen();                // the whole screen, cursor to row 1, column 1
  void move_to(int row, int column);  // 1-based, as the screen positions count
  void clear_line();                  // the cursor's row; the cursor stays where it is
  void set_attribute(TextAttribute attribute);
  void beep();
  void flush();

  // Gives the tty its settings back and stops ignoring SIGINT; the Terminal still reads and
  // writes, but as a plain file. Called by the destructor.
  void restore();
  bool raw() const { return raw_; }

 private:
  Terminal(int input_fd, int output_fd, Options options);
  void feed(unsigned char byte);
  void finish_sequence();
  void drop_pending_sequence();
  void emit(int key) { keys_.push_back(key); }
  // Reads what the input has within timeout_seconds into the decoder; false when the time
  // ran out with nothing read.
  bool fill(double timeout_seconds);

  int input_fd_;
  int output_fd_;
  Options options_;
  bool raw_ = false;
  bool restored_ = false;
  bool input_closed_ = false;
  std::string output_;
  std::deque<int> keys_;
  std::vector<unsigned char> sequence_;  // an escape sequence read so far (from its Esc)
  int utf8_continuations_ = 0;           // bytes of a non-ASCII character still to skip
};

}  // namespace qvr::platform
