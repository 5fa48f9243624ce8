// Test helpers for the graphics screens: a headless console on a virtual clock with a queue
// of input, and checks of what a text cell of the graphics screen shows.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace qvr::output::testing
