/*
 * Copies the data area of a data disk into a transfer file and reports each failure as a code with
 * alert texts, leaving the drawing to the caller. read_data_disk finds the sector layout on
 * cylinder 0, checks the header there and then copies cylinders 1 up to the count that header
 * gives. Cylinder 1 also carries the end address and event count, which are needed to prepare the
 * file before its first write. A single cylinder buffer serves all reads, so its content must be
 * parsed or written before the next read replaces it.
 */
#include "main/database/data_disk_reader.h"

#include <memory>
#include <new>
#include <system_error>

#include "common/byte_order.h"
#include "common/day_number.h"
#include "common/time_text.h"
#include "main/database/conversion.h"
#include "main/database/transfer_preparation.h"

namespace qvr::database {

namespace {

// Disk header fields (offsets into the image of cylinder 0).
constexpr std::size_t kVersionOffset = 64;
constexpr std::size_t kEventsByteOffset = 71;
constexpr std::size_t kSaveTimeOffset = 128;
constexpr std::size_t kSaveDayOffset = 132;
constexpr std::size_t kDataCylindersOffset = 170;
// Data area fields (offsets into the image of cylinder 1).
constexpr std::size_t kEndAddressOffset = 1132;
constexpr std::size_t kEventCountOffset = 1136;

Alert alert_at(std::string text, int top, int bottom, int left, int right) {
  return Alert{std::move(text), top, bottom, left, right};
}

// A failed write of the work file: the file's name and the system's reason on two lines of
// the alert (a full path would not fit its window).
Alert work_file_alert(const std::string& error) {
  // The text after the last ": " is taken as the reason: "a: b: Disk full" gives "Disk full". An
  // error without that separator is shown whole.
  const std::size_t reason = error.rfind(": ");
  const std::string why = reason == std::string::npos ? error : error.substr(reason + 2);
  return alert_at("Cannot write TEMP.$$$:|" + why, 10, 13, 20, 64);
}

// The outcome passes through by value, so the format, header and sizes found before the failure
// stay in it for the caller.
DiskReadOutcome failed(DiskReadOutcome outcome, DiskReadFailure failure,
                       std::vector<Alert> alerts) {
  outcome.failure = failure;
  outcome.alerts = std::move(alerts);
  outcome.transfer_file_written = false;
  return outcome;
}

}  // namespace

// Fills the image with head 0 in the first half and head 1 in the second. Any other image size is
// refused, as the halves are cut at fixed offsets. Each head has its own kHeadReadTries attempts;
// when they run out, the status of the last one is returned and the image may be partly filled, so
// it must not be used.
int read_cylinder_image(platform::Diskette& diskette, int drive, int cylinder,
                        const DiskFormat& format, std::span<std::uint8_t> image) {
  if (image.size() != kCylinderImageBytes) return platform::drive_status::kInvalidCommand;
  for (int head = 0; head < 2; ++head) {
    platform::SectorRequest request;
    request.cylinder = cylinder;
    request.head = head;
    // Head 0 starts at sector 1, while the number head 1 starts with depends on the layout.
    request.first_sector = head == 0 ? 1 : format.head1_first_sector;
    request.count = format.sectors_per_track;
    request.sector_bytes = format.sector_bytes;
    const std::span<std::uint8_t> half =
        image.subspan(head == 0 ? 0 : kHeadImageBytes, kHeadImageBytes);
    int status = platform::drive_status::kOk;
    for (int attempt = 0; attempt < kHeadReadTries; ++attempt) {
      status = diskette.read_sectors(drive, request, half);
      if (status == platform::drive_status::kOk) break;
    }
    if (status != platform::drive_status::kOk) return status;
  }
  return platform::drive_status::kOk;
}

// The second version is judged by its second digit alone: "0312" is known, "0412" is not. The
// length test comes first so that the index is valid.
bool DataDiskHeader::version_known() const {
  return first_version == "E300" && second_version.size() == 4 && second_version[1] == '3';
}

// The low five bits must be clear: 0x20 passes, 0x21 does not.
bool DataDiskHeader::events_valid() const { return (events_byte & 0x1F) == 0; }

std::string DataDiskHeader::date_saved() const {
  // Computed in 64 bits and wrapped, so that a damaged day number only gives a strange date.
  const auto program_day = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<std::int64_t>(save_day) + kAnalyzerToProgramDays));
  return date_text(program_day);
}

// Eight characters keep hh:mm:ss, such as 08:30:00, and drop whatever follows.
std::string DataDiskHeader::time_saved() const {
  return time_text(static_cast<std::int32_t>(save_hundredths)).substr(0, 8);
}

