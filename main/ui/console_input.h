// The console's event wait as the toolkit's input source: each wait presents the screen,
// then blocks in the console's event pump.
#pragma once

#include <cmath>

#include "platform/console.h"

namespace qvr::ui {

class ConsoleInput final : public platform::InputSource {
 public:
  explicit ConsoleInput(platform::Console& console) : console_(console) {}
  std::optional<platform::InputEvent> wait_event(double timeout_seconds) override {
    return console_.wait_event(timeout_seconds < 0 ? platform::kForever : timeout_seconds);
  }
  std::optional<platform::InputEvent> wait_event_on_line(double timeout_seconds,
                                                         const platform::LineWatch& line) override {
    return console_.wait_event(timeout_seconds < 0 ? platform::kForever : timeout_seconds, line);
  }

 private:
  platform::Console& console_;
};

}  // namespace qvr::ui
