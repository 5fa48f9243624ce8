// Waiting for a line's descriptor on POSIX: poll().
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/input_event.h"

namespace qvr::platform {

double wait_for_descriptor(int descriptor, double seconds, bool& readable) {
  using Steady = std::chrono::steady_clock;
  readable = false;
  const auto start = Steady::now();
  const double limit = std::isfinite(seconds) ? std::max(0.0, seconds) : 24.0 * 3600;
  const auto elapsed = [&] { return std::chrono::duration<double>(Steady::now() - start).count(); };
  if (descriptor < 0) {
    if (limit > 0) std::this_thread::sleep_for(std::chrono::duration<double>(limit));
    return elapsed();
  }
  for (;;) {
    const double left = limit - elapsed();
    // Rounded up, so that a wait never ends just before its time.
    const int ms = left <= 0 ? 0 : static_cast<int>(std::ceil(left * 1000.0));
    pollfd p{descriptor, POLLIN, 0};
    const int r = ::poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    if (r > 0 && (p.revents & POLLIN) != 0) {
      readable = true;
    } else if (r > 0) {
      // A hang-up (the other side of a pty closed) would answer every poll at once; the
      // time passes instead, so that callers keep their timing.
      if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }
    return elapsed();
  }
}

}  // namespace qvr::platform
