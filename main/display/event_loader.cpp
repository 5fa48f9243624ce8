#include "main/display/event_loader.h"

#include <algorithm>
#include <functional>
#include <new>
#include <span>

namespace qvr::display {

using database::IndexRecord;
using database::kIndexRecordSize;

bool is_hidden_type(int type) { return type == 16 || type == 23 || type == 25; }

IndexFileSource::IndexFileSource(const std::filesystem::path& path)
    : file_(path, std::ios::binary) {
  if (!file_.is_open()) return;
  file_.seekg(0, std::ios::end);
  const std::streamoff size = file_.tellg();
  if (size > 0) {
    record_count_ = static_cast<int>(
        std::min<std::streamoff>(size / static_cast<std::streamoff>(kIndexRecordSize), 0x7FFFFFFF));
  }
}

std::optional<IndexRecord> IndexFileSource::record(int number) const {
  if (number < kFirstEventRecord || number > record_count_) return std::nullopt;
  std::array<std::uint8_t, kIndexRecordSize> bytes{};
  file_.clear();
  file_.seekg(static_cast<std::streamoff>(number - 1) *
              static_cast<std::streamoff>(kIndexRecordSize));
  file_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (file_.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
  return IndexRecord::decode(ByteView(std::span<const std::uint8_t>(bytes)));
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

std::vector<FoundRecord> event_channel_records(const IndexRecordSource& index,
                                               const FoundRecord& found) {
  std::vector<FoundRecord> out{found};
  if (found.result != database::kTypeWaveform) return out;
  for (int n = found.record_number + 1; n <= index.record_count(); ++n) {
    const auto r = index.record(n);
    if (!r || is_hidden_type(r->type)) continue;
    if (r->event_number != found.record.event_number || r->type != database::kTypeWaveform ||
        r->last_sample_index < 0) {
      break;
    }
    out.push_back(FoundRecord{r->type, n, *r});
  }
  return out;
}

int last_event_number(const IndexRecordSource& index) {
  int last = 0;
  for (int n = kFirstEventRecord; n <= index.record_count(); ++n) {
    const auto record = index.record(n);
    if (record && record->event_number < kExtraEventNumbers)
      last = std::max(last, record->event_number);
  }
  return last;
}

namespace {

std::int64_t moment_hundredths(std::int32_t day, std::int32_t hundredths) {
  return static_cast<std::int64_t>(day) * 8640000 + hundredths;
}

bool shown(const std::optional<IndexRecord>& record) {
  return record && !is_hidden_type(record->type);
}

// The record number of the date search, or nothing.
std::optional<int> search_by_date(const IndexRecordSource& index, const LoaderPosition& position) {
  const std::int64_t wanted = moment_hundredths(position.search_day, position.search_hundredths);
  std::optional<int> found;
  for (int n = kFirstEventRecord; n <= index.record_count(); ++n) {
    const auto record = index.record(n);
    if (!shown(record)) continue;
    if (moment_hundredths(record->date, record->time) > wanted) break;
    found = n;
  }
  return found;
}

std::optional<int> search_by_step(const IndexRecordSource& index, int from, int step) {
  const int count = index.record_count();
  int n = from + step;
  while (n >= kFirstEventRecord && n <= count) {
    if (shown(index.record(n))) return n;
    n += step;
  }
  return std::nullopt;
}

std::optional<int> search_by_number(const IndexRecordSource& index, int wanted) {
  const int count = index.record_count();
  std::optional<int> found;
  std::optional<IndexRecord> found_record;
  for (int n = std::max(kFirstEventRecord, wanted + 1); n <= count; ++n) {
    auto record = index.record(n);
    if (shown(record) && record->event_number >= wanted) {
      found = n;
      found_record = std::move(record);
      break;
    }
  }
  if (found && found_record->event_number == wanted) return found;
  // Record (event number + 1) lies beyond the wanted event when numbers are missing before
  // it; look for the exact number before settling for a later event.
  for (int n = kFirstEventRecord; n <= count; ++n) {
    const auto record = index.record(n);
    if (shown(record) && record->event_number == wanted) return n;
  }
  return found;
}

}  // namespace

FoundRecord find_record(const IndexRecordSource& index, LoaderPosition& position, int step) {
  FoundRecord out;
  std::optional<int> number;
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
  if (!record || record->last_sample_index < 0) return out;

  position.current_record = *number;
  position.current_event_number = record->event_number;
  position.current_channel = record->channel;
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

int sample_count(const IndexRecord& record) {
  return std::clamp(record.last_sample_index + 1, 0, kMaxSampleCount);
}

namespace {

// Reads bytes at a 0-based offset into out; what cannot be read stays zero.
using ByteReader = std::function<void(std::int64_t offset, std::span<std::uint8_t> out)>;

std::optional<WaveformSamples> load_with(const ByteReader& read, const IndexRecord& record) {
  const std::size_t n = static_cast<std::size_t>(sample_count(record));
  // Freeing what the previous attempt held and trying once more is all the retry there is:
  // the caller has already released the previous event's arrays.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      WaveformSamples out;
      std::array<std::uint8_t, 6> head{};
      read(kGraphEndAddressPosition - 1, head);
      out.graph_event_count = ByteView(std::span<const std::uint8_t>(head)).le16s(4);

      std::vector<std::uint8_t> bytes(2 * n, 0);
      read(static_cast<std::int64_t>(record.data_offset) - 1, bytes);
      read(static_cast<std::int64_t>(record.setup_offset) - 1, out.setup_block);

      std::vector<std::uint16_t> words(n);
      const ByteView view(bytes);
      for (std::size_t i = 0; i < n; ++i) words[i] = view.le16(2 * i);
      bytes = {};
      out.fast_multiplier = fast_multiplier(record.channel_units);
      out.samples = decode_samples(words, out.fast_multiplier);
      return out;
    } catch (const std::bad_alloc&) {
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<WaveformSamples> load_waveform_samples(ByteView graph_file,
                                                     const IndexRecord& record) {
  return load_with(
      [&](std::int64_t offset, std::span<std::uint8_t> out) {
        if (offset < 0 || static_cast<std::uint64_t>(offset) >= graph_file.size()) return;
        const ByteView part = graph_file.sub(static_cast<std::size_t>(offset), out.size());
        std::copy(part.data(), part.data() + part.size(), out.begin());
      },
      record);
}

std::optional<WaveformSamples> load_waveform_samples(const std::filesystem::path& graph_file,
                                                     const IndexRecord& record) {
  std::ifstream file(graph_file, std::ios::binary);
  std::int64_t size = 0;
  if (file.is_open()) {
    file.seekg(0, std::ios::end);
    size = static_cast<std::int64_t>(file.tellg());
  }
  return load_with(
      [&](std::int64_t offset, std::span<std::uint8_t> out) {
        if (!file.is_open() || offset < 0 || offset >= size) return;
        const std::int64_t available =
            std::min<std::int64_t>(size - offset, static_cast<std::int64_t>(out.size()));
        file.clear();
        file.seekg(static_cast<std::streamoff>(offset));
        file.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(available));
      },
      record);
}

}  // namespace qvr::display
