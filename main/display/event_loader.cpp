/*
 * Finds records in an event index and decodes the samples a waveform record points to. find_record
 * picks one of three searches from the position and the step; they walk the index by key(), and
 * the full record is fetched only for the match. What it finds can go on to event_channel_records,
 * and the record itself to load_waveform_samples, whose two forms share one decoding routine and
 * differ in how they fetch bytes. index_facts keeps its results between calls in a static list.
 */
#include "main/display/event_loader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <span>

namespace qvr::display {

using database::IndexRecord;
using database::kIndexRecordSize;

bool is_hidden_type(int type) { return type == 16 || type == 23 || type == 25; }

// Fallback for sources with no cheaper way, such as IndexImageSource: the whole record is decoded
// to take four fields from it.
std::optional<IndexKey> IndexRecordSource::key(int number) const {
  const auto r = record(number);
  if (!r) return std::nullopt;
  return IndexKey{r->date, r->time, r->event_number, r->type};
}

IndexFileSource::IndexFileSource(const std::filesystem::path& path)
    : file_(path, std::ios::binary) {
  // A file that does not open leaves the count at 0, and bytes_of then turns down every number.
  if (!file_.is_open()) return;
  file_.seekg(0, std::ios::end);
  const std::streamoff size = file_.tellg();
  // tellg gives -1 on failure, which this test leaves out. The division below drops a last record
  // that is cut short: 1100 bytes at 145 each count as 7 records.
  if (size > 0) {
    record_count_ = static_cast<int>(
        std::min<std::streamoff>(size / static_cast<std::streamoff>(kIndexRecordSize), 0x7FFFFFFF));
  }
}

std::optional<ByteView> IndexFileSource::bytes_of(int number) const {
  if (number < kFirstEventRecord || number > record_count_) return std::nullopt;
  // Reads a block only when the wanted record is outside the buffered one. Record 300 needs the
  // block from (299 / 256) * 256 + 1 = 257 on; the file's last block may hold fewer records.
  if (block_first_ == 0 || number < block_first_ || number >= block_first_ + block_records_) {
    // Blocks start at fixed record numbers, so that walks in either direction reuse them.
    const int first = (number - 1) / kBlockRecords * kBlockRecords + 1;
    const int count = std::min(kBlockRecords, record_count_ - first + 1);
    block_.resize(static_cast<std::size_t>(count) * kIndexRecordSize);
    // The buffer is about to be overwritten, so it counts as empty until the read has brought at
    // least one record. Otherwise a failed read would leave the old numbers on new bytes.
    block_first_ = 0;
    // An earlier short read leaves the stream in a failed state, in which seekg and read would do
    // nothing.
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(first - 1) *
                static_cast<std::streamoff>(kIndexRecordSize));
    file_.read(reinterpret_cast<char*>(block_.data()), static_cast<std::streamsize>(block_.size()));
    const auto got = static_cast<std::size_t>(std::max<std::streamsize>(file_.gcount(), 0));
    // A short read keeps the whole records it brought.
    block_records_ = static_cast<int>(got / kIndexRecordSize);
    if (block_records_ == 0) return std::nullopt;
    block_first_ = first;
    // The records that did arrive stay usable for later calls, even though the one asked for is
    // not among them.
    if (number >= first + block_records_) return std::nullopt;
  }
  const std::size_t at = static_cast<std::size_t>(number - block_first_) * kIndexRecordSize;
  return ByteView(std::span<const std::uint8_t>(block_)).sub(at, kIndexRecordSize);
}

std::optional<IndexRecord> IndexFileSource::record(int number) const {
  const auto bytes = bytes_of(number);
  if (!bytes) return std::nullopt;
  return IndexRecord::decode(*bytes);
}

std::optional<IndexKey> IndexFileSource::key(int number) const {
  const auto bytes = bytes_of(number);
  if (!bytes) return std::nullopt;
  // The offsets of IndexRecord::decode.
  return IndexKey{bytes->le32s(0), bytes->le32s(4), bytes->le16s(8), bytes->le16s(16)};
}

