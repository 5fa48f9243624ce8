// Diskette images: the bytes behind a diskette drive.
//
// Two kinds of file stand in for a diskette:
// - the flat image: the sectors' bytes cylinder by cylinder, head 0 then head 1, 9216 bytes a
//   cylinder. It records no geometry, so it answers reads in both layouts the analyzer writes
//   (9 sectors of 512 bytes numbered 1-9 on each head, or 18 sectors of 256 bytes numbered 1-18
//   on head 0 and 19-36 on head 1).
// - the ImageDisk file (.IMD): an ASCII signature line and comment ended by 1Ah, then one record
//   per track: mode, cylinder, head (bit 7: a cylinder map follows, bit 6: a head map follows),
//   sector count, sector size code (0-6: 128 << code bytes), the sector numbering map,
//   the optional maps, then one data record per sector (00h unavailable; 01h/03h/05h/07h the
//   sector's bytes; 02h/04h/06h/08h one byte filling the sector; 03h-04h deleted data,
//   05h-08h data read with an error). A dump records how the disk was formatted, so a read in
//   the other layout fails as it would on the drive.
//
// Reads answer with the status byte a PC diskette controller reports.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace qvr::platform {

// Status bytes of the PC diskette service.
namespace drive_status {
inline constexpr int kOk = 0x00;
inline constexpr int kInvalidCommand = 0x01;
inline constexpr int kAddressMarkNotFound = 0x02;
inline constexpr int kSectorNotFound = 0x04;
inline constexpr int kResetFailed = 0x05;
inline constexpr int kDiskRemoved = 0x06;
inline constexpr int kBadParameterTable = 0x07;
inline constexpr int kBadSectorFlag = 0x0A;
inline constexpr int kDataError = 0x10;  // CRC error in the data field
inline constexpr int kControllerFailed = 0x20;
inline constexpr int kSeekFailed = 0x40;
inline constexpr int kTimeOut = 0x80;
inline constexpr int kNotReady = 0xAA;
inline constexpr int kUndefinedError = 0xBB;
inline constexpr int kStatusError = 0xE0;
}  // namespace drive_status

// Cylinders a drive can seek to; a request beyond them fails with kSeekFailed.
inline constexpr int kDriveCylinders = 84;

// One multi-sector read on one head: count sectors with the consecutive numbers first_sector,
// first_sector + 1, ..., each sector_bytes long (128, 256, 512 or 1024).
struct SectorRequest {
  int cylinder = 0;
  int head = 0;
  int first_sector = 1;
  int count = 1;
  int sector_bytes = 512;
  std::size_t byte_count() const {
    return static_cast<std::size_t>(count) * static_cast<std::size_t>(sector_bytes);
  }
};

// A request the drive would refuse whatever the disk: head outside 0-1, no sectors, a sector
// size that is no power of two from 128 to 1024, a buffer of the wrong size.
bool request_is_valid(const SectorRequest& request, std::size_t buffer_bytes);

class DiskImage {
 public:
  virtual ~DiskImage() = default;
  // Fills out (exactly request.byte_count() bytes) and returns drive_status::kOk, or returns
  // the failure status; out is unspecified after a failure.
  virtual int read(const SectorRequest& request, std::span<std::uint8_t> out) const = 0;
};

inline constexpr std::size_t kFlatCylinderBytes = 9216;
inline constexpr std::size_t kFlatTrackBytes = 4608;

class FlatDiskImage final : public DiskImage {
 public:
  explicit FlatDiskImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int read(const SectorRequest& request, std::span<std::uint8_t> out) const override;

 private:
  std::vector<std::uint8_t> bytes_;
};

// One sector of an ImageDisk track.
struct ImdSector {
  int cylinder_id = 0;  // the cylinder number in the sector's address field
  int head_id = 0;
  int number = 0;
  int size_bytes = 0;
  int data_type = 0;               // the data record type, 00h-08h
  std::vector<std::uint8_t> data;  // size_bytes bytes (empty when unavailable)
};

struct ImdTrack {
  int cylinder = 0;  // physical position
  int head = 0;
  std::vector<ImdSector> sectors;
};

class ImdDiskImage final : public DiskImage {
 public:
  // Parses an ImageDisk file. Every count, size and map is checked against the file: a track
  // that runs past the end, an unknown mode, size code or data record type, a head above 1 or
  // a duplicate track fails with a message naming the byte offset.
  static Result<ImdDiskImage> parse(std::span<const std::uint8_t> file);
  int read(const SectorRequest& request, std::span<std::uint8_t> out) const override;
  const std::string& comment() const { return comment_; }
  const std::vector<ImdTrack>& tracks() const { return tracks_; }

 private:
  const ImdTrack* find_track(int cylinder, int head) const;
  std::string comment_;
  std::vector<ImdTrack> tracks_;
};

// True when the bytes start with the ImageDisk signature "IMD ".
bool looks_like_imd(std::span<const std::uint8_t> file);

// Whether the file at path can stand for a diskette at all: an ImageDisk file (by its
// signature) or a flat image that holds at least cylinder 0. A shorter file of anything else
// is no disk image, whatever a drive would report reading it.
bool could_be_disk_image(const std::filesystem::path& path);

// Opens an image file of either kind (ImageDisk by its signature, else flat). Fails with a
// message when the file cannot be read or the ImageDisk file is damaged.
Result<std::unique_ptr<DiskImage>> load_disk_image(const std::filesystem::path& path);
Result<std::unique_ptr<DiskImage>> disk_image_from_bytes(std::vector<std::uint8_t> bytes);

}  // namespace qvr::platform
