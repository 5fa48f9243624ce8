// Timing, memory and file helpers the benchmarks share.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qvr::bench {

// The best wall-clock time of several runs, in seconds.
template <typename F>
double best_seconds(int runs, F f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The best, the median and the worst time of several runs, in milliseconds.
struct Times {
  double best_ms = 0;
  double median_ms = 0;
  double worst_ms = 0;
};

template <typename F>
Times measure(int runs, F&& f) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms.front(), ms[ms.size() / 2], ms.back()};
}

// One line of a figure with a target: "name: min a, median b, max c unit (target: under t
// unit) met" or "... MISSED". True when the median is under the target.
inline bool report_figure(const char* name, const Times& t, double target, const char* unit) {
  const bool met = t.median_ms < target;
  std::printf("%s: min %.2f, median %.2f, max %.2f %s (target: under %g %s) %s\n", name, t.best_ms,
              t.median_ms, t.worst_ms, unit, target, unit, met ? "met" : "MISSED");
  return met;
}

// The process's peak resident size in KiB since it started.
inline long peak_rss_kilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
inline long status_kilobytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

// Starts the peak resident size ("VmHWM") afresh from the present size (Linux clear_refs 5).
inline bool reset_peak_rss() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.close();
  return !out.fail();
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A transfer file: its header followed by the data area.
template <typename Header, typename Area>
std::vector<std::uint8_t> joined_bytes(const Header& header, const Area& area) {
  std::vector<std::uint8_t> file(header.begin(), header.end());
  file.insert(file.end(), area.begin(), area.end());
  return file;
}

}  // namespace qvr::bench
