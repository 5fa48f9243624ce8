// The Windows side of the terminal.
//
// A console input is switched to raw key events (no line editing, no echo, Ctrl-C as the
// key 3 rather than a signal) and read as key records: characters by their code, the
// extended keys by their PC scan code + 128, as the escape sequences of a POSIX terminal
// give them. The console output takes the same ANSI sequences as a POSIX terminal (virtual
// terminal processing). Input that is no console (a pipe, a file) is read as bytes by a
// reader thread, so that a wait with a time-out still blocks on a condition, not in a loop.
#include <io.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/key_codes.h"
#include "platform/terminal.h"

namespace qvr::platform {

namespace {

struct SavedConsole {
  bool active = false;
  bool input_is_console = false;
  bool output_is_console = false;
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
};
SavedConsole g_saved;

// Bytes of an input that is no console, read ahead by a thread that lives as long as the
// input (a blocking ReadFile cannot be called off portably). One reader per input handle.
struct ByteReader {
  HANDLE input = INVALID_HANDLE_VALUE;
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<unsigned char> bytes;
  bool ended = false;
};
std::shared_ptr<ByteReader> g_reader;

ByteReader& reader_for(HANDLE input) {
  if (g_reader && g_reader->input == input) return *g_reader;
  auto reader = std::make_shared<ByteReader>();
  reader->input = input;
  g_reader = reader;
  std::thread([reader] {
    unsigned char buffer[256];
    for (;;) {
      DWORD got = 0;
      const bool ok = ::ReadFile(reader->input, buffer, sizeof buffer, &got, nullptr) != 0;
      std::lock_guard lock(reader->mutex);
      if (!ok || got == 0) {
        reader->ended = true;
        reader->arrived.notify_all();
        return;
      }
      reader->bytes.insert(reader->bytes.end(), buffer, buffer + got);
      reader->arrived.notify_all();
    }
  }).detach();
  return *reader;
}

// The key code of a console key press that brings no character, or kNone.
int extended_key(WORD virtual_key, DWORD control_keys) {
  switch (virtual_key) {
    case VK_UP:
      return keys::kUp;
    case VK_DOWN:
      return keys::kDown;
    case VK_LEFT:
      return keys::kLeft;
    case VK_RIGHT:
      return keys::kRight;
    case VK_HOME:
      return keys::kHome;
    case VK_END:
      return keys::kEnd;
    case VK_PRIOR:
      return keys::kPageUp;
    case VK_NEXT:
      return keys::kPageDown;
    case VK_INSERT:
      return keys::kInsert;
    case VK_DELETE:
      return keys::kDelete;
    case VK_TAB:
      return (control_keys & SHIFT_PRESSED) != 0 ? keys::kShiftTab : keys::kNone;
    default:
      break;
  }
  if (virtual_key >= VK_F1 && virtual_key <= VK_F10) return keys::kF1 + (virtual_key - VK_F1);
  return keys::kNone;
}

void write_all(HANDLE output, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(size > 65536 ? 65536 : size);
    if (::WriteFile(output, data, chunk, &written, nullptr) == 0 || written == 0) return;
    data += written;
    size -= written;
  }
}

constexpr char kResetSequence[] = "\x1b[0m\x1b[?25h";

void give_back_console() {
  if (!g_saved.active) return;
  if (g_saved.input_is_console) ::SetConsoleMode(g_saved.input, g_saved.input_mode);
  if (g_saved.output_is_console) {
    write_all(g_saved.output, kResetSequence, sizeof kResetSequence - 1);
    ::SetConsoleMode(g_saved.output, g_saved.output_mode);
  }
}

bool g_atexit_registered = false;
extern "C" void restore_at_exit() { give_back_console(); }

// Ctrl-Break (and Ctrl-C from another process) must not end the program half way.
BOOL WINAPI ignore_break(DWORD) { return TRUE; }

}  // namespace

