// The ASCII export of the largest transfer file the analyzer can send (a data area of 458 700
// bytes holding thousands of events), through the code of `qvrtool ascii`.
//
// Run: cmake --build build --target ascii_export_bench qvrtool && build/bench/ascii_export_bench
// Prints the figure with its target: the processor time of a whole `qvrtool ascii` run
// against that of a plain copy of the file (`cp`), both as processes a user starts (median of
// 15 runs each; the ratio's min and max pair the fastest and the slowest runs); then the
// export inside this process against an in-process copy, the size of what was written, and
// the peak memory the first export added to the process.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ascii/batch_export.h"
#include "bench/bench_support.h"
#include "common/analyzer/encodings.h"
#include "common/analyzer/test_image.h"
#include "common/analyzer/transfer_file.h"

namespace {

namespace fs = std::filesystem;
using namespace qvr;

constexpr std::size_t kLargestDataArea = 458700;

// One record of the mix: a waveform of channels A to C with a few impulse runs, an RMS
// change on every channel, a frequency change, a sensor change or a power event.
std::vector<std::uint8_t> record(std::uint16_t number, int kind, std::size_t fill_to = 0) {
  analyzer::test::HeaderFields h;
  h.number = number;
  h.day_number = 3000 + number / 100;
  h.time_hundredths = static_cast<std::uint32_t>(number) * 1000;
  ByteWriter w;
  switch (kind) {
    case 0: {
      h.flags = 0x0C;
      h.channel_mask = 0x07;
      h.channel_bytes[0] = 0x84;
      h.channel_bytes[1] = 0x84;
      h.channel_bytes[2] = 0x81;
      h.channel_bytes[3] = 0x06;
      h.words[0] = h.words[1] = h.words[2] = 0xC0E6;
      analyzer::test::write_header(w, h);
      const std::size_t words = fill_to ? (fill_to - 92 - 36) / 2 : 3 * 64 * 3;
      for (std::size_t i = 0; i < words; ++i) {
        const int channel = static_cast<int>(i % 3);
        const bool fast = i % 64 >= 48 && i % 64 < 54;
        w.be16(analyzer::encode_sample({fast, channel, static_cast<int>(i % 2000) - 1000}));
      }
      w.be16(analyzer::kSampleEndWord);
      for (int c = 0; c < 3; ++c) {
        for (int v : {0xC0F0, 0xC0DC, 2, 40, 0xFFD8, 90}) w.be16(static_cast<std::uint16_t>(v));
      }
      if (fill_to) w.zeros(fill_to - w.size());
      break;
    }
    case 1: {
      h.flags = 0x10;
      h.channel_mask = 0x0F;
      for (auto& b : h.channel_bytes) b = 0x84;
      h.transition_word = 0x5321;
      analyzer::test::write_header(w, h);
      for (int c = 0; c < 4; ++c) {
        w.be16(0xC0F0);
        w.be16(0);
        w.be16(0xC0E6);
        w.be32(3000);
        w.be32(100);
        w.be16(0xC084);
        w.be16(0xC06C);
        w.be16(0x8014);
      }
      w.zeros(16);
      break;
    }
    case 2:
      h.flags = 0x01;
      h.words[0] = 2400;
      h.words[1] = 2410;
      analyzer::test::write_header(w, h);
      break;
    case 3:
      h.flags = 0x02;
      h.words[0] = 0x0004;
      h.words[1] = 100;
      h.words[2] = 200;
      analyzer::test::write_header(w, h);
      break;
    default:
      h.words[0] = 1;
      analyzer::test::write_header(w, h);
      break;
  }
  return w.take();
}

std::vector<std::uint8_t> largest_transfer_file(std::size_t* events) {
  std::vector<std::vector<std::uint8_t>> records;
  std::size_t size = 1280;
  std::uint16_t number = 1;
  const int pattern[] = {1, 1, 2, 3, 1, 0, 1, 2, 4, 3};
  for (int i = 0;; ++i) {
    auto r = record(number, pattern[i % 10]);
    if (size + r.size() + 4000 > kLargestDataArea) break;
    size += r.size();
    records.push_back(std::move(r));
    ++number;
  }
  records.push_back(record(number, 0, kLargestDataArea - size));  // fills the area exactly
  *events = records.size();
  const auto header = analyzer::build_transfer_header({"E300", "E300", "01/02/96", "03:04:05"});
  const auto area = analyzer::test::build_area(records, number);
  return bench::joined_bytes(header, area);
}

extern "C" char** environ;

// Processor time (user + system) of one run of a program, in milliseconds; negative when it
// could not be started or failed.
double process_cpu_ms(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The sorted processor times of several runs.
std::vector<double> process_cpu_runs(const std::vector<std::string>& command, int runs) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const double t = process_cpu_ms(command);
    if (t < 0) return {};
    ms.push_back(t);
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

}  // namespace

int main() {
  std::size_t events = 0;
  const fs::path root =
      fs::temp_directory_path() / ("qvr_ascii_bench_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path source = root / "TEMP.$$$";
  const fs::path output = root / "out.asc";
  bench::write_bytes(source, largest_transfer_file(&events));

  const bool peak_reset = bench::reset_peak_rss();
  const long rss_before = bench::status_kilobytes("VmRSS");
  const ascii::ExportResult check = ascii::export_ascii(source, output);
  const long rss_after = bench::status_kilobytes("VmHWM");
  if (check.code != 0) {
    std::fprintf(stderr, "export failed (%d): %s\n", check.code, check.message.c_str());
    return 1;
  }

  const int runs = 10;
  const double exported =
      bench::best_seconds(runs, [&] { (void)ascii::export_ascii(source, output); });
  const double copied = bench::best_seconds(runs, [&] {
    fs::copy_file(source, root / "COPY.$$$", fs::copy_options::overwrite_existing);
  });
  std::printf("transfer file: %ju bytes, %zu event records\n",
              static_cast<std::uintmax_t>(fs::file_size(source)), events);

  // The figure: whole processes, as a user runs them.
  bool met = false;
  const fs::path qvrtool =
      fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "qvrtool";
  constexpr int kProcessRuns = 15;
  const std::vector<double> tool = process_cpu_runs(
      {qvrtool.string(), "ascii", source.string(), (root / "tool.asc").string()}, kProcessRuns);
  const std::vector<double> copy =
      process_cpu_runs({"cp", source.string(), (root / "COPY2.$$$").string()}, kProcessRuns);
  if (tool.empty() || copy.empty()) {
    std::printf("whole processes: could not run %s or cp (build qvrtool first)\n", qvrtool.c_str());
  } else {
    const std::size_t mid = tool.size() / 2;
    std::printf("qvrtool ascii process: min %.2f, median %.2f, max %.2f ms of processor time\n",
                tool.front(), tool[mid], tool.back());
    std::printf("cp process:            min %.2f, median %.2f, max %.2f ms of processor time\n",
                copy.front(), copy[mid], copy.back());
    const double ratio = tool[mid] / copy[mid];
    met = ratio < 20;
    std::printf(
        "ASCII export of a full memory vs a plain copy: min %.1f x, median %.1f x, max %.1f x "
        "(target: under 20 x) %s\n",
        tool.front() / copy.front(), ratio, tool.back() / copy.back(), met ? "met" : "MISSED");
  }
  std::printf("ASCII file:    %ju bytes, %d blocks\n",
              static_cast<std::uintmax_t>(fs::file_size(output)), check.blocks);
  std::printf("export to the ASCII file: %8.3f ms\n", exported * 1e3);
  std::printf("copy of the transfer file:%8.3f ms\n", copied * 1e3);
  if (peak_reset) {
    std::printf("peak memory added by the first export: %ld KiB (resident before %ld KiB)\n",
                rss_after - rss_before, rss_before);
  } else {
    std::printf("peak memory: not measured (/proc/self/clear_refs cannot be written)\n");
  }
  fs::remove_all(root);
  return met ? 0 : 1;
}