int IndexImageSource::record_count() const {
  return static_cast<int>(std::min<std::size_t>(bytes_.size() / kIndexRecordSize, 0x7FFFFFFF));
}

std::optional<IndexRecord> IndexImageSource::record(int number) const {
  if (number < kFirstEventRecord || number > record_count()) return std::nullopt;
  const ByteView all(bytes_);
  return IndexRecord::decode(
      all.sub(static_cast<std::size_t>(number - 1) * kIndexRecordSize, kIndexRecordSize));
}

// Relies on the channel records of an event standing together in the file. Looks only forward, so
// channels before `found` are not gathered.
std::vector<FoundRecord> event_channel_records(const IndexRecordSource& index,
                                               const FoundRecord& found) {
  std::vector<FoundRecord> out{found};
  if (found.result != database::kTypeWaveform) return out;
  for (int n = found.record_number + 1; n <= index.record_count(); ++n) {
    const auto r = index.record(n);
    // Unreadable and hidden records are skipped before the event is compared, so they cannot end
    // the walk. The first shown record with another number, another type or no samples does.
    if (!r || is_hidden_type(r->type)) continue;
    if (r->event_number != found.record.event_number || r->type != database::kTypeWaveform ||
        r->last_sample_index < 0) {
      break;
    }
    out.push_back(FoundRecord{r->type, n, *r});
  }
  return out;
}

// Takes the maximum over the whole file, because the last record may carry extra numbering: after
// events up to 300, a final 12000 still gives 300. Hidden types count here, unlike in the
// searches.
int last_event_number(const IndexRecordSource& index) {
  int last = 0;
  for (int n = kFirstEventRecord; n <= index.record_count(); ++n) {
    const auto key = index.key(n);
    if (key && key->event_number < kExtraEventNumbers) last = std::max(last, key->event_number);
  }
  return last;
}

namespace {

// What identifies one version of an index file: a rewritten file differs in one of these.
struct IndexFileStamp {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  std::vector<std::uint8_t> ends;  // its first and its last record
  bool operator==(const IndexFileStamp&) const = default;
};

std::optional<IndexFileStamp> stamp_of(const std::filesystem::path& path) {
  std::error_code error;
  IndexFileStamp stamp;
  stamp.size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  stamp.modified = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) return std::nullopt;
  const auto record = static_cast<std::streamsize>(kIndexRecordSize);
  const auto size = static_cast<std::streamoff>(stamp.size);
  // Two zeroed slots, first record and last record. A file with fewer than two whole records
  // leaves the second slot zero.
  stamp.ends.resize(2 * kIndexRecordSize);
  file.read(reinterpret_cast<char*>(stamp.ends.data()), std::min<std::streamoff>(size, record));
  if (size >= 2 * record) {
    // Start of the last whole record, ignoring a cut-off rest: for 1100 bytes, 7 * 145 - 145 =
    // 870.
    file.seekg(size / record * record - record);
    file.read(reinterpret_cast<char*>(stamp.ends.data()) + record, record);
  }
  // A failed read gives no stamp, and index_facts then neither looks up nor stores anything.
  if (!file) return std::nullopt;
  return stamp;
}

struct KnownFacts {
  std::filesystem::path path;
  IndexFileStamp stamp;
  IndexFacts facts;
};

}  // namespace

IndexFacts index_facts(const std::filesystem::path& path) {
  // The locations seen last; the program shows one at a time, tests a few.
  static std::vector<KnownFacts> known;
  constexpr std::size_t kKept = 4;
  // Taken before the pass over the file, so that if the file changes during the pass, the stored
  // stamp is the older one and the next call computes afresh.
  const std::optional<IndexFileStamp> stamp = stamp_of(path);
  if (!stamp) return {};
  for (const KnownFacts& k : known) {
    if (k.path == path && k.stamp == *stamp) return k.facts;
  }
  const IndexFileSource index(path);
  const IndexFacts facts{index.record_count(), last_event_number(index)};
  // Drops the outdated entry of this path, so each path is kept at most once. When the list is
  // full the front goes, which is the entry stored longest ago; a hit does not move an entry.
  std::erase_if(known, [&](const KnownFacts& k) { return k.path == path; });
  if (known.size() >= kKept) known.erase(known.begin());
  known.push_back({path, *stamp, facts});
  return facts;
}

