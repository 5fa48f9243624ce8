// Test helpers for the graphics screens: a headless console on a virtual clock with a queue
// of input, and checks of what a text cell of the graphics screen shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// Digests as a C++ initializer list ("{0x...ull, ...}"), the text an identity test prints so
// that the pictures of a new or changed scenario can be pasted into its table.
inline std::string digest_list(const std::vector<std::uint64_t>& digests) {
  std::string text = "{";
  for (const std::uint64_t d : digests) {
    char item[32];
    std::snprintf(item, sizeof item, "0x%llxull, ", static_cast<unsigned long long>(d));
    text += item;
  }
  return text + "}";
}

}  // namespace qvr::output::testing
