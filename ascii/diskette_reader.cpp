/*
 * Turns a diskette into a linear image of its data area plus the sensor table and event count.
 * read_data_diskette drives everything: it probes the sector size, checks the header, takes the
 * counts from cylinder 1 and then copies side by side into the sink. Its reads go through one
 * SectorReader and land in one shared buffer, so whatever is needed from a read must be taken out
 * before the next. DisketteParameters is shared with the caller, and a switch of sector size made
 * here outlasts the call until restore().
 */
#include "ascii/diskette_reader.h"

#include <string_view>

#include "common/analyzer/data_area.h"

namespace qvr::ascii {

namespace {

namespace status = platform::drive_status;

constexpr std::size_t kVersionByte1 = 64;
constexpr std::size_t kVersionByte2 = 65;
constexpr std::size_t kVersionByte3 = 66;
constexpr std::uint8_t kCompatibleVersion = 0xE3;
constexpr std::size_t kTrackCountTextOffset = 144;
constexpr std::string_view kTrackCountText = "NUMBER OF TRACK WRITTEN IS";
constexpr std::size_t kTrackCountOffset = 170;
// One side of a cylinder in either format: 9 x 512 or 18 x 256 bytes.
constexpr std::size_t kTrackBytes = 4608;
constexpr int kEventCountSectors = 5;

// One read of count sectors from the first one on, tried up to ten times; the failure of the
// last try is reported.
class SectorReader {
 public:
  // parameters is held by reference, so a change of the table takes effect with the next read. The
  // diskette and the parameters must outlive the reader.
  SectorReader(platform::Diskette& diskette, int drive, const DisketteParameters& parameters)
      : diskette_(diskette), drive_(drive), parameters_(parameters) {}

  int read(int cylinder, int head, int first_sector, int count, std::vector<std::uint8_t>& out) {
    platform::SectorRequest request;
    request.cylinder = cylinder;
    request.head = head;
    request.first_sector = first_sector;
    request.count = count;
    request.sector_bytes = parameters_.sector_bytes();
    // Replaces the earlier size and contents of out, which ends any view a caller still has on it.
    out.resize(request.byte_count());
    int result = status::kUndefinedError;
    for (int attempt = 0; attempt < kReadTries; ++attempt) {
      result = diskette_.read_sectors(drive_, request, out);
      if (result == status::kOk) break;
    }
    return result;
  }

