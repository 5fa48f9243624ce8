// Screen pictures and background printing: writing a busy screen as PCX in each mode, and
// printing it through the driver's polls on a dot-matrix colour and a raster description.
// The key loop stays responsive when the longest single poll step stays well under 1 ms and a
// burst of 256 steps (one look for a key) under about 10 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "launcher/pcx_writer.h"
#include "launcher/resident_driver.h"
#include "platform/painter.h"

namespace {

namespace fs = std::filesystem;
using namespace qvr;

void draw_busy_screen(platform::DisplayAdapter& screen) {
  screen.set_mode(platform::VideoMode::Graphics);
  platform::Painter painter(screen);
  for (int i = 0; i < 350; i += 2) painter.line({0, i}, {639, 349 - i}, 1 + i % 15);
  for (int r = 1; r <= 25; ++r)
    painter.text(r, 1, std::string(80, static_cast<char>('A' + r)), r % 16);
}

void BM_EncodeScreenPcx(benchmark::State& state) {
  platform::DisplayAdapter screen;
  draw_busy_screen(screen);
  const auto mode = static_cast<launcher::PcxMode>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto file = launcher::encode_screen_pcx(screen, mode);
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeScreenPcx)
    ->Arg(static_cast<int>(launcher::PcxMode::Print))
    ->Arg(static_cast<int>(launcher::PcxMode::WhiteBackground))
    ->Arg(static_cast<int>(launcher::PcxMode::BlackAndWhite))
    ->Unit(benchmark::kMicrosecond);

// Prints the screen with the description given as text: the picture is written, then polled
// until the printer has everything.
void BM_PrintScreenByPolls(benchmark::State& state, const char* description) {
  const fs::path dir =
      fs::temp_directory_path() / ("qvr_print_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  std::ofstream("BENCH.PDF") << description;

  platform::DisplayAdapter screen;
  draw_busy_screen(screen);
  platform::RecordingPrinterPort port;
  launcher::ResidentDriver driver(port);
  driver.set_screen(&screen);
  std::vector<std::uint8_t> name = launcher::zero_terminated("BENCH.PDF");
  launcher::Registers load{0x0700, 0, 0, 0, name};
  driver.call(load);

  double longest_step_us = 0;
  double longest_burst_us = 0;
  long polls = 0;
  std::size_t printed = 0;
  for (auto _ : state) {
    port.clear();
    launcher::Registers print{0x0600, 1, 0, 0, {}};
    driver.call(print);
    polls = 0;
    while (driver.background_printer().state() != launcher::PrintState::Idle) {
      const auto burst_start = std::chrono::steady_clock::now();
      for (int i = 0; i < 256 && driver.background_printer().state() != launcher::PrintState::Idle;
           ++i) {
        const auto start = std::chrono::steady_clock::now();
        launcher::Registers poll{0xFF00, 0, 0, 0, {}};
        driver.call(poll);
        ++polls;
        const std::chrono::duration<double, std::micro> step =
            std::chrono::steady_clock::now() - start;
        longest_step_us = std::max(longest_step_us, step.count());
      }
      const std::chrono::duration<double, std::micro> burst =
          std::chrono::steady_clock::now() - burst_start;
      longest_burst_us = std::max(longest_burst_us, burst.count());
    }
    printed = port.bytes().size();
  }
  state.counters["polls"] = static_cast<double>(polls);
  state.counters["printer_bytes"] = static_cast<double>(printed);
  state.counters["longest_step_us"] = longest_step_us;
  state.counters["longest_burst_us"] = longest_burst_us;
  fs::current_path(previous);
  fs::remove_all(dir);
}
BENCHMARK_CAPTURE(
    BM_PrintScreenByPolls, colour_bands,
    "BANDHEIGHT=8\nCOLORPLANES=3\nCMYKFILTER=ON\nINIT=27,'@'\nBANDCYAN=27,'r',2\n"
    "BANDMAGENTA=27,'r',1\nBANDYELLOW=27,'r',4\nBANDBEGIN=13,27,'K',128,2\nBANDEND=13,10\n")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrintScreenByPolls, raster_lines, "BANDHEIGHT=1\nBANDBEGIN=27,'*b80W'\n")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
