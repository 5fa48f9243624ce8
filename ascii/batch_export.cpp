#include "ascii/batch_export.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "ascii/ascii_converter.h"
#include "ascii/diskette_reader.h"
#include "ascii/event_chain_reader.h"
#include "ascii/transfer_source.h"
#include "common/analyzer/transfer_file.h"
#include "platform/disk_image.h"

namespace qvr::ascii {

namespace {

namespace fs = std::filesystem;

// A diskette read without a screen: only a failing read is worth telling.
class QuietProgress final : public DisketteProgress {
 public:
  void checking_format() override {}
  void version_found(std::uint8_t byte64, std::uint8_t byte65) override {
    char text[64];
    std::snprintf(text, sizeof text, "disk version V%x.%x\n", byte64 & 0x0F, byte65);
    detail += text;
  }
  void format_is(int) override {}
  void reading_track(int, int) override {}
  bool escape_typed() override { return false; }
  void read_failed(int cylinder, int sector, int head, int status) override {
    char text[96];
    std::snprintf(text, sizeof text, "read_track = %d, sector = %d, side = %d\n", cylinder, sector,
                  head);
    detail += text;
    detail += "*** FLOPPY DRIVE ERROR: " + floppy_status_text(status) + "\n";
  }
  std::string detail;
};

// The text of the events is collected and written in pieces of about this size.
constexpr std::size_t kWriteChunk = 1 << 16;
// Transfer files up to this size are read into memory at once.
constexpr std::uint64_t kWholeReadLimit = 16 << 20;

ExportResult failure(int code, std::string message) { return {code, std::move(message), 0}; }

std::string cannot_open(const fs::path& path) {
  return "Error: CANNOT OPEN FILE: " + path.string() + ".";
}

}  // namespace

ExportResult export_ascii(const fs::path& source_path, const fs::path& output_path) {
  std::unique_ptr<ByteSource> source = FileByteSource::open(source_path);
  if (!source) return failure(exit_code::kFileNotFound, "Error: SELECTED FILE NOT FOUND");

  SensorTable sensors;
  unsigned event_count = 0;
  std::uint64_t area_offset = 0;
  if (const std::optional<TransferHead> head = read_transfer_head(*source)) {
    sensors = head->sensors;
    event_count = head->event_count;
    area_offset = analyzer::kTransferHeaderSize;
    // A transfer file holds the analyzer's memory, under a megabyte: read whole, the record
    // walk does not seek and read twice per record. Anything far larger is read as it goes.
    if (source->size() <= kWholeReadLimit) {
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(source->size()));
      const std::optional<std::size_t> got = source->read_at(0, bytes);
      if (got && *got == bytes.size())
        source = std::make_unique<MemoryByteSource>(std::move(bytes));
    }
  } else {
    source.reset();
    // A file that is neither would get the drive's error texts, which only puzzle.
    if (!platform::could_be_disk_image(source_path))
      return failure(exit_code::kDriveError,
                     "*** Error: NEITHER A TRANSFER FILE NOR A DATA DISKETTE IMAGE");
    platform::ImageDiskette drives({source_path, {}, {}, {}});
    DisketteParameters parameters;
    QuietProgress progress;
    MemoryImageSink image;
    const DisketteRead read = read_data_diskette(drives, 0, parameters, progress, image);
    switch (read.outcome) {
      case DisketteOutcome::read:
        break;
      case DisketteOutcome::incompatible:
        return failure(exit_code::kIncompatibleDiskette,
                       progress.detail + "*** Error: INCOMPATIBLE EVENT DISKETTE");
      default: {
        // Why the image could not serve as a diskette (a damaged ImageDisk file), when it is known.
        const std::string problem =
            drives.image_problem(0).empty() ? "" : drives.image_problem(0) + "\n";
        return failure(exit_code::kDriveError,
                       problem + progress.detail + "*** Error: DRIVE ERROR");
      }
    }
    sensors = read.sensors;
    event_count = read.event_count;
    source = std::make_unique<MemoryByteSource>(std::move(image.bytes));
  }

  std::error_code error;
  if (fs::equivalent(source_path, output_path, error))
    return failure(exit_code::kCannotOpen, cannot_open(output_path));
  std::ofstream output(output_path, std::ios::binary | std::ios::trunc);
  if (!output.is_open()) return failure(exit_code::kCannotOpen, cannot_open(output_path));

  AsciiWriter writer(sensors);
  EventChainReader chain(*source, area_offset, event_count);
  std::string text;
  text.reserve(2 * kWriteChunk);
  ExportResult result;
  unsigned events_written = 0;
  while (result.code == 0) {
    const ChainStep step = chain.next();
    if (step == ChainStep::end) break;
    if (step == ChainStep::corrupted) {
      result = failure(exit_code::kCorrupted,
                       "*** Error: TRANSFERRED DATA CORRUPTED, UNABLE TO COMPLETE CONVERSION");
      break;
    }
    if (step == ChainStep::read_failed) {
      result = failure(exit_code::kDriveError, "*** Error: DRIVE ERROR");
      break;
    }
    writer.write_event(chain.record(), text);
    ++events_written;
    if (text.size() >= kWriteChunk) {
      output.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
    }
  }
  // What was converted before a failure stays in the file.
  output.write(text.data(), static_cast<std::streamsize>(text.size()));
  output.close();
  const bool write_failed = output.fail();
  if (write_failed) {
    result =
        failure(exit_code::kCannotOpen, "Error: CANNOT WRITE FILE: " + output_path.string() + ".");
  }
  result.blocks = writer.block_counter() - 1;
  if (result.code != 0) {
    // Say what the failure left: the events written before it, or no file at all (after a
    // failed write nothing in the file can be counted on).
    if (events_written == 0 || write_failed) {
      fs::remove(output_path, error);
      result.message += "\nFILE WAS NOT CREATED";
    } else {
      result.message += "\nFILE " + output_path.string() +
                        " INCOMPLETE: " + std::to_string(events_written) + " events written";
    }
  }
  return result;
}

}  // namespace qvr::ascii
