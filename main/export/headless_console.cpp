/*
 * Assembles a console that runs without a window, its mouse already initialised.
 */
#include "main/export/headless_console.h"

#include <utility>

#include "platform/headless_presenter.h"
#include "platform/queue_input.h"
#include "platform/virtual_clock.h"

namespace qvr::exports {

std::unique_ptr<platform::Console> headless_console() {
  auto clock = std::make_unique<platform::VirtualClock>();
  // Must precede the move of clock below, which leaves clock.get() null.
  auto input = std::make_unique<platform::QueueInput>(clock.get());
  auto console = std::make_unique<platform::Console>(
      std::move(clock), std::move(input), std::make_unique<platform::HeadlessPresenter>(), true);
  console->mouse().initialise();
  return console;
}

}  // namespace qvr::exports
