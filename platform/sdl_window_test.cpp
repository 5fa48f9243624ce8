// Opens the real window on a private virtual X server, presents a frame, reads the window
// back and saves it as a PNG to look at. Skipped when no X server can be started.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/display_adapter.h"
#include "platform/key_codes.h"
#include "platform/png_writer.h"
#include "platform/sdl_input.h"
#include "platform/sdl_presenter.h"

// The X and SDL libraries keep some allocations until the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\nleak:libGLX\nleak:libEGL\n"
         "leak:libGL\nleak:libgallium\nleak:swrast\nleak:libLLVM\nleak:libXcursor\nleak:libXi\n";
}

namespace qvr::platform {
namespace {

// A virtual X server of our own, started with -displayfd so that it picks a free display.
class VirtualXServer {
 public:
  VirtualXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x900x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return;
    }
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~VirtualXServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

class SdlWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SDL loads and unloads the X and GL libraries itself; kept loaded, their allocations
    // still name their library, so the leak checker's suppressions above can match them.
    for (const char* library :
         {"libX11.so.6", "libxcb.so.1", "libGL.so.1", "libGLX_mesa.so.0", "libEGL.so.1",
          "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2", "libXss.so.1",
          "libXfixes.so.3", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
      dlopen(library, RTLD_NOW | RTLD_NODELETE);
    }
    server_ = new VirtualXServer();
    if (!server_->display().empty()) {
      setenv("DISPLAY", server_->display().c_str(), 1);
      setenv("SDL_VIDEODRIVER", "x11", 1);
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (server_->display().empty()) GTEST_SKIP() << "no virtual X server could start";
  }
  static VirtualXServer* server_;
};
VirtualXServer* SdlWindow::server_ = nullptr;

TEST_F(SdlWindow, PresentsTheFrameScaledAndReadsInputInScreenPixels) {
  auto opened = SdlPresenter::open(ScaleMode::Integer);
  if (!opened) GTEST_SKIP() << opened.error();
  SdlPresenter& window = **opened;

  DisplayAdapter adapter;
  adapter.set_mode(VideoMode::Graphics);
  adapter.clear_graphics(1);
  for (int y = 100; y < 150; ++y) adapter.write_row(y, 200, 439, 14);
  window.present(adapter, PointerView{true, 320, 125, kPointerCrossHair});
  EXPECT_EQ(window.frames_presented(), 1u);
  window.present(adapter, PointerView{true, 320, 125, kPointerCrossHair});
  EXPECT_EQ(window.frames_presented(), 1u);  // unchanged: not drawn again

  auto shot = window.capture();
  ASSERT_TRUE(shot.ok()) << shot.error();
  ASSERT_GE(shot->width, 640);
  const Status saved =
      write_png(QVR_BINARY_DIR "/sdl_window_test.png", shot->rgb, shot->width, shot->height);
  EXPECT_TRUE(saved.ok()) << saved.error();
  const Viewport area = fit_viewport(shot->width, shot->height, ScaleMode::Integer);
  const int scale = area.width / 640;
  auto at = [&](int screen_x, int screen_y) {
    const int x = area.x + screen_x * scale + scale / 2;
    const int y = area.y + screen_y * scale + scale / 2;
    return shot->rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(shot->width) +
                     static_cast<std::size_t>(x)];
  };
  EXPECT_EQ(at(10, 10), 0x0000AAu);    // blue background
  EXPECT_EQ(at(210, 140), 0xFFFF55u);  // yellow box
  EXPECT_EQ(at(315, 125), 0x0000AAu);  // the pointer's bar inverts the yellow
  EXPECT_EQ(at(300, 125), 0xFFFF55u);

  // A small change afterwards reaches the window without disturbing the rest.
  adapter.write_row(10, 5, 20, 4);
  window.present(adapter, PointerView{true, 320, 125, kPointerCrossHair});
  shot = window.capture();
  ASSERT_TRUE(shot.ok()) << shot.error();
  EXPECT_EQ(at(10, 10), 0xAA0000u);
  EXPECT_EQ(at(10, 11), 0x0000AAu);
  EXPECT_EQ(at(210, 140), 0xFFFF55u);

  // Input: synthetic SDL events come out as the program's events.
  SdlInput input(window);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = window.window_id();
  key.key.keysym.sym = SDLK_F2;
  SDL_PushEvent(&key);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = window.window_id();
  int window_width = 0;
  int window_height = 0;
  SDL_GetWindowSize(SDL_GetWindowFromID(window.window_id()), &window_width, &window_height);
  motion.motion.x = window_width / 2;
  motion.motion.y = window_height / 2;
  SDL_PushEvent(&motion);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);

  bool saw_key = false;
  bool saw_move = false;
  bool saw_quit = false;
  for (int i = 0; i < 50 && !saw_quit; ++i) {
    const auto event = input.wait_event(0.2);
    if (!event) continue;
    if (event->kind == InputKind::Key && event->key == keys::kF2) saw_key = true;
    if (event->kind == InputKind::MouseMove) {
      saw_move = true;
      EXPECT_NEAR(event->x, 320, 1);
      EXPECT_NEAR(event->y, 175, 1);
    }
    if (event->kind == InputKind::Quit) saw_quit = true;
  }
  EXPECT_TRUE(saw_key);
  EXPECT_TRUE(saw_move);
  EXPECT_TRUE(saw_quit);
}

TEST_F(SdlWindow, AWaitOnALineWakesWhenBytesComeAndStillTakesKeys) {
  auto opened = SdlPresenter::open(ScaleMode::Integer);
  if (!opened) GTEST_SKIP() << opened.error();
  SdlInput input(**opened);
  int line[2];
  ASSERT_EQ(pipe(line), 0);
  const LineWatch watch{.descriptor = line[0], .look_for_input = true};
  using Steady = std::chrono::steady_clock;
  const auto seconds_since = [](Steady::time_point t) {
    return std::chrono::duration<double>(Steady::now() - t).count();
  };

  // The new window's own events (shown, exposed) come first.
  for (auto settle = Steady::now(); seconds_since(settle) < 0.3;) (void)input.wait_event(0.05);

  // A quiet line: the wait blocks for its whole time.
  auto start = Steady::now();
  EXPECT_FALSE(input.wait_event_on_line(0.3, watch));
  EXPECT_GE(seconds_since(start), 0.29);

  // A byte written from another thread wakes the window's event wait at once.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(write(line[1], "x", 1), 1);
  });
  start = Steady::now();
  EXPECT_FALSE(input.wait_event_on_line(5.0, watch));
  writer.join();
  EXPECT_LT(seconds_since(start), 1.0);
  char byte = 0;
  ASSERT_EQ(read(line[0], &byte, 1), 1);

  // Window input ends the same wait with its event.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = (*opened)->window_id();
  key.key.keysym.sym = SDLK_F3;
  SDL_PushEvent(&key);
  std::optional<InputEvent> event;
  for (int i = 0; i < 20 && !(event && event->kind == InputKind::Key); ++i) {
    event = input.wait_event_on_line(5.0, watch);
  }
  ASSERT_TRUE(event);
  EXPECT_EQ(event->key, keys::kF3);
  close(line[0]);
  close(line[1]);
}

}  // namespace
}  // namespace qvr::platform
