// The terminal on Windows with an input that is no console (a pipe): keys decode as on a
// POSIX terminal, a wait with a time-out ends empty, and the end of the input is reported.
#include <fcntl.h>
#include <io.h>

#include <string>

#include "gtest/gtest.h"
#include "platform/key_codes.h"
#include "platform/terminal.h"

namespace qvr::platform {
namespace {

TEST(WindowsTerminal, PipedKeysTimeOutsAndTheEndOfInput) {
  int input[2];
  int output[2];
  ASSERT_EQ(::_pipe(input, 4096, _O_BINARY), 0);
  ASSERT_EQ(::_pipe(output, 65536, _O_BINARY), 0);
  {
    auto terminal = Terminal::open(input[0], output[1]);
    ASSERT_TRUE(terminal.ok()) << terminal.error();
    EXPECT_FALSE((*terminal)->raw()) << "a pipe is no console";
    EXPECT_EQ((*terminal)->read_key(0.05), std::nullopt);

    const std::string typed = "a\r\x1b[A\x1b[15~\x7f";
    ASSERT_EQ(::_write(input[1], typed.data(), static_cast<unsigned>(typed.size())),
              static_cast<int>(typed.size()));
    for (int expected : {int{'a'}, keys::kEnter, keys::kUp, keys::kF5, keys::kBackspace}) {
      EXPECT_EQ((*terminal)->read_key(5.0), expected);
    }
    ::_close(input[1]);
    EXPECT_EQ((*terminal)->read_key(5.0), Terminal::kInputClosed);

    (*terminal)->move_to(2, 3);
    (*terminal)->flush();
  }
  char shown[16] = {};
  ASSERT_GT(::_read(output[0], shown, sizeof shown - 1), 0);
  EXPECT_EQ(std::string(shown).substr(0, 6), "\x1b[2;3H");
  ::_close(input[0]);
  ::_close(output[0]);
  ::_close(output[1]);
}

}  // namespace
}  // namespace qvr::platform
