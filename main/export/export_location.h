// A location opened for export: its list entry, its two files read whole and checked, and
// its events reached through the event display's own loader and sample decoder, so that every
// export shows the numbers the screens show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "main/database/index_file.h"
#include "main/database/location_list_file.h"
#include "main/database/location_paths.h"
#include "main/display/event_loader.h"

namespace qvr::exports {

// The default frequency when the program directory has no readable help file: 60.0 Hz.
inline constexpr int kFallbackFrequencyTenths = 600;

struct ExportLocation {
  database::LocationPaths paths{{}};
  database::LocationEntry entry;  // as the location list holds it
  std::string site_id;            // four digits
  database::IndexHeader header;
  display::IndexImageSource index{{}};
  std::vector<std::uint8_t> graph;  // the event graph file
  // The default frequency of the program directory's help file (what 433main starts with).
  int default_frequency_tenths = kFallbackFrequencyTenths;

  std::string index_file_name() const;  // "INDX0001.DTA"
  std::string graph_file_name() const;  // "GRAF0001.DTA"
  // The location name without its padding blanks.
  std::string name() const;
};

// "0001" for "0001" or "1"; nothing for anything that is not a site number.
std::optional<std::string> normalised_site_id(std::string_view text);

// Opens the location with the site ID in the program directory. Fails with a message naming
// what is wrong: no location list, no location with that site ID, a file that cannot be read,
// an index file whose header does not match its length.
Result<ExportLocation> open_location(const std::filesystem::path& program_directory,
                                     std::string_view site_id);

// False for a record the event display steps over: a hidden type (16, 23, 25: a channel
// without a transition, PSEUDOPRIME and PSEUDO readings) or a negative sample count.
bool shown_on_display(const database::IndexRecord& record);

// Every shown record of the location in file order (hidden types passed over, as the event
// display passes over them), with its record number.
std::vector<display::FoundRecord> shown_records(const ExportLocation& location);

// The records of event `event_number` as the event display finds them by number: the first
// shown record with that number and, for a waveform event, its following channel records.
// Fails when the location holds no event with that number.
Result<std::vector<display::FoundRecord>> event_records(const ExportLocation& location,
                                                        int event_number);

// One waveform channel of an event, decoded as the event display decodes it.
struct ChannelSamples {
  int record_number = 0;
  database::IndexRecord record;
  display::WaveformSamples data;
  // Per sample: true for a fast (impulse) sample word. The connecting point after a run of
  // fast samples is an ordinary word that repeats the last fast value.
  std::vector<bool> fast;

  std::size_t size() const { return data.samples.values.size(); }
  std::int32_t tick(std::size_t i) const { return data.samples.ticks[i]; }
  // The value in the channel's units, as the display plots it (count x waveform scale).
  double value(std::size_t i) const;
  // True for a point of the 7200-per-second grid: an ordinary word on a multiple of 256 ticks.
  bool on_grid(std::size_t i) const;
  char letter() const { return static_cast<char>(record.channel); }
  // "V" or "A"; empty for a channel without units.
  std::string units() const;
};

// Fails, naming the event and channel, when a channel record of waveform event
// `event_number` points at samples outside the graph file (or the event is not in the
// location); an event without waveform samples passes. Every export of an event's samples or
// screens checks this first.
Status check_waveform_samples(const ExportLocation& location, int event_number);

// The waveform channels of an event (every channel record, as the overlaid view gathers them).
// Fails when the event is not in the location, has no waveform samples, or its samples lie
// outside the graph file.
Result<std::vector<ChannelSamples>> waveform_channels(const ExportLocation& location,
                                                      int event_number);

// Parses a whole decimal number within [low, high]; nothing otherwise.
std::optional<int> parse_number(std::string_view text, int low, int high);

}  // namespace qvr::exports
