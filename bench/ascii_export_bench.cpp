// The ASCII export of the largest transfer file the analyzer can send (a data area of 458 700
// bytes holding thousands of events), through the code of `qvrtool ascii`.
//
// Run: cmake --build build --target ascii_export_bench && build/bench/ascii_export_bench
// Prints the best of several runs of the export into a file, a plain copy of the transfer file
// for scale, the size of what was written, and the peak memory the first export added to the
// process.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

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
  return 0;
}
