// The diskette drives A to D: raw sector reads by drive, cylinder, head, first sector number,
// count and sector size, answered from disk images.
//
// Each drive letter maps to an image file (flat or ImageDisk, see disk_image.h) through the
// setting QVR_DRIVE_A ... QVR_DRIVE_D. The image is read when a request reaches it and read
// again when the file changes, so swapping the file behind a drive is changing the diskette.
// Every failure comes back as the PC drive status byte: a drive without a mapping does not
// exist (40h), a mapped file that is missing is a drive without a disk (80h), a file that is
// no readable image is a disk the drive cannot use (AAh).
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/disk_image.h"

namespace qvr::platform {

inline constexpr int kDisketteDrives = 4;  // A to D

class Diskette {
 public:
  virtual ~Diskette() = default;
  // Reads the sectors of request from drive 0 (A) to 3 (D) into out (request.byte_count()
  // bytes). Returns drive_status::kOk or the failure status.
  virtual int read_sectors(int drive, const SectorRequest& request,
                           std::span<std::uint8_t> out) = 0;
};

// The drive number of a letter A-D (either case); nullopt for anything else.
std::optional<int> drive_number_of_letter(char letter);

class ImageDiskette final : public Diskette {
 public:
  // Image paths for drives A to D; an empty path is a drive that does not exist.
  explicit ImageDiskette(std::array<std::filesystem::path, kDisketteDrives> images);
  // Reads QVR_DRIVE_A ... QVR_DRIVE_D through lookup (getenv in programs, a map in tests).
  static ImageDiskette from_settings(const std::function<const char*(const char*)>& lookup);
  static ImageDiskette from_environment();

  int read_sectors(int drive, const SectorRequest& request, std::span<std::uint8_t> out) override;

  const std::filesystem::path& image_path(int drive) const {
    return drives_[static_cast<std::size_t>(drive)].path;
  }
  // Why the last failed read of a drive could not use its image (empty when it could).
  const std::string& image_problem(int drive) const {
    return drives_[static_cast<std::size_t>(drive)].problem;
  }

 private:
  struct Drive {
    std::filesystem::path path;
    std::unique_ptr<DiskImage> image;
    std::filesystem::file_time_type loaded_time{};
    std::uintmax_t loaded_size = 0;
    std::string problem;
  };
  // The status of making drive's image current: kOk, or the failure to report.
  int refresh(Drive& drive);
  std::array<Drive, kDisketteDrives> drives_;
};

}  // namespace qvr::platform
