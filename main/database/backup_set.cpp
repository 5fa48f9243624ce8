#include "main/database/backup_set.h"

#include <cmath>
#include <vector>

#include "common/day_number.h"
#include "main/database/conversion.h"
#include "main/database/file_store.h"
#include "main/database/index_file.h"
#include "platform/durable_file.h"

namespace qvr::database {

namespace fs = std::filesystem;

namespace {

// Transfer header fields the graph file keeps unchanged.
constexpr std::size_t kHeaderDateOffset = 73;
constexpr std::size_t kHeaderTimeOffset = 81;
constexpr std::size_t kIndexRecordCountOffset = 66;
constexpr std::size_t kDataOffsetField = 10;

Result<platform::ReplacementFile> prepared(const fs::path& target,
                                           std::span<const std::uint8_t> bytes) {
  Result<platform::ReplacementFile> file = platform::ReplacementFile::create(target);
  if (!file) return file;
  if (Status written = file->append(bytes); !written) return make_error(written.error());
  if (Status flushed = file->flush(); !flushed) return make_error(flushed.error());
  return file;
}

}  // namespace

Status write_backup_set(const fs::path& directory, const LocationEntry& entry,
                        const fs::path& index_file, const fs::path& graph_file) {
  const Result<std::vector<std::uint8_t>> index = read_whole_file(index_file);
  if (!index) return make_error(index.error());
  const Result<std::vector<std::uint8_t>> graph = read_whole_file(graph_file);
  if (!graph) return make_error(graph.error());
  const auto record = entry.encode();

  // All three complete on the disk before anything of the old set changes.
  Result<platform::ReplacementFile> index_copy = prepared(directory / kBackupIndexName, *index);
  if (!index_copy) return make_error(index_copy.error());
  Result<platform::ReplacementFile> graph_copy = prepared(directory / kBackupGraphName, *graph);
  if (!graph_copy) return make_error(graph_copy.error());
  Result<platform::ReplacementFile> entry_copy = prepared(directory / kBackupEntryName, record);
  if (!entry_copy) return make_error(entry_copy.error());

  // The old entry goes first, and for good, before its files are replaced.
  if (!remove_file_if_exists(directory / kBackupEntryName)) {
    return make_error("Cannot replace " + (directory / kBackupEntryName).string());
  }
  (void)platform::sync_directory(directory);
  for (platform::ReplacementFile* file : {&*index_copy, &*graph_copy, &*entry_copy}) {
    if (Status committed = file->commit(platform::DirectorySync::by_caller); !committed) {
      return committed;
    }
  }
  (void)platform::sync_directory(directory);
  return Status::success();
}

std::optional<std::string> backup_set_problem(const LocationEntry& entry, ByteView index,
                                              ByteView graph) {
  if (!graph.has(kEventCountPosition - 1, 2)) return "its graph file is cut short";
  if (graph.text(kHeaderDateOffset, 8) != entry.date ||
      graph.text(kHeaderTimeOffset, 8) != entry.time ||
      graph.le16s(kEventCountPosition - 1) != static_cast<std::int16_t>(entry.last_event_number)) {
    return "its entry and graph file do not match";
  }
  if (index.size() < kIndexRecordSize) return "its index file is cut short";
  const float counted = index.le_f32(kIndexRecordCountOffset);
  const std::size_t records = index.size() / kIndexRecordSize;
  if (!std::isfinite(counted) || counted < 1 || counted > static_cast<float>(records)) {
    return "its index file is not whole";
  }
  // Every waveform and RMS index record points into its event record in the graph file,
  // whose header carries the same event number, day and time.
  const auto count = static_cast<std::size_t>(counted);
  std::int64_t record_position = 0;
  for (std::size_t n = 1; n < count; ++n) {
    const ByteView r = index.sub(n * kIndexRecordSize, kIndexRecordSize);
    // The offset itself may lie past the end: the channel blocks of an RMS record without
    // them (transition word 9999h) would have been there. The record's header may not.
    const std::int64_t offset = r.le32s(kDataOffsetField);
    const int type = r.le16s(16);
    const int channel = r.le16s(18) - 'A';
    const ByteView previous = index.sub((n - 1) * kIndexRecordSize, kIndexRecordSize);
    const bool same_event = n > 1 && previous.le16s(8) == r.le16s(8) &&
                            previous.le32s(0) == r.le32s(0) && previous.le32s(4) == r.le32s(4);
    if (type == kTypeWaveform) {
      // The first channel's samples start right behind the record header.
      if (!same_event || previous.le16s(16) != kTypeWaveform) record_position = offset - 90;
    } else if (type >= kTypeRmsBase && channel >= 0 && channel < 4) {
      record_position = offset - 90 - 20 * channel;
    } else {
      continue;
    }
    const std::int64_t at = record_position - 1;
    if (at < 0 || !graph.has(static_cast<std::size_t>(at), 90)) {
      return "its index points outside the graph file";
    }
    const auto header = graph.sub(static_cast<std::size_t>(at), 90);
    const auto date = static_cast<std::int32_t>(program_day_from_analyzer(header.le32s(16)));
    if (header.le16s(0) != r.le16s(8) || header.le32s(12) != r.le32s(4) || date != r.le32s(0)) {
      return "its index belongs to another graph file";
    }
  }
  return std::nullopt;
}

}  // namespace qvr::database
