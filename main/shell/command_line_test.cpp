#include "main/shell/command_line.h"

#include <gtest/gtest.h>

#include <array>

namespace qvr::shell {
namespace {

TEST(CommandLine, SwitchesAnywhereInAnyCase) {
  struct Case {
    const char* line;
    bool driver;
    bool monochrome;
    std::optional<std::string> field;
  };
  const Case cases[] = {
      {"/PDLOAD", true, false, std::nullopt},
      {"/pdload /b", true, true, std::nullopt},
      {"/B /F:50", false, true, " 500"},          // no PDLOAD: the caller refuses to run
      {"/PDLOAD/F:60/B", true, true, " 600"},     // switches need no blanks between them
      {"/PDLOAD /f:59.95", true, false, " 599"},  // 599.5 is written " 599.5", cut to four
      {"/PDLOAD /F:65.04", true, false, " 650"},
      {"/PDLOAD /F: 55", true, false, " 550"},  // blanks before the number are skipped
      {"/PDLOAD /F:44.9", true, false, std::nullopt},
      {"/PDLOAD /F:65.1", true, false, std::nullopt},
      {"/PDLOAD /F:abc", true, false, std::nullopt},
      {"/PDLOAD /F:", true, false, std::nullopt},
      {"/PDLOAD /F:-60", true, false, std::nullopt},
      {"", false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const CommandLine parsed = parse_command_line(c.line);
    EXPECT_EQ(parsed.driver_present, c.driver) << c.line;
    EXPECT_EQ(parsed.monochrome, c.monochrome) << c.line;
    EXPECT_EQ(parsed.frequency_field, c.field) << c.line;
  }
}

TEST(CommandLine, FrequencyFieldKeepsTheFirstFourCharactersOfTheNumber) {
  // Just above 44.9 Hz the tenths are 449.5; the field keeps " 449" (read back as 450).
  EXPECT_EQ(frequency_field_for("44.95"), " 449");
  EXPECT_EQ(frequency_field_for("50.0"), " 500");
  EXPECT_EQ(frequency_field_for("65.09"), " 650");
  EXPECT_EQ(frequency_field_for("6.5E1"), " 650");
}

TEST(CommandLine, ArgumentsJoinedWithSingleBlanks) {
  const std::array<const char*, 3> args{"/PDLOAD", "/B", "/F:50"};
  EXPECT_EQ(join_arguments(args), "/PDLOAD /B /F:50");
  EXPECT_EQ(join_arguments({}), "");
}

}  // namespace
}  // namespace qvr::shell
