/*
 * Drives a Terminal over a pseudo-terminal pair and checks both ends of it: the termios settings
 * of the device side and the bytes that arrive on the controlling side. Input cases type escape
 * sequences and collect what read_key() makes of them; the output case reads back what flush()
 * sent. The last test forks, because a signal or an exit handler can only be observed from outside
 * the process it ends. Tests create the Pty before the Terminal, so the Terminal is destroyed
 * first, while the pair it restores still exists.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/pseudo_terminal.h"

namespace qvr::platform {
namespace {

// A pseudo-terminal pair in the system's cooked settings: the test types on the controlling
// side, the Terminal owns the device side.
struct Pty {
  // Must stay ahead of slave, whose initializer calls pair.device(). Cooked settings at the start
  // give the restoration checks something to return to.
  PseudoTerminal pair = PseudoTerminal::open({.raw = false}).value();
  int slave = pair.device();
  // A failed ASSERT_TRUE leaves only this function; the calling test runs on with the failure
  // recorded.
  void type(const std::string& bytes) { ASSERT_TRUE(pair.write(bytes)); }
  // What the program wrote, read until `until` appears or 5 s pass without it.
  std::string read_until(const std::string& until) { return pair.read_until(until, 5.0); }
  termios settings() const {
    termios t{};
    EXPECT_EQ(::tcgetattr(slave, &t), 0);
    return t;
  }
};

// One cleared flag is enough to make this false, so a false result does not prove full raw mode;
// the raw checks test the flags themselves.
bool cooked(const termios& t) {
  return (t.c_lflag & ECHO) && (t.c_lflag & ICANON) && (t.c_lflag & ISIG);
}

TEST(Terminal, RawWhileOpenAndCookedAgainAfterwards) {
  Pty pty;
  ASSERT_TRUE(cooked(pty.settings()));
  {
    // The inner block ends the Terminal's life before the settings are checked again. Nothing
    // calls restore() here, so destruction alone has to bring the cooked mode back.
    auto terminal = Terminal::open(pty.slave, pty.slave);
    ASSERT_TRUE(terminal.ok()) << terminal.error();
    EXPECT_TRUE((*terminal)->raw());
    const termios raw = pty.settings();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_NE(raw.c_oflag & OPOST, 0u);  // "\n" still starts a line at column 1
    // The second open() has to fail before it reads the settings; otherwise it would save the raw
    // ones as those to restore.
    EXPECT_FALSE(Terminal::open(pty.slave, pty.slave).ok());  // one at a time
  }
  EXPECT_TRUE(cooked(pty.settings()));
  // read_until() stops at the cursor sequence; the search then requires the attribute reset
  // directly in front of it.
  EXPECT_NE(pty.read_until("\x1b[?25h").find("\x1b[0m\x1b[?25h"), std::string::npos);
}

TEST(Terminal, BytesBecomeKeyCodes) {
  // Shared expectation of the three full terminal layouts below: different byte sequences, the
  // same twenty codes in the same order.
  const std::vector<int> kEveryKey = {keys::kUp,     keys::kDown,     keys::kRight,  keys::kLeft,
                                      keys::kHome,   keys::kEnd,      keys::kInsert, keys::kDelete,
                                      keys::kPageUp, keys::kPageDown, keys::kF1,     keys::kF2,
                                      keys::kF3,     keys::kF4,       keys::kF5,     keys::kF6,
                                      keys::kF7,     keys::kF8,       keys::kF9,     keys::kF10};
  struct Case {
    const char* name;
    // A std::string with an explicit length can hold the NUL of one case below, where a C string
    // would end: 5 + 7 + 1 + 2 + 3 + 1 = 19 bytes. That literal is also split before its "b",
    // which would otherwise be read as another digit of \xac.
    std::string bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"characters, CR and LF as Enter, DEL and BS as Backspace",
       "aZ 5\r\n\x7f\b",
       {'a', 'Z', ' ', '5', 13, 13, 8, 8}},
      {"a lone Esc", "\x1b", {keys::kEsc}},
      {"Esc followed by a key is two keys",
       "\x1by\x1b\x1b",
       {keys::kEsc, 'y', keys::kEsc, keys::kEsc}},
      {"cursor keys in both modes",
       "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOD",
       {keys::kUp, keys::kDown, keys::kRight, keys::kLeft, keys::kUp, keys::kLeft}},
      {"editing keys",
       "\x1b[H\x1b[1~\x1b[F\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {keys::kHome, keys::kHome, keys::kEnd, keys::kEnd, keys::kInsert, keys::kDelete,
        keys::kPageUp, keys::kPageDown}},
      {"function keys",
       "\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[Z",
       {keys::kF1, keys::kF4, keys::kF5, keys::kF10, keys::kShiftTab}},
      {"modifiers do not change the key",
       "\x1b[1;5A\x1b[3;2~\x1b[1;2P\x1bO2Q\x1b[7$\x1b[11^\x1b[3@\x1b[a",
       {keys::kUp, keys::kDelete, keys::kF1, keys::kF2, keys::kHome, keys::kF1, keys::kDelete,
        keys::kUp}},
      // Each terminal's keys in the order Up Down Right Left Home End Ins Del PgUp PgDn F1-F10.
      {"the linux console",
       "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[1~\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~"
       "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       kEveryKey},
      {"xterm, application cursor keys",
       "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF\x1b[2~\x1b[3~\x1b[5~\x1b[6~"
       "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       kEveryKey},
      {"rxvt",
       "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[7~\x1b[8~\x1b[2~\x1b[3~\x1b[5~\x1b[6~"
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       kEveryKey},
      {"a linux F-key sequence that is not one ends there", "\x1b[[Zq", {'q'}},
      {"unknown sequences, NUL and non-ASCII characters are dropped",
       std::string("\x1b[99~\x1b[?1;2c\x00\xc3\xa9\xe2\x82\xac"
                   "b",
                   19),
       {'b'}},
      {"Ctrl-C and Ctrl-\\ are bytes, not signals", "\x03\x1c", {3, 28}},
  };
  // A new pair and Terminal per case keep undecoded bytes of one case out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    auto terminal = Terminal::open(pty.slave, pty.slave, {.escape_seconds = 0.02});
    ASSERT_TRUE(terminal.ok());
    pty.type(c.bytes);
    std::vector<int> got;
    // Stops at the expected count, or after 2 s without a key, so a lost key shows up as a short
    // list instead of a hang.
    while (got.size() < c.keys.size()) {
      auto key = (*terminal)->read_key(2.0);
      if (!key) break;
      got.push_back(*key);
    }
    EXPECT_EQ(got, c.keys);
    // The loop above never asks for more keys than expected; this catches a surplus one, such as a
    // stray character from a sequence that should have been dropped.
    EXPECT_EQ((*terminal)->waiting_key(), std::nullopt);
  }
}

TEST(Terminal, TimeOutsAndTheEndOfInput) {
  Pty pty;
  auto terminal = Terminal::open(pty.slave, pty.slave);
  ASSERT_TRUE(terminal.ok());
  EXPECT_EQ((*terminal)->waiting_key(), std::nullopt);
  EXPECT_EQ((*terminal)->read_key(0.01), std::nullopt);
  pty.type("k");
  EXPECT_EQ((*terminal)->read_key(), 'k');
  // With the controlling side gone, the device side reads end of input or an error, and fill()
  // treats both as closed.
  pty.pair.close_controller();
  EXPECT_EQ((*terminal)->read_key(), Terminal::kInputClosed);
  // The closed state has to last: a second call reports it again instead of waiting for its
  // timeout.
  EXPECT_EQ((*terminal)->read_key(1.0), Terminal::kInputClosed);
}

TEST(Terminal, OutputSequences) {
  Pty pty;
  auto terminal = Terminal::open(pty.slave, pty.slave);
  ASSERT_TRUE(terminal.ok());
  Terminal& t = **terminal;
  t.clear_screen();
  t.move_to(15, 1);
  t.set_attribute(TextAttribute::reverse);
  t.write("Press");
  t.set_attribute(TextAttribute::normal);
  t.clear_line();
  t.beep();
  // The final bar marks the end for read_until(); it occurs nowhere earlier in the output.
  t.write("\nend|");
  t.flush();
  // The newline arrives as "\r\n" because raw mode leaves output processing on. Comparing the
  // whole string also shows that open() sends nothing of its own.
  EXPECT_EQ(pty.read_until("end|"), "\x1b[2J\x1b[H\x1b[15;1H\x1b[7mPress\x1b[0m\x1b[2K\a\r\nend|");
}

// A child process owns the terminal; the test checks what it leaves behind.
enum class ChildEnd { terminated, exited_without_cleanup };

// Runs in the forked child and never returns: the loop is left only by a signal, _exit() or
// std::exit(). The separate codes 3 and 4 let the parent's status check tell a failed open from
// closed input, and _exit() skips the exit handlers.
void run_child(Pty& pty, ChildEnd end) {
  auto terminal = Terminal::open(pty.slave, pty.slave);
  if (!terminal.ok()) ::_exit(3);
  (*terminal)->write("ready|");
  while (true) {
    const int key = (*terminal)->read_key();
    if (key == Terminal::kInputClosed) ::_exit(4);
    (*terminal)->write("key " + std::to_string(key) + "|");
    (*terminal)->flush();
    if (key == 'x' && end == ChildEnd::exited_without_cleanup) {
      (void)terminal->release();  // no destructor: only the exit handler can restore
      // Unlike _exit(), std::exit() runs the atexit handlers, which is the path under test.
      std::exit(0);
    }
  }
}

TEST(Terminal, InterruptIgnoredAndTheTtyRestoredOnSignalAndExit) {
  for (ChildEnd end : {ChildEnd::terminated, ChildEnd::exited_without_cleanup}) {
    Pty pty;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) run_child(pty, end);
    // Waiting for this text ensures that open() has finished in the child. A SIGINT sent earlier
    // could arrive before it is ignored and end the child.
    ASSERT_NE(pty.read_until("ready|").find("ready|"), std::string::npos);
    EXPECT_FALSE(cooked(pty.settings()));
    // Two forms of the interrupt: a real signal, which must be ignored, and the typed byte 3,
    // which must arrive as a key. The reply "key 3|" proves that the child survived the first and
    // read the second.
    ASSERT_EQ(::kill(child, SIGINT), 0);
    pty.type("\x03");
    EXPECT_NE(pty.read_until("key 3|").find("key 3|"), std::string::npos)
        << "the interrupt ended the program";
    int status = 0;
    if (end == ChildEnd::terminated) {
      ASSERT_EQ(::kill(child, SIGTERM), 0);
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      // The handler restores the tty, resets the action to the default and raises the signal
      // again, so the parent must see death by SIGTERM and not a normal exit.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    } else {
      pty.type("x");
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Checked after waitpid(), so the child's restoration is complete. The settings belong to the
    // device, so the parent sees what the child left.
    EXPECT_TRUE(cooked(pty.settings()));
  }
}

}  // namespace
}  // namespace qvr::platform
