// The console the exports draw screens on: no window, the virtual clock, no keys but the ones
// a caller queues, and a mouse driver present, as on the user's screen.
#pragma once

#include <memory>

#include "platform/console.h"

namespace qvr::exports {

std::unique_ptr<platform::Console> headless_console();

}  // namespace qvr::exports