// The version bytes become hex text, so E3 00 reads "E300". The span must reach past
// kDataCylindersOffset; read_data_disk passes a whole cylinder.
DataDiskHeader parse_data_disk_header(std::span<const std::uint8_t> cylinder0) {
  const ByteView image(cylinder0);
  DataDiskHeader header;
  header.first_version =
      hex_byte(image.u8(kVersionOffset)) + hex_byte(image.u8(kVersionOffset + 1));
  header.second_version =
      hex_byte(image.u8(kVersionOffset + 2)) + hex_byte(image.u8(kVersionOffset + 3));
  header.events_byte = image.u8(kEventsByteOffset);
  header.save_hundredths = image.be32(kSaveTimeOffset);
  header.save_day = image.be32(kSaveDayOffset);
  header.data_cylinders = image.u8(kDataCylindersOffset);
  return header;
}

// An end address below the base has no length: the unsigned subtraction would wrap to a huge
// number. An end equal to the base gives 0.
std::optional<std::uint32_t> DataAreaSize::data_bytes() const {
  if (end_address < analyzer::kDataAreaBaseAddress) return std::nullopt;
  return end_address - analyzer::kDataAreaBaseAddress;
}

DataAreaSize parse_data_area_size(std::span<const std::uint8_t> cylinder1) {
  const ByteView image(cylinder1);
  DataAreaSize size;
  size.end_address = image.be32(kEndAddressOffset);
  size.event_count = image.be16(kEventCountOffset);
  return size;
}

// A remainder of 0 means a full last cylinder, not an empty one: two cylinders plus 100 bytes give
// 100, exactly two give kCylinderImageBytes. A length of 0 also gives a full cylinder.
std::size_t last_cylinder_bytes(std::uint32_t data_bytes) {
  const std::size_t rest = data_bytes % kCylinderImageBytes;
  return rest == 0 ? kCylinderImageBytes : rest;
}

// "B" becomes "B ", which is why messages read "drive B :". Padding also makes field[0] valid for
// an empty field.
std::string drive_field_text(std::string_view field) {
  std::string text(field.substr(0, 2));
  text.resize(2, ' ');
  return text;
}

