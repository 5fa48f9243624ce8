/*
 * Checks the text conversions directly, then runs the whole dialog against a text buffer and
 * scripted keys. The dialog runs to its end inside one call, so the keys are queued beforehand and
 * the results are read from the return value, the stored values, the beep count and a screen copy
 * taken on F1.
 */
#include "main/output/default_frequency_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "main/ui/ui_test_support.h"

namespace qvr::output {
namespace {

namespace keys = platform::keys;
using ui::testing::ScriptedInput;

TEST(DefaultFrequency, FieldTextToTenths) {
  struct Case {
    const char* typed;
    std::optional<int> tenths;
  };
  // 44.9 gives 449, one below the lowest accepted value, and 59.95 gives 599.5, which rounds to
  // 600.
  const Case cases[] = {
      {"50", 500},           {"65.04", 650},         {"65.1", std::nullopt},
      {"45", 450},           {"44.9", std::nullopt}, {"59.95", 600},
      {" 60.0", 600},        {"", std::nullopt},     {"abc", std::nullopt},
      {"-50", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_frequency_tenths(c.typed), c.tenths) << c.typed;
}

TEST(DefaultFrequency, HertzTextHasNoTrailingZeros) {
  EXPECT_EQ(frequency_hertz_text(600), "60");
  EXPECT_EQ(frequency_hertz_text(599), "59.9");
  EXPECT_EQ(frequency_hertz_text(650), "65");
}

// screen and input stand before ui because members are built in declaration order and ui is given
// both.
struct DialogFixture : ::testing::Test {
  platform::TextBuffer screen;
  ScriptedInput input;
  ui::Context ui{screen, input};
  int beeps = 0;
  std::vector<int> stored;
  Status store_result = Status::success();
  FrequencyStore store = [this](int tenths) {
    stored.push_back(tenths);
    return store_result;
  };
  std::optional<platform::TextBuffer> seen;
  DialogFixture() {
    ui.on_beep = [this] { ++beeps; };
    ui.on_help = [this] { seen = screen; };
  }
};

TEST_F(DialogFixture, ShowsTheCurrentValueAndStoresTheAcceptedOne) {
  input.key(keys::kF1);  // look at the window
  input.text("50");      // replaces the preselected "60"
  input.key(keys::kEnter);
  const platform::TextBuffer before = screen;
  EXPECT_EQ(run_default_frequency_dialog(ui, 600, store), 500);
  EXPECT_EQ(stored, std::vector<int>{500});
  EXPECT_EQ(screen.dump(), before.dump()) << "the window puts back what it covered";
  ASSERT_TRUE(seen);
  EXPECT_NE(seen->row_text(11).find("Enter default frequency (45 to 65)"), std::string::npos);
  EXPECT_EQ(seen->row_text(11).substr(55, 2), "60");  // field at window column 38
  EXPECT_NE(seen->row_text(14).substr(20, 10).find("Change"), std::string::npos);
  EXPECT_NE(seen->row_text(14).substr(49, 10).find("Cancel"), std::string::npos);
}

// The field holds a valid 60.0 when Cancel is pressed, so the empty list shows that leaving this
// way stores nothing.
TEST_F(DialogFixture, OutOfRangeBeepsAndStaysThenCancelKeepsTheDefault) {
  input.text("65.1");
  input.key(keys::kEnter);  // refused: beep, the dialog stays
  input.text("60.0");
  input.key(keys::kTab);  // Change
  input.key(keys::kTab);  // Cancel
  input.key(keys::kEnter);
  EXPECT_EQ(run_default_frequency_dialog(ui, 550, store), std::nullopt);
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(stored.empty());

  input.text("60");
  input.key(keys::kEsc);
  EXPECT_EQ(run_default_frequency_dialog(ui, 550, store), std::nullopt);
  EXPECT_TRUE(stored.empty());
}

TEST_F(DialogFixture, AFailedWriteIsReportedAndTheValueStillCounts) {
  store_result = make_error("Cannot write 433QVR.HLP.");
  input.text("65.04");
  input.key(keys::kEnter);
  // Enter has closed the dialog by now, so this F1 copies the screen with the alert on it.
  input.key(keys::kF1);  // inside the alert
  input.key(keys::kSpace);
  EXPECT_EQ(run_default_frequency_dialog(ui, 600, store), 650);
  EXPECT_EQ(stored, std::vector<int>{650});
  ASSERT_TRUE(seen);
  EXPECT_NE(seen->dump().find("Cannot write 433QVR.HLP."), std::string::npos);
}

}  // namespace
}  // namespace qvr::output