namespace {

// A day has 8640000 hundredths. The product needs 64 bits: day 4000 already gives 34560000000.
std::int64_t moment_hundredths(std::int32_t day, std::int32_t hundredths) {
  return static_cast<std::int64_t>(day) * 8640000 + hundredths;
}

bool shown(const std::optional<IndexKey>& key) { return key && !is_hidden_type(key->type); }

// The record number of the date search, or nothing.
std::optional<int> search_by_date(const IndexRecordSource& index, const LoaderPosition& position) {
  const std::int64_t wanted = moment_hundredths(position.search_day, position.search_hundredths);
  std::optional<int> found;
  for (int n = kFirstEventRecord; n <= index.record_count(); ++n) {
    const auto key = index.key(n);
    if (!shown(key)) continue;
    // Stops at the first later record, so the file must be in time order. Records with equal
    // moments keep replacing `found`, so of several channel records with the same time the last
    // shown one wins.
    if (moment_hundredths(key->date, key->time) > wanted) break;
    found = n;
  }
  return found;
}

// `step` must not be 0, or the loop would never leave a hidden record. Stepping back from record 2
// reaches the header, and the loop is not entered.
std::optional<int> search_by_step(const IndexRecordSource& index, int from, int step) {
  const int count = index.record_count();
  int n = from + step;
  while (n >= kFirstEventRecord && n <= count) {
    if (shown(index.key(n))) return n;
    n += step;
  }
  return std::nullopt;
}

std::optional<int> search_by_number(const IndexRecordSource& index, int wanted) {
  const int count = index.record_count();
  std::optional<int> found;
  int found_number = 0;
  // With the header at record 1 and events numbered from 1, event k cannot lie before record k +
  // 1; several channel records per event only push it further back.
  for (int n = std::max(kFirstEventRecord, wanted + 1); n <= count; ++n) {
    const auto key = index.key(n);
    if (shown(key) && key->event_number >= wanted) {
      found = n;
      found_number = key->event_number;
      break;
    }
  }
  if (found && found_number == wanted) return found;
  // Record (event number + 1) lies beyond the wanted event when numbers are missing before
  // it; look for the exact number before settling for a later event.
  for (int n = kFirstEventRecord; n <= count; ++n) {
    // With events 5 to 7 at records 2 to 4, a search for 5 starts at record 6 and finds nothing
    // above; this pass finds it at record 2.
    const auto key = index.key(n);
    if (shown(key) && key->event_number == wanted) return n;
  }
  return found;
}

}  // namespace

FoundRecord find_record(const IndexRecordSource& index, LoaderPosition& position, int step) {
  FoundRecord out;
  std::optional<int> number;
  // A date search takes precedence over any step. Success replaces kSearchByDate with a real event
  // number, so the next call can step from there.
  if (position.current_event_number == LoaderPosition::kSearchByDate) {
    number = search_by_date(index, position);
    if (!number) {
      out.result = kDateNotFound;
      return out;
    }
  } else if (step != 0) {
    number = search_by_step(index, position.current_record, step > 0 ? 1 : -1);
  } else {
    number = search_by_number(index, position.current_event_number);
  }
  if (!number) return out;
  const auto record = index.record(*number);
  // Everything that can fail comes before the position is written, so a failed search leaves the
  // caller where it was.
  if (!record || record->last_sample_index < 0) return out;

  position.current_record = *number;
  position.current_event_number = record->event_number;
  position.current_channel = record->channel;
  // The lowest channel only goes down here and is never reset, not even when the search reaches
  // another event.
  if (position.lowest_channel == 0 || record->channel < position.lowest_channel) {
    position.lowest_channel = record->channel;
  }
  out.result = record->type;
  out.record_number = *number;
  out.record = *record;
  return out;
}

