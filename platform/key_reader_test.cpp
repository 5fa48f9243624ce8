#include "platform/key_reader.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/key_codes.h"
#include "platform/queue_input.h"
#include "platform/script_input.h"

namespace qvr::platform {
namespace {

// A key reader on a virtual clock fed from a queue, with an initialised mouse.
struct Rig {
  VirtualClock clock;
  QueueInput input{&clock};
  Mouse mouse;
  EventPump pump{clock, input, mouse};
  KeyReader reader{pump, mouse};
  Rig() { mouse.initialise(); }
};

TEST(KeyReader, LongWaitCostsNoRealTime) {
  Rig rig;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rig.reader.wait_for_key(965), keys::kNone);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_NEAR(rig.clock.seconds(), 965.0, 1e-6);
}

TEST(KeyReader, ZeroWaitLooksOnceAndReturnsAtOnce) {
  Rig rig;
  EXPECT_EQ(rig.reader.wait_for_key(0), keys::kNone);
  EXPECT_DOUBLE_EQ(rig.clock.seconds(), 0.0);
  rig.input.push_key(keys::kF3);
  EXPECT_EQ(rig.reader.wait_for_key(0), keys::kF3);
}

TEST(KeyReader, KeyArrivingDuringAWaitEndsIt) {
  VirtualClock clock;
  Mouse mouse;
  auto script = parse_script("wait 3\nF2\n");
  ASSERT_TRUE(script.ok());
  ScriptInput input(std::move(*script), &clock, nullptr);
  EventPump pump(clock, input, mouse);
  KeyReader reader(pump, mouse);
  EXPECT_EQ(reader.wait_for_key(10), keys::kF2);
  EXPECT_NEAR(clock.seconds(), 3.0, 1e-6);
}

TEST(KeyReader, DelayAcrossMidnightEndsOnTimeAndKeepsKeys) {
  Rig rig;
  rig.clock.set_date_time(DateTime{{1994, 12, 31}, 8'640'000 - 30});  // 23:59:59.70
  rig.input.push_key('x');
  rig.reader.delay(0.5);
  EXPECT_NEAR(rig.clock.seconds(), 0.5, 1e-6);
  EXPECT_EQ(rig.clock.time_of_day_hundredths(), 20);
  EXPECT_EQ(rig.clock.date().year, 1995);
  // The key typed during the delay is still there afterwards.
  EXPECT_EQ(rig.reader.read_key(), 'x');
}

TEST(KeyReader, MergeOrderKeyThenRightThenLeftPress) {
  Rig rig;
  int polls = 0;
  rig.reader.set_driver_poll([&] {
    ++polls;
    return false;
  });
  rig.input.push_mouse(InputKind::LeftPress, 100, 100);
  rig.input.push_mouse(InputKind::RightPress, 200, 100);
  rig.input.push_key('k');
  EXPECT_EQ(rig.reader.read_key(), 'k');
  EXPECT_EQ(rig.reader.read_key(), keys::kEsc);        // the right press
  EXPECT_EQ(rig.reader.read_key(), keys::kLeftClick);  // then the left one
  EXPECT_EQ(rig.reader.read_key(), keys::kNone);       // each press counts once
  EXPECT_GE(polls, 4);
  EXPECT_EQ(rig.mouse.event_x(), 200);
}

TEST(KeyReader, PressesWithoutAnInitialisedMouseAreIgnored) {
  Rig rig;
  rig.mouse.shut_down();
  rig.input.push_mouse(InputKind::LeftPress, 100, 100);
  EXPECT_EQ(rig.reader.read_key(), keys::kNone);
}

TEST(KeyReader, HelpTextClickOpensHelpInsteadOfAKey) {
  Rig rig;
  int help_opened = 0;
  rig.reader.set_help_click([&] { ++help_opened; });
  struct Case {
    int x, y;
    bool help;
  };
  // Row 1 is y 0..13; columns 70..80 are x 552..639.
  const Case cases[] = {{552, 0, true}, {639, 13, true}, {551, 5, false}, {600, 14, false}};
  for (const Case& c : cases) {
    help_opened = 0;
    rig.input.push_mouse(InputKind::LeftPress, c.x, c.y);
    const int code = rig.reader.wait_for_key(2);
    EXPECT_EQ(help_opened, c.help ? 1 : 0) << c.x << "," << c.y;
    // After the help viewer the wait goes on and runs out.
    EXPECT_EQ(code, c.help ? keys::kNone : keys::kLeftClick) << c.x << "," << c.y;
  }
  // The common key reader has no help rule.
  rig.input.push_mouse(InputKind::LeftPress, 600, 5);
  EXPECT_EQ(rig.reader.read_key(), keys::kLeftClick);
}

TEST(KeyReader, EndOfInputReadsAsEscape) {
  Rig rig;
  rig.input.push(InputEvent{InputKind::Quit, 0, 0, 0});
  EXPECT_EQ(rig.reader.wait_for_key(kForever), keys::kEsc);
  EXPECT_TRUE(rig.reader.quit_requested());
  EXPECT_EQ(rig.reader.read_key(), keys::kEsc);
}

TEST(KeyReader, BusyDriverIsPolledDuringALongWait) {
  Rig rig;
  int polls = 0;
  rig.reader.set_driver_poll([&] { return ++polls < 10; });
  EXPECT_EQ(rig.reader.wait_for_key(5), keys::kNone);
  // Nine busy answers, 50 ms apart, then one full block to the end.
  EXPECT_GE(polls, 10);
  EXPECT_LE(polls, 12);
}

TEST(EventPump, TickFiresOnEachNewSecondOfTheTimeOfDay) {
  Rig rig;
  rig.clock.set_date_time(DateTime{{1994, 12, 6}, 100 * 3600 * 10 + 40});  // hh:00:00.40
  std::vector<int> ticks;
  rig.pump.set_tick([&] { ticks.push_back(rig.clock.time_of_day_hundredths() % 100); });
  rig.reader.delay(3.0);
  // At .00 of each second: after 0.6 s, 1.6 s and 2.6 s.
  EXPECT_EQ(ticks, (std::vector<int>{0, 0, 0}));
  // A key ends the wait early; the tick still runs when its second comes.
  rig.input.push_key('a');
  EXPECT_EQ(rig.reader.wait_for_key(0.3), 'a');
  EXPECT_EQ(ticks.size(), 3u);
  EXPECT_EQ(rig.reader.wait_for_key(1.0), keys::kNone);
  EXPECT_EQ(ticks.size(), 4u);
}

TEST(EventPump, PresentsBeforeEveryBlock) {
  Rig rig;
  int presents = 0;
  rig.pump.set_before_wait([&] { ++presents; });
  rig.input.push_key('a');
  EXPECT_EQ(rig.reader.wait_for_key(1), 'a');
  EXPECT_GE(presents, 1);
  const int before = presents;
  EXPECT_EQ(rig.reader.wait_for_key(1), keys::kNone);
  EXPECT_GT(presents, before);
}

}  // namespace
}  // namespace qvr::platform
