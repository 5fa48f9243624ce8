/*
 * Checks how options are chosen from an environment, then runs whole consoles without a window,
 * and last draws mouse pointers straight into a frame. Virtual time makes the console tests exact:
 * a script or a queue supplies the input, and the clock, ticks, saved files and frame counts are
 * compared with the values that follow from it. The small echo program in the scripted test shows
 * the usual control flow, waiting for a key, drawing, and looping until quit is requested.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/frame_render.h"
#include "platform/headless_presenter.h"
#include "platform/key_codes.h"
#include "platform/pointer_overlay.h"
#include "platform/queue_input.h"

namespace qvr::platform {
namespace {

// Stands in for getenv with a map: a missing name gives null, as an unset variable does. The
// pointers lead into the caller's map, which outlives the call.
Result<ConsoleOptions> options_of(const std::map<std::string, std::string>& environment) {
  return console_options_from([&](const char* name) -> const char* {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  });
}

TEST(ConsoleOptions, ChosenFromTheEnvironment) {
  auto defaults = options_of({});
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(defaults->presenter, PresenterKind::Headless);  // no display
  EXPECT_FALSE(defaults->virtual_clock);
  EXPECT_EQ(options_of({{"DISPLAY", ":0"}})->presenter, PresenterKind::Sdl);
  EXPECT_EQ(options_of({{"DISPLAY", ":0"}, {"QVR_SCRIPT", "a.txt"}})->presenter,
            PresenterKind::Headless);

  auto scripted = options_of({{"QVR_PRESENTER", "headless"},
                              {"QVR_SCRIPT", "run.txt"},
                              {"QVR_CLOCK", "virtual:1994-12-06 23:59:58"},
                              {"QVR_SCALE", "linear"},
                              {"QVR_MOUSE", "off"}});
  ASSERT_TRUE(scripted.ok()) << scripted.error();
  EXPECT_EQ(scripted->script_path, "run.txt");
  EXPECT_TRUE(scripted->virtual_clock);
  ASSERT_TRUE(scripted->clock_start.has_value());
  // A day has 8,640,000 hundredths of a second, and 23:59:58 is 200 of them before midnight.
  EXPECT_EQ(scripted->clock_start->time_of_day_hundredths, 8'640'000 - 200);
  EXPECT_EQ(scripted->scale, ScaleMode::Linear);
  EXPECT_FALSE(scripted->mouse);

  struct Bad {
    std::map<std::string, std::string> environment;
    const char* message_part;
  };
  // The two sdl entries pair values that are valid alone but not together; the others hold one bad
  // value each.
  const Bad bad[] = {
      {{{"QVR_PRESENTER", "x11"}}, "QVR_PRESENTER must be sdl or headless"},
      {{{"QVR_PRESENTER", "sdl"}, {"QVR_SCRIPT", "a"}}, "QVR_SCRIPT needs"},
      {{{"QVR_PRESENTER", "sdl"}, {"QVR_CLOCK", "virtual"}}, "QVR_CLOCK=virtual needs"},
      {{{"QVR_CLOCK", "virtual:yesterday"}}, "QVR_CLOCK: date and time"},
      {{{"QVR_CLOCK", "fast"}}, "QVR_CLOCK must be"},
      {{{"QVR_SCALE", "2"}}, "QVR_SCALE must be"},
      {{{"QVR_AUDIO", "loud"}}, "QVR_AUDIO must be on or off"},
  };
  for (const Bad& b : bad) {
    auto result = options_of(b.environment);
    ASSERT_FALSE(result.ok()) << b.message_part;
    EXPECT_NE(result.error().find(b.message_part), std::string::npos) << result.error();
  }
}

TEST(Console, ScriptedRunSavesPictureAndTextAndEndsWithQuit) {
  const auto dir = std::filesystem::path(QVR_BINARY_DIR) / "console_test_run";
  // Clears what an earlier run left, so the files found below must come from this one.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto script = dir / "run.txt";
  // The last shot goes to a directory that is never created, so its save has to fail.
  std::ofstream(script) << "# a short session\n"
                           "type \"Hi\"\n"
                           "wait 2\n"
                           "shot "
                        << (dir / "screen.png").string()
                        << "\n"
                           "dump "
                        << (dir / "screen.txt").string()
                        << "\n"
                           "shot "
                        << (dir / "missing" / "x.png").string() << "\n";
  ConsoleOptions options;
  options.script_path = script.string();
  options.virtual_clock = true;
  options.clock_start = DateTime{{1994, 12, 6}, 8'640'000 - 100};  // 23:59:59
  auto made = Console::create(options);
  ASSERT_TRUE(made.ok()) << made.error();
  Console& console = **made;

  // A tiny program: echo typed keys at row 1, show the time on every tick.
  int ticks = 0;
  console.set_tick([&] {
    ++ticks;
    const int seconds = console.clock().time_of_day_hundredths() / 100;
    console.display().text().write(25, 71, std::to_string(seconds), 0x1E);
  });
  int column = 1;
  while (!console.quit_requested()) {
    // There is no time limit here, so the wait itself has to return when the script ends;
    // otherwise the loop would never see the quit request.
    const int key = console.wait_for_key(kForever);
    // Only codes 1 to 127 other than Esc are echoed; anything else the wait returns is not text to
    // show.
    if (key > 0 && key < 128 && key != keys::kEsc) {
      console.display().text().write(1, column++, std::string(1, static_cast<char>(key)), 0x07);
    }
  }
  // Two virtual seconds passed, across midnight, with a tick for each.
  EXPECT_NEAR(console.clock().seconds(), 2.0, 1e-6);
  // One second reaches midnight and the other 00:00:01, so the date goes from the 6th to the 7th.
  EXPECT_EQ(console.clock().date().day, 7);
  EXPECT_EQ(ticks, 2);

  std::ifstream text(dir / "screen.txt");
  std::stringstream dumped;
  dumped << text.rdbuf();
  const std::string lines = dumped.str();
  EXPECT_EQ(lines.substr(0, 2), "Hi");
  EXPECT_NE(lines.find("1 "), std::string::npos);  // 00:00:01 as seconds of the day
  ASSERT_TRUE(std::filesystem::exists(dir / "screen.png"));
  std::ifstream png(dir / "screen.png", std::ios::binary);
  char signature[8] = {};
  png.read(signature, 8);
  // A PNG file starts with an 8-byte signature that has the letters PNG right after its first
  // byte.
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  // A shot that cannot be written is reported and the run goes on.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing" / "x.png"));
}

// The script is loaded while the console is being made, so a bad path shows up as an error from
// create and not later in the run.
TEST(Console, MissingOrBadScriptIsAnError) {
  ConsoleOptions options;
  options.script_path = "/nonexistent/script.txt";
  auto made = Console::create(options);
  ASSERT_FALSE(made.ok());
  EXPECT_NE(made.error().find("cannot read the input script"), std::string::npos);
}

TEST(HeadlessPresenter, PresentsOnlyWhenScreenOrPointerChanged) {
  auto clock = std::make_unique<VirtualClock>();
  auto input = std::make_unique<QueueInput>(clock.get());
  // This reference and the one to the presenter stay valid after the moves below, which hand over
  // ownership but leave the objects in place. The console owns both, so they may be used only
  // while it lives.
  QueueInput& queue = *input;
  auto presenter = std::make_unique<HeadlessPresenter>();
  HeadlessPresenter& shown = *presenter;
  Console console(std::move(clock), std::move(input), std::move(presenter));

  console.delay(1);
  // The baseline for the counts below. It is at least 1 because the first wait has already shown
  // the screen.
  const std::uint64_t first = shown.frames_presented();
  EXPECT_GE(first, 1u);
  console.delay(5);
  console.wait_for_key(3);
  EXPECT_EQ(shown.frames_presented(), first);  // nothing changed, nothing redrawn

  console.display().text().write(3, 3, "x", 0x70);
  console.delay(1);
  EXPECT_EQ(shown.frames_presented(), first + 1);

  // The key wait shows the new pointer before it blocks; the queued move is not a key, so the wait
  // goes on and shows the pointer again. With the frame for the written "x" that makes first + 3.
  console.mouse().initialise();
  queue.push_mouse(InputKind::MouseMove, 100, 100);
  console.wait_for_key(1);
  // Once for the pointer appearing, once for its move.
  EXPECT_EQ(shown.frames_presented(), first + 3);
  // Text mode: the cell under the pointer (row 8, column 13) is inverted, the rest is not.
  const auto frame = shown.frame();
  const std::uint32_t under = frame[static_cast<std::size_t>(7 * 14 + 5) * 640 + 12 * 8 + 1];
  const std::uint32_t beside = frame[static_cast<std::size_t>(7 * 14 + 5) * 640 + 11 * 8 + 1];
  // A colour XORed with its full inverse has all 24 bits set.
  EXPECT_EQ(under ^ beside, 0xFFFFFFu);
}

TEST(PointerOverlay, GraphicsPointerPutsTheHotSpotOnThePosition) {
  // One plain colour makes inverted pixels easy to recognise: 0x0000AA with all 24 bits flipped is
  // 0xFFFF55.
  std::vector<std::uint32_t> frame(kFramePixels, 0x0000AA);
  draw_pointer(frame, VideoMode::Graphics, PointerView{true, 100, 50, kPointerCrossHair});
  // Captures the frame by reference, so it reads the pixels as they are after the drawing. A row
  // is 640 pixels long.
  auto at = [&](int x, int y) { return frame[static_cast<std::size_t>(y) * 640 + x]; };
  // The cross-hair's bars run through the hot spot, inverting the picture under them.
  EXPECT_EQ(at(100, 50), 0xFFFF55u);
  EXPECT_EQ(at(95, 50), 0xFFFF55u);
  EXPECT_EQ(at(100, 45), 0xFFFF55u);
  EXPECT_EQ(at(102, 48), 0x0000AAu);  // between bar and ring: untouched
  // 20 pixels to the right of the hot spot lies outside the pointer's shape.
  EXPECT_EQ(at(120, 50), 0x0000AAu);

  // At the corner the parts beyond the edge are cut off without harm.
  draw_pointer(frame, VideoMode::Graphics, PointerView{true, 639, 349, kPointerArrow});
  draw_pointer(frame, VideoMode::Graphics, PointerView{true, 0, 0, kPointerSquare});
  // A new frame, since the first one has been drawn on. The pointer view's first field is false
  // here, meaning hidden, so no pixel may change.
  std::vector<std::uint32_t> untouched(kFramePixels, 0x123456);
  draw_pointer(untouched, VideoMode::Graphics, PointerView{false, 10, 10, kPointerArrow});
  EXPECT_EQ(untouched, std::vector<std::uint32_t>(kFramePixels, 0x123456));
}

}  // namespace
}  // namespace qvr::platform