 private:
  platform::Diskette& diskette_;
  int drive_;
  const DisketteParameters& parameters_;
};

}  // namespace

void DisketteParameters::use_256_byte_sectors() {
  // Saved on the first change only: a second call would otherwise store the 256-byte table as the
  // one to put back.
  if (!changed_) saved_ = table_;
  table_[3] = 1;    // bytes per sector: 128 << 1
  table_[4] = 18;   // last sector number of a track
  table_[5] = 13;   // gap length
  table_[9] = 240;  // head settle time
  table_[10] = 8;   // motor start time
  changed_ = true;
}

bool DisketteParameters::restore() {
  if (!changed_) return false;
  table_ = saved_;
  changed_ = false;
  return true;
}

std::string floppy_status_text(int code) {
  switch (code) {
    case 0x01:
      return "Invalid command. ***";
    case 0x02:
      return "Address mark not found. ***";
    case 0x04:
      return "Sector not found. ***";
    case 0x05:
      return "Reset failed. ***";
    case 0x06:
      return "Disk Removed. ***";
    case 0x07:
      return "Bad parameter table. ***";
    case 0x0A:
      return "Bad sector flag. ***";
    case 0x20:
      return "Controller failed ***";
    case 0x40:
      return "Seek failed or non-valid drive specified. ***";
    case 0x80:
      return "Drive time out. ***";
    case 0xAA:
      return "Drive not ready. ***";
    case 0xBB:
      return "Undefined error. ***";
    case 0xE0:
      return "Status error. ***";
    default:
      return "See Dos Error Table. ***";
  }
}

DisketteRead read_data_diskette(platform::Diskette& diskette, int drive,
                                DisketteParameters& parameters, DisketteProgress& progress,
                                ImageSink& sink) {
  DisketteRead result;
  SectorReader reader(diskette, drive, parameters);
  std::vector<std::uint8_t> buffer;
  // Reports to progress first, then returns a copy of result with the fields filled so far.
  auto failed = [&](int cylinder, int sector, int head, int code) {
    progress.read_failed(cylinder, sector, head, code);
    result.outcome = DisketteOutcome::drive_error;
    return result;
  };

  progress.checking_format();
  // A disk that does not answer with the standard table is read with 256-byte sectors.
  if (reader.read(0, 0, 1, 1, buffer) != status::kOk && !parameters.changed()) {
    // Any failed probe leads here, whatever its status, and the read below decides. A dead drive
    // is therefore asked 20 times, ten per sector size, before the failure is reported. A table
    // changed by an earlier diskette is left as it is.
    parameters.use_256_byte_sectors();
  }
  // Repeated even after a good probe, so that buffer holds the header in both cases.
  if (const int code = reader.read(0, 0, 1, 1, buffer); code != status::kOk)
    return failed(0, 1, 0, code);
  const ByteView header(buffer);
  // Bytes 64 and 66 must both match; byte 65 is not tested. The version is announced for families
  // E2h and E1h alone, so a disk that fails on byte 66 only is refused without it.
  if (header.u8(kVersionByte1) != kCompatibleVersion ||
      header.u8(kVersionByte3) != kCompatibleVersion) {
    const std::uint8_t family = header.u8(kVersionByte1);
    if (family == 0xE2 || family == 0xE1) progress.version_found(family, header.u8(kVersionByte2));
    result.outcome = DisketteOutcome::incompatible;
    return result;
  }
  // The count is the single byte right after the text (144 + 26 = 170) and is used only when the
  // text is there. A count of 0 gives an empty image with outcome read.
  result.cylinders = header.text(kTrackCountTextOffset, kTrackCountText.size()) == kTrackCountText
                         ? header.u8(kTrackCountOffset)
                         : kDefaultDataCylinders;

  if (const int code = reader.read(1, 0, 1, 1, buffer); code != status::kOk)
    return failed(1, 1, 0, code);
  result.sensors = SensorTable::from_data_area(buffer);
  if (const int code = reader.read(1, 0, 1, kEventCountSectors, buffer); code != status::kOk) {
    return failed(1, 1, 0, code);
  }
  // The five sectors start at the data area's first byte (2560 bytes, or 1280 with small sectors),
  // so the offset counts from there.
  result.event_count = ByteView(buffer).be16(analyzer::kEventCountOffset);

  const bool small_sectors = parameters.sector_bytes() == 256;
  const int per_track = small_sectors ? 18 : 9;
  // Small sectors are numbered on across the sides, 19 to 36 on head 1; large ones start again at
  // 1.
  const int head1_first = small_sectors ? 19 : 1;
  progress.format_is(per_track);
  if (!sink.create()) {
    result.outcome = DisketteOutcome::image_not_created;
    return result;
  }
  for (int cylinder = 1; cylinder <= result.cylinders; ++cylinder) {
    // Asked between cylinders, so an escape leaves only whole cylinders in the sink.
    if (progress.escape_typed()) {
      result.outcome = DisketteOutcome::escaped;
      return result;
    }
    progress.reading_track(cylinder, result.cylinders);
    for (int head = 0; head < 2; ++head) {
      const int first = head == 0 ? 1 : head1_first;
      if (const int code = reader.read(cylinder, head, first, per_track, buffer);
          code != status::kOk) {
        // One request covers the whole side, so the sector reported is the first of that side, not
        // necessarily the bad one.
        return failed(cylinder, first, head, code);
      }
      // Full sides in this order keep image offsets equal to data-area offsets: cylinder 3, head 1
      // starts at 2 x 9216 + 4608 = 23040.
      if (buffer.size() != kTrackBytes || !sink.append(buffer)) {
        result.outcome = DisketteOutcome::image_not_written;
        return result;
      }
    }
  }
  result.outcome = DisketteOutcome::read;
  return result;
}

}  // namespace qvr::ascii
