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
#include "testkit/cells.h"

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

}  // namespace qvr::output::testing
