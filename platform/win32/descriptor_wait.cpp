// Waiting for a line on Windows: the "descriptor" of a Windows port is the event handle
// that its pending comm-event wait signals when bytes arrive (platform/win32/serial_device.cpp).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "platform/input_event.h"

namespace qvr::platform {

double wait_for_descriptor(int descriptor, double seconds, bool& readable) {
  using Steady = std::chrono::steady_clock;
  readable = false;
  const auto start = Steady::now();
  const double limit = std::isfinite(seconds) ? std::max(0.0, seconds) : 24.0 * 3600;
  if (descriptor < 0) {
    if (limit > 0) std::this_thread::sleep_for(std::chrono::duration<double>(limit));
  } else {
    // Rounded up, so that a wait never ends just before its time.
    const auto ms = static_cast<DWORD>(std::ceil(limit * 1000.0));
    const auto event = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(descriptor));
    readable = ::WaitForSingleObject(event, ms) == WAIT_OBJECT_0;
  }
  return std::chrono::duration<double>(Steady::now() - start).count();
}

}  // namespace qvr::platform
