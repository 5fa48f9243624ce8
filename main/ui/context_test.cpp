#include "main/ui/context.h"

#include <gtest/gtest.h>

#include "main/ui/menu_bar.h"
#include "main/ui/ui_test_support.h"

namespace qvr::ui {
namespace {

using testing::ScriptedInput;

TEST(ContextWait, TicksOnEachWholeSecondWithoutBusyWaiting) {
  platform::TextBuffer screen;
  platform::VirtualClock clock;  // starts at 12:00:00.00
  clock.advance(0.25);
  ScriptedInput input(&clock);
  Context ui(screen, input, &clock);
  std::vector<double> ticks;
  ui.on_tick = [&] { ticks.push_back(clock.seconds()); };

  input.idle(10.0);
  input.key('a');
  std::optional<platform::InputEvent> e = ui.wait_event();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, 'a');
  // The first tick at the turn of the wall clock's second (0.75 s on), then every second.
  ASSERT_EQ(ticks.size(), 10u);
  EXPECT_DOUBLE_EQ(ticks[0], 1.0);
  EXPECT_DOUBLE_EQ(ticks[9], 10.0);
  EXPECT_LE(input.waits(), 12);  // one blocking wait per second, not a spin

  // A time-out without input returns nothing after the time, still ticking.
  input.idle(100.0);
  EXPECT_FALSE(ui.wait_event(2.5));
  EXPECT_EQ(ticks.size(), 12u);
  EXPECT_NEAR(clock.seconds(), 12.75, 1e-9);
}

TEST(ContextWait, QuitIsRememberedSoEveryLaterWaitEnds) {
  platform::TextBuffer screen;
  ScriptedInput input;
  Context ui(screen, input);
  input.quit();
  input.key('x');
  EXPECT_EQ(ui.wait_event()->kind, platform::InputKind::Quit);
  EXPECT_TRUE(ui.quit_requested());
  EXPECT_EQ(ui.wait_event()->kind, platform::InputKind::Quit);
  EXPECT_FALSE(input.done());  // the 'x' was never read
}

TEST(ContextWait, MenuBarRunReturnsWhenItsTimeOutPasses) {
  platform::TextBuffer screen;
  platform::VirtualClock clock;
  ScriptedInput input(&clock);
  Context ui(screen, input, &clock);
  int ticks = 0;
  ui.on_tick = [&] { ++ticks; };
  MenuBar bar(ui, {{"Events", 1, {{"Transfer Events From Memory", 25}}}});
  input.idle(5.0);
  double start = clock.seconds();
  EXPECT_FALSE(bar.run(1.0));
  EXPECT_NEAR(clock.seconds() - start, 1.0, 1e-9);
  EXPECT_FALSE(ui.quit_requested());
  EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace qvr::ui
