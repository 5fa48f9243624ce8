// Test helpers for the graphics screens: a headless console on a virtual clock with a queue
// of input, and checks of what a text cell of the graphics screen shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "main/output/graphics_screen.h"
#include "platform/headless_presenter.h"
#include "platform/queue_input.h"
#include "platform/virtual_clock.h"

namespace qvr::output::testing {

struct TestConsole {
  platform::VirtualClock* clock = nullptr;
  platform::QueueInput* input = nullptr;
  std::unique_ptr<platform::Console> console;

  explicit TestConsole(bool mouse = true) {
    auto c = std::make_unique<platform::VirtualClock>();
    auto in = std::make_unique<platform::QueueInput>(c.get());
    clock = c.get();
    input = in.get();
    console = std::make_unique<platform::Console>(
        std::move(c), std::move(in), std::make_unique<platform::HeadlessPresenter>(), mouse);
    console->mouse().initialise();
  }
  platform::DisplayAdapter& display() { return console->display(); }
};

// True when the cells from (row, column) show `text` in `foreground` on `background`, pixel
// for pixel as the painter draws it.
inline bool cells_show(const platform::DisplayAdapter& screen, int row, int column,
                       std::string_view text, int foreground, int background = 0) {
  platform::DisplayAdapter expected;
  expected.set_mode(platform::VideoMode::Graphics);
  platform::Painter painter(expected);
  painter.text(row, column, text, foreground, background);
  const int top = (row - 1) * platform::kCellHeight;
  const int left = (column - 1) * platform::kCellWidth;
  const int right = left + static_cast<int>(text.size()) * platform::kCellWidth;
  for (int y = top; y < top + platform::kCellHeight; ++y) {
    for (int x = left; x < right; ++x) {
      if (screen.pixel(x, y) != expected.pixel(x, y)) return false;
    }
  }
  return true;
}

// The screen as a PNG below the build tree, for a person to look at.
inline void save_shot(const platform::DisplayAdapter& screen, const std::string& name) {
  const std::string path = std::string(QVR_BINARY_DIR) + "/" + name;
  EXPECT_TRUE(platform::HeadlessPresenter::save_png(screen, path).ok()) << path;
}

// FNV-1a of the four planes of the graphics screen: pictures compared with the ones an
// earlier version of the drawing made, pixel for pixel.
inline std::uint64_t planes_digest(const platform::DisplayAdapter& screen) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const std::uint8_t b : screen.planes()) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace qvr::output::testing
