// A diskette image (ImageDisk or flat) in drive A, read by both data disk readers: the one of
// Read 433 Data Disk, which writes TEMP.$$$ into a scratch program directory, and the ASCII
// converter's, which keeps the image in memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "ascii/diskette_reader.h"
#include "main/database/data_disk_reader.h"
#include "main/database/location_paths.h"
#include "platform/disk_image.h"
#include "platform/diskette.h"

namespace {

using namespace qvr;

// One image in drive A; the other drives are empty.
class OneImageDiskette final : public platform::Diskette {
 public:
  explicit OneImageDiskette(const platform::DiskImage* image) : image_(image) {}
  int read_sectors(int drive, const platform::SectorRequest& request,
                   std::span<std::uint8_t> out) override {
    if (drive != 0 || image_ == nullptr) return platform::drive_status::kTimeOut;
    return image_->read(request, out);
  }

 private:
  const platform::DiskImage* image_;
};

class QuietProgress final : public ascii::DisketteProgress {
 public:
  void checking_format() override {}
  void version_found(std::uint8_t, std::uint8_t) override {}
  void format_is(int) override {}
  void reading_track(int, int) override {}
  bool escape_typed() override { return false; }
  void read_failed(int, int, int, int) override {}
};

const std::filesystem::path& scratch_directory() {
  static const std::filesystem::path directory = [] {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qvr-fuzz-disk-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return directory;
}

void read_with_both(const platform::DiskImage* image) {
  OneImageDiskette drives(image);
  ascii::DisketteParameters parameters;
  QuietProgress progress;
  ascii::MemoryImageSink sink;
  (void)ascii::read_data_diskette(drives, 0, parameters, progress, sink);

  const database::LocationPaths paths(scratch_directory());
  database::DiskReadHooks hooks;
  hooks.escape_pressed = [] { return false; };
  hooks.free_space = [](const std::filesystem::path&) -> std::optional<std::uintmax_t> {
    return 1'000'000'000;
  };
  (void)database::read_data_disk(drives, "A", paths, hooks);
  std::error_code ignored;
  std::filesystem::remove(paths.transfer_file(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  if (platform::looks_like_imd(file)) {
    Result<platform::ImdDiskImage> image = platform::ImdDiskImage::parse(file);
    if (image) read_with_both(&*image);
    return 0;
  }
  // A flat image: the bytes as the diskette's cylinders, head 0 first.
  const platform::FlatDiskImage image(std::vector<std::uint8_t>(file.begin(), file.end()));
  read_with_both(&image);
  return 0;
}