Result<std::unique_ptr<Terminal>> Terminal::open(int input_fd, int output_fd, Options options) {
  if (g_saved.active) return make_error("the terminal is already in use");
  std::unique_ptr<Terminal> terminal(new Terminal(input_fd, output_fd, options));
  g_saved = SavedConsole{};
  g_saved.input = reinterpret_cast<HANDLE>(::_get_osfhandle(input_fd));
  g_saved.output = reinterpret_cast<HANDLE>(::_get_osfhandle(output_fd));
  g_saved.input_is_console = ::GetConsoleMode(g_saved.input, &g_saved.input_mode) != 0;
  g_saved.output_is_console = ::GetConsoleMode(g_saved.output, &g_saved.output_mode) != 0;
  if (g_saved.input_is_console) {
    const DWORD raw =
        g_saved.input_mode &
        ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    if (::SetConsoleMode(g_saved.input, raw) == 0) {
      return make_error("cannot set up the console input");
    }
    terminal->raw_ = true;
  }
  if (g_saved.output_is_console) {
    ::SetConsoleMode(g_saved.output, g_saved.output_mode | ENABLE_PROCESSED_OUTPUT |
                                         ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  if (options.ignore_interrupt) ::SetConsoleCtrlHandler(ignore_break, TRUE);
  g_saved.active = true;
  if (!g_atexit_registered) {
    std::atexit(restore_at_exit);
    g_atexit_registered = true;
  }
  return terminal;
}

void Terminal::restore() {
  if (restored_) return;
  flush();
  give_back_console();
  if (options_.ignore_interrupt) ::SetConsoleCtrlHandler(ignore_break, FALSE);
  g_saved.active = false;
  restored_ = true;
  raw_ = false;
}

void Terminal::flush() {
  if (output_.empty()) return;
  write_all(reinterpret_cast<HANDLE>(::_get_osfhandle(output_fd_)), output_.data(), output_.size());
  output_.clear();
}

bool Terminal::fill(double timeout_seconds) {
  const auto input = reinterpret_cast<HANDLE>(::_get_osfhandle(input_fd_));
  DWORD mode = 0;
  if (::GetConsoleMode(input, &mode) == 0) {
    ByteReader& reader = reader_for(input);
    std::unique_lock lock(reader.mutex);
    auto has_input = [&reader] { return !reader.bytes.empty() || reader.ended; };
    if (timeout_seconds < 0) {
      reader.arrived.wait(lock, has_input);
    } else if (!reader.arrived.wait_for(lock, std::chrono::duration<double>(timeout_seconds),
                                        has_input)) {
      return false;
    }
    if (reader.bytes.empty()) {
      input_closed_ = true;
      return true;
    }
    std::deque<unsigned char> bytes;
    bytes.swap(reader.bytes);
    lock.unlock();
    for (unsigned char byte : bytes) feed(byte);
    return true;
  }

  // Key records: wait for one, then take all that are there. Records that are no key press
  // (releases, mouse, focus) end the wait without a key; the caller waits again.
  const DWORD wait_ms =
      timeout_seconds < 0 ? INFINITE : static_cast<DWORD>(timeout_seconds * 1000.0 + 0.5);
  if (::WaitForSingleObject(input, wait_ms) != WAIT_OBJECT_0) return false;
  INPUT_RECORD records[64];
  DWORD count = 0;
  if (::ReadConsoleInputW(input, records, 64, &count) == 0) {
    input_closed_ = true;
    return true;
  }
  bool any_key = false;
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    if (!key.bKeyDown) continue;
    for (WORD repeat = 0; repeat < (key.wRepeatCount == 0 ? 1 : key.wRepeatCount); ++repeat) {
      const wchar_t c = key.uChar.UnicodeChar;
      const int extended = extended_key(key.wVirtualKeyCode, key.dwControlKeyState);
      if (extended != keys::kNone) {
        emit(extended);
        any_key = true;
      } else if (c == L'\x1b') {
        emit(keys::kEsc);  // a console Esc is a key, never the start of a sequence
        any_key = true;
      } else if (c != 0 && c < 0x80) {
        feed(static_cast<unsigned char>(c));
        any_key = true;
      }
    }
  }
  return any_key || timeout_seconds != 0;
}

}  // namespace qvr::platform
