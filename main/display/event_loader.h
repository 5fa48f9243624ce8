// Finding and loading the events of a location for the event display.
//
// The index file is read record by record (145 bytes each; record 1 is the header, events are
// records 2 to N with N = file length / 145). Records of types 16, 23 and 25 are never shown
// and every search passes over them. A waveform record's samples are read from the graph file
// at the record's data offset; every position read from the index record is checked against
// the graph file's length, and what lies outside the file reads as zero words.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "common/byte_order.h"
#include "main/database/index_file.h"
#include "main/display/display_scales.h"
#include "main/display/sample_decoder.h"

namespace qvr::display {

// Results of the loader besides an event type (0 to 27).
inline constexpr int kDateNotFound = -1;  // the date search found no event
inline constexpr int kNoMemory = -2;      // no memory for the samples
inline constexpr int kNoSuchRecord = -5;  // beyond the end, or a record holding no event

inline constexpr int kHeaderRecord = 1;
inline constexpr int kFirstEventRecord = 2;
// Event numbers from this one on are the analyzer's extra numbering, not counted as events.
inline constexpr int kExtraEventNumbers = 10000;

// Types that are never shown: RMS records without a transition, PSEUDOPRIME and PSEUDO.
bool is_hidden_type(int type);

// The fields of an index record the searches look at.
struct IndexKey {
  std::int32_t date = 0;  // program day number
  std::int32_t time = 0;  // hundredths of a second since midnight
  int event_number = 0;
  int type = 0;
};

// Access to the records of an event index file.
class IndexRecordSource {
 public:
  virtual ~IndexRecordSource() = default;
  // Records in the file, the header included (file length / 145).
  virtual int record_count() const = 0;
  // Record n (2 <= n <= record_count()); nothing for other numbers or a failed read.
  virtual std::optional<database::IndexRecord> record(int number) const = 0;
  // The search fields of record n, as record() gives them; sources that can read them without
  // decoding the whole record do so.
  virtual std::optional<IndexKey> key(int number) const;
};

// An index file on disk, read in blocks of records: a walk through the file reads each block
// once, not each record.
class IndexFileSource final : public IndexRecordSource {
 public:
  static constexpr int kBlockRecords = 256;

  explicit IndexFileSource(const std::filesystem::path& path);
  bool is_open() const { return file_.is_open(); }
  int record_count() const override { return record_count_; }
  std::optional<database::IndexRecord> record(int number) const override;
  std::optional<IndexKey> key(int number) const override;

 private:
  // The bytes of record n inside the block buffer, reading its block when needed; nothing
  // for numbers outside 2 ... record_count() or a failed read.
  std::optional<ByteView> bytes_of(int number) const;

  mutable std::ifstream file_;
  int record_count_ = 0;
  mutable std::vector<std::uint8_t> block_;
  mutable int block_first_ = 0;  // record number of the block's first record; 0: none read
  mutable int block_records_ = 0;
};

// An index file image in memory.
class IndexImageSource final : public IndexRecordSource {
 public:
  explicit IndexImageSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int record_count() const override;
  std::optional<database::IndexRecord> record(int number) const override;

 private:
  std::vector<std::uint8_t> bytes_;
};

// The highest event number below 10000 among the records (0 when there is none).
int last_event_number(const IndexRecordSource& index);

// What a pass over a whole index file finds: its record count (the header included) and its
// last event number.
struct IndexFacts {
  int record_count = 0;
  int last_event_number = 0;
  bool operator==(const IndexFacts&) const = default;
};
// The facts of the index file at path. They are computed once for a location and kept while
// its file stays the same (same size, modification time, first and last record), so opening
// the display again does not read the whole file again. A file that cannot be read has none.
IndexFacts index_facts(const std::filesystem::path& path);

// Where the loader stands in the location.
struct LoaderPosition {
  int current_record = kHeaderRecord;  // 1-based record of the index file
  // The event asked for by number, or kSearchByDate; after a load the record's event number.
  int current_event_number = 0;
  std::int32_t search_day = 0;         // program day number
  std::int32_t search_hundredths = 0;  // since midnight
  int current_channel = 'A';
  int lowest_channel = 0;  // the lowest channel code of the event seen so far; 0: none yet
  static constexpr int kSearchByDate = -1;
};

struct FoundRecord {
  int result = kNoSuchRecord;  // the record's type, or a negative result
  int record_number = 0;
  database::IndexRecord record;
};

// Finds the record to show and moves the position onto it (current record, event number and
// channel; the lowest channel is lowered to the record's).
// - date search (current event number kSearchByDate): the last shown record, in file order,
//   whose moment is not later than the searched moment; kDateNotFound when the first shown
//   record is already later;
// - step +1 or -1: the next shown record in that direction; a step past the last record or
//   back onto the header keeps the position and gives kNoSuchRecord;
// - step 0: the first shown record at or after record (event number + 1) whose event number
//   is at least the wanted one. When that is not the wanted event (the location's numbering
//   has gaps or does not start at 1), the first shown record carrying exactly the wanted
//   number is taken instead, if there is one.
// A record whose last sample index is negative holds no event: kNoSuchRecord.
FoundRecord find_record(const IndexRecordSource& index, LoaderPosition& position, int step);

// The shown records of the event `found` belongs to, from `found` on: for a waveform record
// its own and every following channel record of the same event (records of hidden types
// between them passed over), as the overlaid curves gather them; any other record alone.
std::vector<FoundRecord> event_channel_records(const IndexRecordSource& index,
                                               const FoundRecord& found);

// A waveform record's y range (value 1 and value 2 hold its largest and smallest sample).
YRange record_y_range(const database::IndexRecord& record);

// 1-based positions in the event graph file.
inline constexpr std::int64_t kGraphEndAddressPosition = 1389;
inline constexpr std::int64_t kGraphEventCountPosition = 1393;

struct WaveformSamples {
  DecodedSamples samples;
  std::array<std::uint8_t, 64> setup_block{};  // the setup block in force
  int graph_event_count = 0;  // the analyzer's event count from the graph file header
  int fast_multiplier = kVoltageFastMultiplier;
};

// Reads and decodes the samples of a waveform record: last sample index + 1 words (at most
// 32767) from the data offset, the setup block at the setup offset, the event count of the
// graph file. A read that fails or runs past the end of the file leaves zero words; only
// running out of memory gives nothing.
std::optional<WaveformSamples> load_waveform_samples(const std::filesystem::path& graph_file,
                                                     const database::IndexRecord& record);
// The same on a graph file image in memory.
std::optional<WaveformSamples> load_waveform_samples(ByteView graph_file,
                                                     const database::IndexRecord& record);

// The number of samples of a waveform record: last sample index + 1, cut to 0 ... 32767.
int sample_count(const database::IndexRecord& record);

}  // namespace qvr::display
