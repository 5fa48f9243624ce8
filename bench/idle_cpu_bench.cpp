// Processor use of a program idling in its event loop with the once-a-second status-line
// tick, measured with getrusage over 10 s of real time. Target: under 1 % of one core.
//
// Uses the console the environment chooses: the window (run under xvfb-run -a) or, without
// a display, the headless presenter with a script that waits 10 s on the real clock.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/console.h"

namespace {

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main() {
  using namespace qvr::platform;
  constexpr double kIdleSeconds = 10.0;
  auto options = console_options_from([](const char* name) { return std::getenv(name); });
  if (!options) {
    std::fprintf(stderr, "%s\n", options.error().c_str());
    return 2;
  }
  if (options->presenter == PresenterKind::Headless && options->script_path.empty()) {
    const auto script = std::filesystem::temp_directory_path() / "qvr_idle_cpu_bench.txt";
    std::ofstream(script) << "wait " << kIdleSeconds + 1 << "\n";
    options->script_path = script.string();
    options->virtual_clock = false;
  }
  options->audio = false;
  auto console = Console::create(*options);
  if (!console) {
    std::fprintf(stderr, "%s\n", console.error().c_str());
    return 2;
  }
  Console& c = **console;
  int ticks = 0;
  // QVR_BENCH_NO_TICK=1 measures the bare wait, to tell its cost from the tick's redraws.
  const bool tick = std::getenv("QVR_BENCH_NO_TICK") == nullptr;
  if (tick)
    c.set_tick([&] {
      ++ticks;
      const int seconds = c.clock().time_of_day_hundredths() / 100;
      char text[16];
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                    seconds % 60);
      c.display().text().write(25, 71, text, 0x70);
    });
  c.display().text().write(12, 30, "idling in the event loop", 0x07);
  c.present();

  const double cpu_start = cpu_seconds();
  const auto wall_start = std::chrono::steady_clock::now();
  const double clock_start = c.clock().seconds();
  while (!c.quit_requested() && c.clock().seconds() - clock_start < kIdleSeconds) {
    c.wait_for_key(kIdleSeconds - (c.clock().seconds() - clock_start));
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const double cpu = cpu_seconds() - cpu_start;
  const double percent = wall > 0 ? 100.0 * cpu / wall : 0.0;
  std::printf("idle %.2f s wall, %.4f s cpu, %.3f %% of one core, %d ticks (%s)\n", wall, cpu,
              percent, ticks, options->presenter == PresenterKind::Sdl ? "window" : "headless");
  return percent < 1.0 ? 0 : 1;
}
