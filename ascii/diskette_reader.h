// Reading an analyzer data diskette the way ASCII43X does: a probe that finds the sector
// size, the disk header's version and cylinder count, the sensor table and event count of
// the data area, then the data cylinders copied one after the other into an image.
//
// Diskette layout: cylinder 0 holds the disk header, cylinders 1 to N the data area, 9216
// bytes per cylinder, head 0 before head 1; either 9 sectors of 512 bytes on each head
// (numbered 1-9) or 18 sectors of 256 bytes (1-18 on head 0, 19-36 on head 1).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ascii/ascii_writer.h"
#include "platform/diskette.h"

namespace qvr::ascii {

// The drive's diskette parameter table (11 bytes as the PC BIOS keeps it). The sector size
// code (byte 3) is what the reads use; the other bytes are kept as the drive would hold them.
// A diskette that does not read with the standard table gets one for 256-byte sectors; the
// standard one is put back at the end of every conversion.
class DisketteParameters {
 public:
  static constexpr std::array<std::uint8_t, 11> kStandard = {0xAF, 0x02, 0x25, 0x02, 0x12, 0x1B,
                                                             0xFF, 0x6C, 0xF6, 0x0F, 0x08};
  // Bytes per sector code 1 (256 bytes), last sector 18, gap length 13, head settle time 240
  // ms, motor start time 8 (eighths of a second).
  void use_256_byte_sectors();
  // Puts the saved table back; true when it had been changed.
  bool restore();
  bool changed() const { return changed_; }
  int sector_bytes() const { return 128 << table_[3]; }
  const std::array<std::uint8_t, 11>& table() const { return table_; }

 private:
  std::array<std::uint8_t, 11> table_ = kStandard;
  std::array<std::uint8_t, 11> saved_ = kStandard;
  bool changed_ = false;
};

// The text after "*** FLOPPY DRIVE ERROR: " for a drive status byte.
std::string floppy_status_text(int status);

// What the reader shows and asks while it works (the conversion screen).
class DisketteProgress {
 public:
  virtual ~DisketteProgress() = default;
  virtual void checking_format() = 0;
  // A header of another version family (byte 64 is E1h or E2h).
  virtual void version_found(std::uint8_t byte64, std::uint8_t byte65) = 0;
  virtual void format_is(int sectors_per_track) = 0;
  virtual void reading_track(int cylinder, int cylinders) = 0;
  // True when Esc was typed (asked before each cylinder).
  virtual bool escape_typed() = 0;
  // A read failed all its tries.
  virtual void read_failed(int cylinder, int sector, int head, int status) = 0;
};

// Where the data cylinders go.
class ImageSink {
 public:
  virtual ~ImageSink() = default;
  // Called once, before the first cylinder; false when the image cannot be created.
  virtual bool create() = 0;
  virtual bool append(std::span<const std::uint8_t> bytes) = 0;
};

class MemoryImageSink final : public ImageSink {
 public:
  bool create() override {
    bytes.clear();
    return true;
  }
  bool append(std::span<const std::uint8_t> data) override {
    bytes.insert(bytes.end(), data.begin(), data.end());
    return true;
  }
  std::vector<std::uint8_t> bytes;
};

enum class DisketteOutcome {
  read,
  escaped,
  drive_error,
  incompatible,
  image_not_created,
  image_not_written
};

struct DisketteRead {
  DisketteOutcome outcome = DisketteOutcome::drive_error;
  SensorTable sensors;
  unsigned event_count = 0;
  int cylinders = 0;  // N, the data cylinders on the disk
};

inline constexpr int kReadTries = 10;
inline constexpr int kDefaultDataCylinders = 58;

// Reads the diskette in drive (0 = A, 1 = B) into sink. The parameter table is changed when
// the disk needs 256-byte sectors and stays so: the caller restores it at its end.
DisketteRead read_data_diskette(platform::Diskette& diskette, int drive,
                                DisketteParameters& parameters, DisketteProgress& progress,
                                ImageSink& sink);

}  // namespace qvr::ascii