YRange record_y_range(const IndexRecord& record) {
  return waveform_y_range(record.value1, record.value2, record.waveform_scale);
}

// An index of -1 gives 0 samples, and 32767 would give 32768, which is cut to 32767.
int sample_count(const IndexRecord& record) {
  return std::clamp(record.last_sample_index + 1, 0, kMaxSampleCount);
}

namespace {

// Reads bytes at a 0-based offset into out; what cannot be read stays zero.
using ByteReader = std::function<void(std::int64_t offset, std::span<std::uint8_t> out)>;

// Every buffer is zeroed before it is read into, so a reader that does nothing, or delivers only
// part, leaves zero words behind.
std::optional<WaveformSamples> load_with(const ByteReader& read, const IndexRecord& record) {
  const std::size_t n = static_cast<std::size_t>(sample_count(record));
  // Freeing what the previous attempt held and trying once more is all the retry there is:
  // the caller has already released the previous event's arrays.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      WaveformSamples out;
      std::array<std::uint8_t, 6> head{};
      // Positions are 1-based and readers take 0-based offsets, hence the - 1 here and below. The
      // six bytes start at position 1389, so the event count at 1393 is at offset 4.
      read(kGraphEndAddressPosition - 1, head);
      out.graph_event_count = ByteView(std::span<const std::uint8_t>(head)).le16s(4);

      std::vector<std::uint8_t> bytes(2 * n, 0);
      read(static_cast<std::int64_t>(record.data_offset) - 1, bytes);
      read(static_cast<std::int64_t>(record.setup_offset) - 1, out.setup_block);

      std::vector<std::uint16_t> words(n);
      const ByteView view(bytes);
      for (std::size_t i = 0; i < n; ++i) words[i] = view.le16(2 * i);
      bytes = {};
      // Kept in the result as well, so the caller knows the factor already applied to the fast
      // samples.
      out.fast_multiplier = fast_multiplier(record.channel_units);
      out.samples = decode_samples(words, out.fast_multiplier);
      return out;
    } catch (const std::bad_alloc&) {
    }
  }
  // Reached only after both attempts ran out of memory; an unreadable graph file still gives a
  // result, made of zero words.
  return std::nullopt;
}

}  // namespace

std::optional<WaveformSamples> load_waveform_samples(ByteView graph_file,
                                                     const IndexRecord& record) {
  return load_with(
      [&](std::int64_t offset, std::span<std::uint8_t> out) {
        // A data offset of 0 arrives here as -1 and leaves the output untouched.
        if (offset < 0 || static_cast<std::uint64_t>(offset) >= graph_file.size()) return;
        const ByteView part = graph_file.sub(static_cast<std::size_t>(offset), out.size());
        std::copy(part.data(), part.data() + part.size(), out.begin());
      },
      record);
}

std::optional<WaveformSamples> load_waveform_samples(const std::filesystem::path& graph_file,
                                                     const IndexRecord& record) {
  std::ifstream file(graph_file, std::ios::binary);
  // Stays 0 when the file does not open, and a failed tellg makes it -1; either way the reader
  // turns down every offset.
  std::int64_t size = 0;
  if (file.is_open()) {
    file.seekg(0, std::ios::end);
    size = static_cast<std::int64_t>(file.tellg());
  }
  return load_with(
      [&](std::int64_t offset, std::span<std::uint8_t> out) {
        if (!file.is_open() || offset < 0 || offset >= size) return;
        // Asks only for bytes that exist. In a file of 1390 bytes, the header read at offset 1388
        // gets 2 of its 6 bytes, and the event count stays 0.
        const std::int64_t available =
            std::min<std::int64_t>(size - offset, static_cast<std::int64_t>(out.size()));
        // The same stream serves several reads, so a failure in one must not block the next.
        file.clear();
        file.seekg(static_cast<std::streamoff>(offset));
        file.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(available));
      },
      record);
}

}  // namespace qvr::display
