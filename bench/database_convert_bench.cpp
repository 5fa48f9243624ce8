// Converting the largest transfer file the analyzer can send (a data area of 458 700 bytes
// holding thousands of events) into a location, against copying the same file.
//
// Run: cmake --build build --target database_convert_bench && build/bench/database_convert_bench
// Prints the best of several runs of: the conversion in memory, the conversion with both
// location files written to the disk, and a plain copy of the transfer file; and the peak
// memory the conversion added to the process.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "bench/bench_support.h"
#include "common/analyzer/encodings.h"
#include "common/analyzer/test_image.h"
#include "common/analyzer/transfer_file.h"
#include "main/database/conversion.h"
#include "main/database/file_store.h"

namespace {

namespace fs = std::filesystem;
using namespace qvr;

constexpr std::size_t kLargestDataArea = 458700;

std::vector<std::uint8_t> record(std::uint16_t number, int kind, std::size_t fill_to = 0) {
  analyzer::test::HeaderFields h;
  h.number = number;
  h.day_number = 3000 + number / 100;
  h.time_hundredths = static_cast<std::uint32_t>(number) * 1000;
  ByteWriter w;
  switch (kind) {
    case 0: {  // waveform of channels A, B and C, 3 cycles at 64 points per cycle
      h.flags = 0x0C;
      h.channel_bytes[0] = 0x84;
      h.channel_bytes[1] = 0x84;
      h.channel_bytes[2] = 0x81;
      h.words[0] = h.words[1] = h.words[2] = 0xC0E6;
      analyzer::test::write_header(w, h);
      const std::size_t words = fill_to ? (fill_to - 92 - 36) / 2 : 3 * 64 * 3;
      for (std::size_t i = 0; i < words; ++i) {
        const int channel = static_cast<int>(i % 3);
        w.be16(analyzer::encode_sample({i % 17 == 0, channel, static_cast<int>(i % 2000) - 1000}));
      }
      w.be16(analyzer::kSampleEndWord);
      for (int c = 0; c < 3; ++c) {
        for (int v : {0xC0F0, 0xC0DC, 2, 40, 0xFFD8, 90}) w.be16(static_cast<std::uint16_t>(v));
      }
      if (fill_to) w.zeros(fill_to - w.size());
      break;
    }
    case 1: {  // RMS record, channels A to D
      h.flags = 0x10;
      for (auto& b : h.channel_bytes) b = 0x84;
      h.transition_word = 0x1234;
      analyzer::test::write_header(w, h);
      for (int c = 0; c < 4; ++c) {
        w.be16(0xC0F0);
        w.be16(0);
        w.be16(0xC0E6);
        w.be32(3000);
        w.be32(100);
        w.be16(1);
        w.be16(2);
        w.be16(3);
      }
      w.zeros(16);
      break;
    }
    case 2:  // frequency
      h.flags = 0x01;
      h.words[0] = 2400;
      h.words[1] = 2410;
      analyzer::test::write_header(w, h);
      break;
    default:  // sensor 3
      h.flags = 0x02;
      h.words[0] = 0x0004;
      h.words[1] = 100;
      h.words[2] = 200;
      analyzer::test::write_header(w, h);
      break;
  }
  return w.take();
}

std::vector<std::uint8_t> largest_transfer_file(std::size_t* events) {
  std::vector<std::vector<std::uint8_t>> records;
  std::size_t size = 1280;
  std::uint16_t number = 1;
  const int pattern[] = {1, 1, 2, 3, 1, 0, 1, 2, 1, 3};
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
  return bench::joined_bytes(header, analyzer::test::build_area(records, number));
}

}  // namespace

int main() {
  std::size_t events = 0;
  const auto file = largest_transfer_file(&events);
  const fs::path root =
      fs::temp_directory_path() / ("qvr_convert_bench_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const database::LocationPaths paths(root);
  if (!database::write_file_atomic(paths.transfer_file(), file)) return 1;

  const long rss_before = bench::peak_rss_kilobytes();
  database::ConversionOutcome check =
      database::convert_to_location(paths, "0001", database::system_free_space_probe(), {});
  const long rss_after = bench::peak_rss_kilobytes();
  if (!check.ok()) {
    std::fprintf(stderr, "conversion failed: %s\n", check.message.c_str());
    return 1;
  }

  const int runs = 10;
  const double in_memory =
      bench::best_seconds(runs, [&] { (void)database::convert_transfer_image(file, {}); });
  const double to_disk = bench::best_seconds(runs, [&] {
    (void)database::convert_to_location(paths, "0001", database::system_free_space_probe(), {});
  });
  const double copy = bench::best_seconds(
      runs, [&] { (void)database::copy_file_atomic(paths.transfer_file(), root / "COPY.DTA"); });
  std::printf("transfer file: %zu bytes, %zu event records, %zu index records\n", file.size(),
              events, check.location.index.records.size());
  std::printf("convert in memory:        %8.3f ms\n", in_memory * 1e3);
  std::printf(
      "convert to location files:%8.3f ms (one free-space check, 2 files + 1 directory synced)\n",
      to_disk * 1e3);
  std::printf("copy of the transfer file:%8.3f ms\n", copy * 1e3);
  std::printf("ratio conversion / copy:  %8.2f (aim: under 5)\n", to_disk / copy);
  std::printf("peak memory added by the first conversion: %ld KiB (peak RSS %ld KiB)\n",
              rss_after - rss_before, rss_after);
  fs::remove_all(root);
  return 0;
}
