#include "platform/terminal.h"

#include <chrono>

#include "platform/key_codes.h"

namespace qvr::platform {

namespace {
// The key sequences of the usual terminals, in one table (tested in terminal_test.cpp):
//
//   key          linux         xterm              rxvt        screen, tmux
//   arrows       ESC [ A..D    ESC [ A, ESC O A   ESC [ A     ESC O A, ESC [ A
//   Home, End    ESC [ 1~ 4~   ESC [ H F, ESC O H F  ESC [ 7~ 8~  ESC [ 1~ 4~
//   Ins Del PgUp PgDn            ESC [ 2~ 3~ 5~ 6~ everywhere
//   F1-F4        ESC [ [ A..D  ESC O P..S         ESC [ 11~..14~  ESC O P..S
//   F5           ESC [ [ E     ESC [ 15~ everywhere else
//   F6-F10       ESC [ 17~ 18~ 19~ 20~ 21~ everywhere
//
// Shift, Ctrl and Alt do not change the key: xterm adds "; modifier" (ESC [ 1 ; 2 P is
// Shift-F1, ESC O 2 P in older forms), rxvt ends the sequence with $, ^ or @ instead of ~
// and sends Shift + arrow as ESC [ a..d. The forms do not overlap, so one decoder takes them
// all whatever TERM says; a terminal database would describe only the terminal TERM names,
// which is often not the one typing (ssh, screen, tmux).

// The extended key of a CSI sequence "ESC [ params final", or kNone.
int csi_key(const std::vector<unsigned char>& sequence) {
  // A private marker (ESC [ ? ...) starts a terminal's answer, such as its device
  // attributes, never a key.
  if (sequence.size() > 3 && sequence[2] >= '<' && sequence[2] <= '?') return keys::kNone;
  const unsigned char final = sequence.back();
  // rxvt's Shift + arrow, ESC [ a..d, has no parameters.
  const bool bare = sequence.size() == 3;
  switch (final) {
    case 'A':
      return keys::kUp;
    case 'B':
      return keys::kDown;
    case 'C':
      return keys::kRight;
    case 'D':
      return keys::kLeft;
    case 'a':
      return bare ? keys::kUp : keys::kNone;
    case 'b':
      return bare ? keys::kDown : keys::kNone;
    case 'c':
      return bare ? keys::kRight : keys::kNone;
    case 'd':
      return bare ? keys::kLeft : keys::kNone;
    case 'H':
      return keys::kHome;
    case 'F':
      return keys::kEnd;
    case 'Z':
      return keys::kShiftTab;
    case 'P':
      return keys::kF1;
    case 'Q':
      return keys::kF2;
    case 'R':
      return keys::kF3;
    case 'S':
      return keys::kF4;
    case '~':
    case '$':
    case '^':
    case '@':
      break;
    default:
      return keys::kNone;
  }
  // "ESC [ n ~" and "ESC [ n ; modifiers ~": the key is the first number.
  int number = 0;
  for (std::size_t i = 2; i + 1 < sequence.size() && sequence[i] >= '0' && sequence[i] <= '9';
       ++i) {
    number = number * 10 + (sequence[i] - '0');
    if (number > 99) return keys::kNone;
  }
  switch (number) {
    case 1:
    case 7:
      return keys::kHome;
    case 2:
      return keys::kInsert;
    case 3:
      return keys::kDelete;
    case 4:
    case 8:
      return keys::kEnd;
    case 5:
      return keys::kPageUp;
    case 6:
      return keys::kPageDown;
    case 11:
      return keys::kF1;
    case 12:
      return keys::kF2;
    case 13:
      return keys::kF3;
    case 14:
      return keys::kF4;
    case 15:
      return keys::kF5;
    case 17:
      return keys::kF6;
    case 18:
      return keys::kF7;
    case 19:
      return keys::kF8;
    case 20:
      return keys::kF9;
    case 21:
      return keys::kF10;
    default:
      return keys::kNone;
  }
}

// The key of the linux console's "ESC [ [ letter" (F1-F5), or kNone.
int linux_function_key(unsigned char letter) {
  switch (letter) {
    case 'A':
      return keys::kF1;
    case 'B':
      return keys::kF2;
    case 'C':
      return keys::kF3;
    case 'D':
      return keys::kF4;
    case 'E':
      return keys::kF5;
    default:
      return keys::kNone;
  }
}

// The extended key of an SS3 sequence "ESC O final" (application cursor keys, F1-F4).
int ss3_key(unsigned char final) {
  switch (final) {
    case 'M':
      return keys::kEnter;  // Enter of the numeric keypad in application mode
    case 'A':
      return keys::kUp;
    case 'B':
      return keys::kDown;
    case 'C':
      return keys::kRight;
    case 'D':
      return keys::kLeft;
    case 'H':
      return keys::kHome;
    case 'F':
      return keys::kEnd;
    case 'P':
      return keys::kF1;
    case 'Q':
      return keys::kF2;
    case 'R':
      return keys::kF3;
    case 'S':
      return keys::kF4;
    default:
      return keys::kNone;
  }
}

// Longest escape sequence taken; anything longer is noise and is dropped.
constexpr std::size_t kLongestSequence = 16;

}  // namespace

Terminal::Terminal(int input_fd, int output_fd, Options options)
    : input_fd_(input_fd), output_fd_(output_fd), options_(options) {}

Terminal::~Terminal() { restore(); }

void Terminal::write(std::string_view text) { output_.append(text); }

void Terminal::clear_screen() { output_ += "\x1b[2J\x1b[H"; }

void Terminal::move_to(int row, int column) {
  output_ += "\x1b[" + std::to_string(row < 1 ? 1 : row) + ";" +
             std::to_string(column < 1 ? 1 : column) + "H";
}

void Terminal::clear_line() { output_ += "\x1b[2K"; }

void Terminal::set_attribute(TextAttribute attribute) {
  switch (attribute) {
    case TextAttribute::normal:
      output_ += "\x1b[0m";
      break;
    case TextAttribute::bold:
      output_ += "\x1b[1m";
      break;
    case TextAttribute::underline:
      output_ += "\x1b[4m";
      break;
    case TextAttribute::reverse:
      output_ += "\x1b[7m";
      break;
  }
}

void Terminal::beep() { output_ += '\a'; }

void Terminal::drop_pending_sequence() { sequence_.clear(); }

// An escape sequence cut short by the time-out: its bytes were typed keys (Esc, then '[' or
// 'O' when those followed); a longer fragment is dropped.
void Terminal::finish_sequence() {
  if (sequence_.empty()) return;
  if (sequence_.size() <= 2) {
    for (unsigned char byte : sequence_) emit(byte);
  }
  sequence_.clear();
}

void Terminal::feed(unsigned char byte) {
  if (utf8_continuations_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      --utf8_continuations_;
      return;
    }
    utf8_continuations_ = 0;  // a broken character: take the byte on its own
  }
  if (!sequence_.empty()) {
    if (sequence_.size() == 1) {
      if (byte == '[' || byte == 'O') {
        sequence_.push_back(byte);
        return;
      }
      // Esc followed by an ordinary key: both are keys.
      sequence_.clear();
      emit(keys::kEsc);
      feed(byte);
      return;
    }
    sequence_.push_back(byte);
    if (sequence_[1] == 'O') {
      if ((byte >= '0' && byte <= '9') || byte == ';') {
        // A modifier before the final letter ("ESC O 2 P").
        if (sequence_.size() > kLongestSequence) drop_pending_sequence();
        return;
      }
      const int key = ss3_key(byte);
      if (key != keys::kNone) emit(key);
      sequence_.clear();
      return;
    }
    if (sequence_.size() == 3 && byte == '[') return;  // the linux console's "ESC [ [ A"
    if (sequence_.size() == 4 && sequence_[2] == '[') {
      const int key = linux_function_key(byte);
      if (key != keys::kNone) emit(key);
      sequence_.clear();
      return;
    }
    if (byte == '$' && sequence_.size() > 3) {
      // rxvt's shifted keys end with $ ("ESC [ 7 $"), which is no final byte otherwise.
      const int key = csi_key(sequence_);
      if (key != keys::kNone) emit(key);
      sequence_.clear();
      return;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
      const int key = csi_key(sequence_);
      if (key != keys::kNone) emit(key);
      sequence_.clear();
    } else if (byte < 0x20 || byte > 0x3F || sequence_.size() > kLongestSequence) {
      drop_pending_sequence();  // not a sequence we know the shape of
    }
    return;
  }
  if (byte == 0x1B) {
    sequence_.push_back(byte);
  } else if (byte == '\r' || byte == '\n') {
    emit(keys::kEnter);
  } else if (byte == 0x7F || byte == 0x08) {
    emit(keys::kBackspace);
  } else if (byte == 0) {
    // A break condition reads as NUL: ignored like Ctrl-Break.
  } else if (byte < 0x80) {
    emit(byte);
  } else if ((byte & 0xE0) == 0xC0) {
    utf8_continuations_ = 1;
  } else if ((byte & 0xF0) == 0xE0) {
    utf8_continuations_ = 2;
  } else if ((byte & 0xF8) == 0xF0) {
    utf8_continuations_ = 3;
  }
  // Other bytes of 80h and above are no characters of this console: dropped.
}

std::optional<int> Terminal::read_key(double timeout_seconds) {
  flush();
  using clock = std::chrono::steady_clock;
  const bool forever = timeout_seconds < 0;
  const auto deadline =
      clock::now() + std::chrono::duration_cast<clock::duration>(
                         std::chrono::duration<double>(forever ? 0.0 : timeout_seconds));
  while (true) {
    if (!keys_.empty()) {
      const int key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (input_closed_) {
      finish_sequence();
      if (!keys_.empty()) continue;
      return kInputClosed;
    }
    if (!sequence_.empty()) {
      // The rest of an escape sequence comes at once or not at all.
      if (!fill(options_.escape_seconds)) finish_sequence();
      continue;
    }
    double left = -1.0;
    if (!forever) {
      left = std::chrono::duration<double>(deadline - clock::now()).count();
      if (left < 0) left = 0;
    }
    if (!fill(left)) return std::nullopt;  // the time ran out with nothing typed
  }
}

}  // namespace qvr::platform
