/*
 * Answers sector reads from image files held in memory, one slot per drive. A read first has its
 * drive number and request checked, then refresh brings that drive's image up to date, and only
 * then is the image read. refresh keeps the image, its file time and size, and the problem text in
 * step, so a held image goes with an empty problem text. The paths are set once, at construction.
 */
#include "platform/diskette.h"

#include <cstdlib>
#include <system_error>

namespace qvr::platform {

std::optional<int> drive_number_of_letter(char letter) {
  if (letter >= 'A' && letter <= 'D') return letter - 'A';
  if (letter >= 'a' && letter <= 'd') return letter - 'a';
  return std::nullopt;
}

ImageDiskette::ImageDiskette(std::array<std::filesystem::path, kDisketteDrives> images) {
  for (std::size_t i = 0; i < drives_.size(); ++i) drives_[i].path = std::move(images[i]);
}

ImageDiskette ImageDiskette::from_settings(const std::function<const char*(const char*)>& lookup) {
  static constexpr const char* kNames[kDisketteDrives] = {"QVR_DRIVE_A", "QVR_DRIVE_B",
                                                          "QVR_DRIVE_C", "QVR_DRIVE_D"};
  std::array<std::filesystem::path, kDisketteDrives> paths;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const char* value = lookup(kNames[i]);
    // A null value leaves the path empty, and refresh then answers every read of that drive with
    // kSeekFailed.
    if (value != nullptr) paths[i] = value;
  }
  return ImageDiskette(std::move(paths));
}

ImageDiskette ImageDiskette::from_environment() {
  return from_settings([](const char* name) { return std::getenv(name); });
}

int ImageDiskette::refresh(Drive& drive) {
  if (drive.path.empty()) {
    drive.problem = "no disk image is set for this drive";
    return drive_status::kSeekFailed;
  }
  std::error_code ec;
  const auto status = std::filesystem::status(drive.path, ec);
  if (ec || !std::filesystem::is_regular_file(status)) {
    drive.image.reset();
    drive.problem = "no disk image at " + drive.path.string();
    return drive_status::kTimeOut;
  }
  const auto time = std::filesystem::last_write_time(drive.path, ec);
  // A failed time query leaves ec set, which skips the size query, so the one check below covers
  // both.
  const auto size = ec ? 0 : std::filesystem::file_size(drive.path, ec);
  if (ec) {
    drive.image.reset();
    drive.problem = "cannot read " + drive.path.string();
    return drive_status::kTimeOut;
  }
  // The same time and size mean the loaded image is reused. Every failure past the empty-path
  // check drops the image, so the next request tries the file again even if it has not changed.
  if (drive.image && time == drive.loaded_time && size == drive.loaded_size)
    return drive_status::kOk;
  auto image = load_disk_image(drive.path);
  if (!image.ok()) {
    drive.image.reset();
    drive.problem = image.error();
    return drive_status::kNotReady;
  }
  drive.image = std::move(*image);
  drive.loaded_time = time;
  drive.loaded_size = size;
  drive.problem.clear();
  return drive_status::kOk;
}

int ImageDiskette::read_sectors(int drive, const SectorRequest& request,
                                std::span<std::uint8_t> out) {
  // The range check must come before the cast and the indexing, as a negative number would become
  // a huge index.
  if (drive < 0 || drive >= kDisketteDrives) return drive_status::kSeekFailed;
  if (!request_is_valid(request, out.size())) return drive_status::kInvalidCommand;
  Drive& d = drives_[static_cast<std::size_t>(drive)];
  const int ready = refresh(d);
  if (ready != drive_status::kOk) return ready;
  return d.image->read(request, out);
}

}  // namespace qvr::platform