DiskReadOutcome read_data_disk(platform::Diskette& diskette, std::string_view drive_field,
                               const LocationPaths& paths, const DiskReadHooks& hooks) {
  DiskReadOutcome outcome;
  const std::string field = drive_field_text(drive_field);
  const auto show = [&](int line, int column, std::string text) {
    if (hooks.show) hooks.show(ProgressLine{line, column, std::move(text)});
  };
  const Alert drive_error = alert_at("Error reading drive " + field + ":", 10, 12, 24, 55);
  show(1, 0, kReadingTitle);
  show(2, 0, "from drive " + field + ":");

  const std::optional<int> drive = platform::drive_number_of_letter(field[0]);
  if (!drive) return failed(std::move(outcome), DiskReadFailure::drive, {drive_error});

  // The nothrow form gives null instead of an exception, so lack of memory can end in an alert
  // like the other failures.
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kCylinderImageBytes]);
  if (!buffer) {
    return failed(std::move(outcome), DiskReadFailure::no_memory,
                  {alert_at(kNotEnoughMemory, 10, 12, 24, 55)});
  }
  const std::span<std::uint8_t> image(buffer.get(), kCylinderImageBytes);

  // The layout is found once, on cylinder 0, and used for every further read.
  if (read_cylinder_image(diskette, *drive, 0, kEighteenSectorFormat, image) ==
      platform::drive_status::kOk) {
    outcome.format = kEighteenSectorFormat;
  } else if (read_cylinder_image(diskette, *drive, 0, kNineSectorFormat, image) ==
             platform::drive_status::kOk) {
    outcome.format = kNineSectorFormat;
  } else {
    return failed(std::move(outcome), DiskReadFailure::format,
                  {alert_at("Error reading disk format on drive " + field + ":", 10, 12, 18, 61)});
  }
  show(3, 0, "Format is " + std::to_string(outcome.format.sectors_per_track) + " sector.");

  // Cylinder 0 is read once more with the chosen layout; an error now counts as a drive failure,
  // no longer as an unknown format.
  if (read_cylinder_image(diskette, *drive, 0, outcome.format, image) !=
      platform::drive_status::kOk) {
    return failed(std::move(outcome), DiskReadFailure::drive, {drive_error});
  }
  outcome.header = parse_data_disk_header(image);
  // Refers into outcome, which the failure paths move from, so each of them must return at once
  // and not touch header again.
  const DataDiskHeader& header = outcome.header;
  if (!header.version_known()) {
    return failed(std::move(outcome), DiskReadFailure::version,
                  {alert_at(kInvalidDiskVersion, 10, 12, 24, 55)});
  }
  if (!header.events_valid()) {
    return failed(std::move(outcome), DiskReadFailure::invalid_events,
                  {alert_at(kInvalidEventsInDisk, 10, 12, 24, 55)});
  }
  const analyzer::TransferHeader transfer_header{header.first_version, header.second_version,
                                                 header.date_saved(), header.time_saved()};
  show(4, 2, "Date Saved:   " + transfer_header.date_text);
  show(5, 2, "Time Saved:   " + transfer_header.time_text);
  show(9, 0, kPressEscToAbort);

  // The count comes from one byte, so it is 255 at most; with 0 the loop is skipped and no writer
  // is created.
  const int cylinders = header.data_cylinders;
  std::unique_ptr<TransferFileWriter> writer;
  std::size_t last_bytes = kCylinderImageBytes;
  // The writer fills a work file beside TEMP.$$$; every failure removes it, and an earlier
  // TEMP.$$$ stays untouched until the new one is complete.
  const auto abandon = [&](DiskReadFailure failure, std::vector<Alert> alerts) {
    // Until cylinder 1 has passed the length check and the file is prepared there is no writer,
    // and so nothing to discard.
    if (writer) writer->discard();
    return failed(std::move(outcome), failure, std::move(alerts));
  };

  for (int k = 1; k <= cylinders; ++k) {
    show(7, 0, "Track " + std::to_string(k) + " of " + std::to_string(cylinders));
    if (read_cylinder_image(diskette, *drive, k, outcome.format, image) !=
        platform::drive_status::kOk) {
      return abandon(DiskReadFailure::drive, {drive_error});
    }
    if (k == 1) {
      outcome.data_area = parse_data_area_size(image);
      const std::optional<std::uint32_t> data_bytes = outcome.data_area.data_bytes();
      // The data area must end inside the last cylinder written, or the file would hold
      // less than its end address promises (or a negative length).
      const std::uint64_t room = static_cast<std::uint64_t>(cylinders) * kCylinderImageBytes;
      // The missing length is tested before the value is used. A data area that fills the
      // cylinders exactly is accepted.
      if (!data_bytes || *data_bytes > room) {
        return abandon(DiskReadFailure::data_length,
                       {alert_at(kInvalidDataLength, 10, 12, 24, 55)});
      }
      last_bytes = last_cylinder_bytes(*data_bytes);
      auto prepared = prepare_transfer_file(paths, transfer_header, outcome.data_area.event_count,
                                            *data_bytes, hooks.free_space);
      if (!prepared.ok()) {
        // The specific reason is shown first, then the general message.
        return abandon(DiskReadFailure::work_file,
                       {alert_at(prepared.error(), 10, 12, 22, 62),
                        alert_at(kErrorCreatingWorkFile, 10, 12, 23, 56)});
      }
      writer = std::move(*prepared);
    }
    // With a single cylinder, k is both first and last, so last_bytes must be set above before it
    // is used here.
    const std::size_t keep = k == cylinders ? last_bytes : kCylinderImageBytes;
    // Cylinder 1 goes right behind the transfer header, cylinder 2 one cylinder image later. The
    // cast widens k - 1 before the multiplication.
    const std::uintmax_t offset =
        analyzer::kTransferHeaderSize + static_cast<std::uintmax_t>(k - 1) * kCylinderImageBytes;
    if (Status written = writer->write_at(offset, image.first(keep)); !written) {
      return abandon(
          DiskReadFailure::work_file,
          {work_file_alert(written.error()), alert_at(kErrorCreatingWorkFile, 10, 12, 23, 56)});
    }
    // Polled once per cylinder, after its write, so Esc during the last cylinder still discards
    // the whole file.
    if (hooks.escape_pressed && hooks.escape_pressed()) {
      return abandon(DiskReadFailure::escape, {alert_at(kEscapeWasHit, 10, 12, 26, 53)});
    }
  }

  if (!writer) return outcome;  // no data cylinders: nothing to convert
  // The flag is set only after a successful close, because it tells the caller that TEMP.$$$ is
  // ready to convert.
  if (Status closed = writer->close(); !closed) {
    return abandon(DiskReadFailure::work_file, {work_file_alert(closed.error()),
                                                alert_at(kErrorCreatingWorkFile, 10, 12, 23, 56)});
  }
  outcome.transfer_file_written = true;
  return outcome;
}

}  // namespace qvr::database
