/*
 * Opens a location by its site ID and gives the exports its events and samples. open_location
 * comes first: it looks the ID up in the location list, reads the index and graph files into
 * memory and has the index decoded as a check. The other functions work from that ExportLocation:
 * event_records finds the records of an event, check_waveform_samples confirms that their sample
 * words lie inside the graph bytes, and waveform_channels decodes them once that check has passed.
 */
#include "main/export/export_location.h"

#include <algorithm>
#include <charconv>

#include "main/database/file_store.h"
#include "main/display/sample_decoder.h"
#include "main/shell/help_file.h"

namespace qvr::exports {

namespace fs = std::filesystem;
using database::IndexRecord;
using display::FoundRecord;

std::string ExportLocation::index_file_name() const {
  return paths.index_file(site_id).filename().string();
}
std::string ExportLocation::graph_file_name() const {
  return paths.graph_file(site_id).filename().string();
}

std::string ExportLocation::name() const { return entry.trimmed_name(); }

// from_chars skips no blanks and accepts no plus sign, and ptr must reach the end, so " 12", "+12"
// and "12x" all give nothing. A number too large for int is reported as an error instead of
// wrapping.
std::optional<int> parse_number(std::string_view text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || ptr != end || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> normalised_site_id(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // "12" gets two zeros and becomes "0012". The length check above keeps 4 - size from wrapping
  // below zero.
  return std::string(4 - text.size(), '0') + std::string(text);
}

Result<ExportLocation> open_location(const fs::path& program_directory, std::string_view site_id) {
  const std::optional<std::string> id = normalised_site_id(site_id);
  if (!id) return make_error("\"" + std::string(site_id) + "\" is not a site ID (four digits)");
  ExportLocation out;
  out.paths = database::LocationPaths(program_directory);
  out.site_id = *id;

  const auto list_bytes = database::read_whole_file(out.paths.list_file());
  if (!list_bytes) return make_error("no locations on file");
  const database::ListFileRead list = database::decode_location_list(*list_bytes);
  if (list.state == database::ListFileState::damaged) {
    return make_error("the location list FILELIST.VLM is damaged: " + list.problem);
  }
  const std::optional<std::size_t> place = list.list.find_site(*id);
  // A list in any state but valid ends here as well, so the entry below is read only at a place
  // found in a valid list.
  if (list.state != database::ListFileState::valid || !place) {
    return make_error("no location with site ID " + *id);
  }
  out.entry = list.list.entries[*place];

  auto index_bytes = database::read_whole_file(out.paths.index_file(*id));
  if (!index_bytes) return make_error(index_bytes.error());
  const auto decoded = database::decode_index_file(*index_bytes);
  if (!decoded) return make_error(out.index_file_name() + " is damaged: " + decoded.error());
  out.header = decoded->header;
  // Moves the bytes out of index_bytes, so it has to follow decode_index_file, which still needs
  // them.
  out.index = display::IndexImageSource(std::move(*index_bytes));
  auto graph = database::read_whole_file(out.paths.graph_file(*id));
  if (!graph) return make_error(graph.error());
  out.graph = std::move(*graph);

  // 433main takes its default frequency from the help file; without one it cannot start, and
  // the exports use 60 Hz.
  if (const auto help = shell::HelpFile::load(program_directory); help) {
    out.default_frequency_tenths = help->default_frequency_tenths();
  }
  return out;
}

bool shown_on_display(const IndexRecord& record) {
  return !display::is_hidden_type(record.type) && record.last_sample_index >= 0;
}

std::vector<FoundRecord> shown_records(const ExportLocation& location) {
  std::vector<FoundRecord> out;
  const int count = location.index.record_count();
  for (int n = display::kFirstEventRecord; n <= count; ++n) {
    const auto record = location.index.record(n);
    if (!record || !shown_on_display(*record)) continue;
    // The first member carries the record type, the value that users of event_records compare with
    // kTypeWaveform.
    out.push_back(FoundRecord{record->type, n, *record});
  }
  return out;
}

Result<std::vector<FoundRecord>> event_records(const ExportLocation& location, int event_number) {
  display::LoaderPosition position;
  position.current_event_number = event_number;
  const FoundRecord found = display::find_record(location.index, position, 0);
  // A hit counts only if it carries the number asked for; landing on another event is reported as
  // absent, as is any number below 1.
  if (event_number < 1 || found.result < 0 || found.record.event_number != event_number) {
    return make_error("event " + std::to_string(event_number) + " is not in location " +
                      location.site_id);
  }
  return display::event_channel_records(location.index, found);
}

double ChannelSamples::value(std::size_t i) const {
  return static_cast<double>(data.samples.values[i]) * static_cast<double>(record.waveform_scale);
}

bool ChannelSamples::on_grid(std::size_t i) const {
  // Tick 512 is on the grid (2 * 256) and tick 300 is not; a fast sample is off the grid even at
  // tick 512.
  return !fast[i] && tick(i) % display::kTicksPerPoint == 0;
}

std::string ChannelSamples::units() const {
  // Compares only the start because the units text may be padded with blanks, as in "Volts  ".
  if (record.channel_units.starts_with("Volts")) return "V";
  if (record.channel_units.starts_with("Amps")) return "A";
  return "";
}

Status check_waveform_samples(const ExportLocation& location, int event_number) {
  auto records = event_records(location, event_number);
  if (!records) return make_error(records.error());
  // The first record's type stands for the whole event, so an event of another type passes without
  // its offsets being looked at.
  if (records->front().result != database::kTypeWaveform) return {};
  const auto graph_size = static_cast<std::int64_t>(location.graph.size());
  for (const FoundRecord& r : *records) {
    const auto n = static_cast<std::int64_t>(display::sample_count(r.record));
    // The display shows zero words for what lies outside the file; an export would pass them
    // off as measured values, so a record pointing outside the file is refused.
    const std::int64_t first = static_cast<std::int64_t>(r.record.data_offset) - 1;
    // Offsets count from 1 and a sample takes two bytes. In a file of 1000 bytes, offset 801 with
    // 100 samples ends exactly at 1000 and passes, while 101 samples fail. The 64-bit sums cannot
    // overflow here.
    if (n == 0 || first < 0 || first + 2 * n > graph_size) {
      return make_error(location.graph_file_name() + " is damaged: the samples of event " +
                        std::to_string(event_number) + " channel " +
                        std::string(1, static_cast<char>(r.record.channel)) +
                        " lie outside the file");
    }
  }
  return {};
}

Result<std::vector<ChannelSamples>> waveform_channels(const ExportLocation& location,
                                                      int event_number) {
  auto records = event_records(location, event_number);
  if (!records) return make_error(records.error());
  if (records->front().result != database::kTypeWaveform) {
    return make_error("event " + std::to_string(event_number) + " has no waveform samples");
  }
  // Has to come before the loop: the unsigned cast of data_offset - 1 and the le16 reads below
  // rely on offsets of at least 1 and on words that lie inside the file.
  if (Status inside = check_waveform_samples(location, event_number); !inside) {
    return make_error(inside.error());
  }
  std::vector<ChannelSamples> out;
  const ByteView graph(location.graph);
  for (const FoundRecord& r : *records) {
    const std::size_t n = static_cast<std::size_t>(display::sample_count(r.record));
    const auto first = static_cast<std::size_t>(r.record.data_offset - 1);
    auto data = display::load_waveform_samples(graph, r.record);
    if (!data) return make_error("not enough memory for the samples");
    ChannelSamples channel;
    channel.record_number = r.record_number;
    channel.record = r.record;
    channel.data = std::move(*data);
    channel.fast.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      // Takes the flag from the raw word, since the fast mark belongs to the word and not to the
      // decoded value. Flags and samples share the index i, which on_grid depends on.
      channel.fast[i] = display::is_fast_sample(graph.le16(first + 2 * i));
    }
    out.push_back(std::move(channel));
  }
  return out;
}

}  // namespace qvr::exports
