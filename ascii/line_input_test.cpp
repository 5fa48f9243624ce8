#include "ascii/line_input.h"

#include <gtest/gtest.h>

#include "ascii/test_console.h"

namespace qvr::ascii {
namespace {

TEST(AsciiLineInput, EchoBackspaceAndTheLongestLine) {
  test::ScriptedConsole console;
  console.type("\bab\x01");  // Backspace at the start does nothing; control keys are ignored
  console.key(128 + 72);     // and so are extended keys
  console.type("c\b\bd\r");
  EXPECT_EQ(read_line(console), "ad");
  EXPECT_EQ(console.transcript, "abc\b \b\b \bd");

  console.type("12345\r");
  EXPECT_EQ(read_line(console, 3), "123");
  EXPECT_EQ(console.beeps, 2);
  EXPECT_EQ(read_line(console), std::nullopt);  // the input has ended
}

TEST(AsciiLineInput, LeadingNumbers) {
  struct Case {
    const char* text;
    std::optional<long long> number;
  };
  const Case cases[] = {{"5", 5},
                        {"  12abc", 12},
                        {"+7", 7},
                        {"-3", -3},
                        {"", std::nullopt},
                        {"abc", std::nullopt},
                        {"- 3", std::nullopt},
                        {"99999999999999", 1'000'000'000}};
  for (const Case& c : cases) EXPECT_EQ(leading_number(c.text), c.number) << c.text;
}

}  // namespace
}  // namespace qvr::ascii
