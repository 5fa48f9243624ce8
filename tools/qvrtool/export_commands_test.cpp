// The export commands from the outside: qvrtool run in a program directory with a location
// imported from a simulator scenario, its files read back by readers that know only the file
// formats (a reader of the waveform record format written from its field list, Python's csv
// module, libpng) and compared with what the event display, the harmonic screen and the trend
// plots decode.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "common/day_number.h"
#include "common/time_text.h"
#include "main/app/program_run_test_support.h"
#include "main/database/file_store.h"
#include "main/database/location_paths.h"
#include "main/database/plot_cache.h"
#include "main/display/event_display.h"
#include "main/display/event_loader.h"
#include "main/display/harmonic_screen.h"
#include "main/plots/plot_loader.h"
#include "main/plots/plot_record.h"
#include "main/shell/help_file.h"
#include "platform/console.h"
#include "platform/headless_presenter.h"
#include "platform/queue_input.h"
#include "testkit/scenarios/scenario_locations.h"
#include "testkit/temp_directory.h"
#include "tools/qvrtool/commands.h"

namespace qvr::qvrtool {
namespace {

namespace fs = std::filesystem;
using database::IndexRecord;

// The sampling clock runs at 1.8432 MHz. A grid step of 256 ticks is therefore 256 / 1.8432 =
// 138.9 microseconds, which is the 7200 samples per second expected of the point record below.
constexpr double kTicksPerMicrosecond = 1.8432;

// Binary mode keeps each CR LF as it is in the file, which the line checks below depend on. A file
// that can't be opened reads as an empty string, so its absence shows up later as a failed parse.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  const std::string text = read_text(path);
  return {text.begin(), text.end()};
}

// Empty fields are kept, since the callers count fields: "A,,V" gives three and an empty text
// gives one empty field. Quotes have no special meaning here, so a comma inside a value would
// shift the fields after it.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    out.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

// ---- A reader of waveform records, from the format's field list ----

struct AnalogLine {
  // The member order matters: parse_configuration fills this struct by position from the 13 fields
  // of a channel line, leaving out the channel number, the field after the phase and the skew.
  std::string id, phase, units;
  // A stored number x stands for the physical value a x + b, which parse_data works out as it
  // reads.
  double a = 0, b = 0;
  int min = 0, max = 0;
  std::string primary, secondary, ps;
};

// The parsed text of a configuration, in the order in which its lines appear. The counts say how
// many channel and rate lines follow, and file_type decides how parse_data lays out a data record.
struct Configuration {
  std::string station, device;
  int revision = 0;
  int total = 0, analog = 0, digital = 0;
  std::vector<AnalogLine> channels;
  std::string line_frequency;
  int nrates = 0;
  // Holds at least one entry even when nrates is 0, so that the last endsamp can be compared with
  // the number of data records.
  std::vector<std::pair<double, long>> rates;  // samp, endsamp
  std::string first_date, first_time, trigger_date, trigger_time;
  std::string file_type;
  // Turns a data record's timestamp into microseconds. It is 1 in the point record and 1 / 1.8432
  // in the impulse record, whose timestamps thus count ticks.
  double timemult = 0;
  std::vector<std::string> extra;  // the lines after timemult
};

// The three vectors run in parallel, one element for each data record, and the inner vector of
// value follows the order of the channel lines.
struct DataRecords {
  std::vector<std::uint32_t> number, timestamp;
  std::vector<std::vector<double>> value;  // [sample][channel]: a x + b, NaN when missing
};

struct WaveformFile {
  Configuration cfg;
  DataRecords dat;
};

// Lines of a configuration text; every one must end with CR LF.
std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // Only the EXPECT macros are used in the functions that return a value, as the ASSERT ones
    // return without a value on failure. Each such function must therefore still give its caller
    // something usable after a failed check.
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF: " << text.substr(start);
    // Without this break the next start would be npos + 2, which wraps round to 1, and the text
    // would be read again from its beginning.
    if (end == std::string::npos) break;
    const std::string line = text.substr(start, end - start);
    // The search above stops only at the pair, so a lone CR or LF would otherwise stay hidden
    // inside a line.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a bare line end in " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// std::stoi stops quietly at the first character that isn't a digit, so "12x" would pass as 12.
// Comparing the number of characters used with the length catches that. Text without a leading
// number throws.
int whole(const std::string& text) {
  std::size_t used = 0;
  const int v = std::stoi(text, &used);
  EXPECT_EQ(used, text.size()) << text;
  return v;
}

// Reads the lines strictly in order, since nothing but their position tells them apart: the
// channel counts in the second line decide how many channel lines come before the line frequency,
// and nrates how many rate lines come before the two moments.
Configuration parse_configuration(const std::string& text) {
  const std::vector<std::string> lines = crlf_lines(text);
  Configuration c;
  std::size_t n = 0;
  // Takes the next line and checks its number of fields. After a failed check the result is still
  // resized to that number, so the indexing below stays in range and the missing fields read as
  // empty strings.
  auto next = [&](std::size_t fields) {
    EXPECT_LT(n, lines.size()) << "the configuration ends early";
    std::vector<std::string> f =
        n < lines.size() ? split(lines[n++], ',') : std::vector<std::string>{};
    // n has already moved past the line that was read, so it is the line's number counted from
    // one, and lines[n - 1] is its text.
    EXPECT_EQ(f.size(), fields) << "line " << n << ": " << (n <= lines.size() ? lines[n - 1] : "");
    f.resize(fields);
    return f;
  };
  auto f = next(3);
  c.station = f[0];
  c.device = f[1];
  c.revision = whole(f[2]);
  f = next(3);
  c.total = whole(f[0]);
  // The counts carry a letter, as in "4A" and "0D" for four analog and no digital channels. The
  // letter is cut off before the number is read.
  EXPECT_TRUE(f[1].ends_with("A") && f[2].ends_with("D")) << f[1] << "," << f[2];
  c.analog = whole(f[1].substr(0, f[1].size() - 1));
  c.digital = whole(f[2].substr(0, f[2].size() - 1));
  // Channel numbers start at 1 and must rise without gaps. The scale, offset and skew may have
  // decimals, while the smallest and largest stored values must be whole numbers.
  for (int i = 0; i < c.analog; ++i) {
    f = next(13);
    EXPECT_EQ(whole(f[0]), i + 1);
    c.channels.push_back({f[1], f[2], f[4], std::stod(f[5]), std::stod(f[6]), whole(f[8]),
                          whole(f[9]), f[10], f[11], f[12]});
    EXPECT_EQ(std::stod(f[7]), 0.0);  // skew
  }
  // Digital channel lines are stepped over with only their field count checked. They must still be
  // consumed, or the line frequency would be read from the wrong line.
  for (int i = 0; i < c.digital; ++i) next(5);
  c.line_frequency = next(1)[0];
  c.nrates = whole(next(1)[0]);
  // With nrates 0 there is still one rate line, whose rate is 0 and whose endsamp is the record
  // count. The impulse record uses this form because its samples are unevenly spaced.
  for (int i = 0; i < std::max(c.nrates, 1); ++i) {
    f = next(2);
    c.rates.emplace_back(std::stod(f[0]), std::stol(f[1]));
  }
  f = next(2);
  c.first_date = f[0];
  c.first_time = f[1];
  f = next(2);
  c.trigger_date = f[0];
  c.trigger_time = f[1];
  c.file_type = next(1)[0];
  c.timemult = std::stod(next(1)[0]);
  // Whatever follows timemult is kept as whole lines: the 1999 form must have none and the 2013
  // form exactly two, which expect_configuration compares.
  c.extra.assign(lines.begin() + static_cast<long>(std::min(n, lines.size())), lines.end());
  return c;
}

// Splits the data into records of equal size: a 4-byte number, a 4-byte timestamp, the analog
// values and one 16-bit word for each 16 digital channels or part of them. Four analog channels
// take 8 + 4 x 2 = 16 bytes as BINARY and 8 + 4 x 4 = 24 as FLOAT32.
DataRecords parse_data(const Configuration& c, const std::vector<std::uint8_t>& bytes) {
  const std::size_t width = c.file_type == "BINARY" ? 2 : 4;
  const std::size_t record_size = 8 + width * static_cast<std::size_t>(c.analog) +
                                  2 * static_cast<std::size_t>((c.digital + 15) / 16);
  DataRecords d;
  EXPECT_EQ(bytes.size() % record_size, 0u) << "trailing bytes after the last record";
  const std::size_t count = bytes.size() / record_size;
  // The rate list can't be empty here, because parse_configuration reads at least one rate line
  // even for nrates 0.
  EXPECT_EQ(static_cast<long>(count), c.rates.back().second) << "endsamp is not the record count";
  // Puts together a little-endian number whatever the byte order of the machine. The top byte is
  // made unsigned before the shift, since shifting a byte of 128 or more by 24 would not fit in an
  // int.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                      static_cast<std::uint32_t>(bytes[at + 3]) << 24);
  };
  for (std::size_t r = 0; r < count; ++r) {
    const std::size_t at = r * record_size;
    d.number.push_back(u32(at));
    d.timestamp.push_back(u32(at + 4));
    std::vector<double> values;
    for (int k = 0; k < c.analog; ++k) {
      const std::size_t v = at + 8 + width * static_cast<std::size_t>(k);
      double x = 0;
      bool missing = false;
      if (c.file_type == "BINARY") {
        // The cast to 16 bits brings back the sign: the bytes 00 80 give 32768, which becomes
        // -32768. That number marks a missing sample and lies outside the -2048 to 2047 given in
        // the channel lines.
        const auto raw = static_cast<std::int16_t>(bytes[v] | bytes[v + 1] << 8);
        missing = raw == -32768;
        x = raw;
      } else if (c.file_type == "FLOAT32") {
        // The four bytes are the bit pattern of the float, so they are copied over rather than
        // converted as a number. Here NaN is the mark of a missing sample.
        float f = 0;
        const std::uint32_t bits = u32(v);
        std::memcpy(&f, &bits, 4);
        missing = std::isnan(f);
        x = f;
      } else {
        ADD_FAILURE() << "file type " << c.file_type;
      }
      const AnalogLine& ch = c.channels[static_cast<std::size_t>(k)];
      // A missing sample becomes NaN in both file types, so that later steps can tell it from a
      // true zero without knowing the file type.
      values.push_back(missing ? std::nan("") : ch.a * x + ch.b);
    }
    d.value.push_back(std::move(values));
  }
  return d;
}

// The configuration has to be parsed first, as the record size and the scaling of the data come
// from it.
WaveformFile read_cfg_dat(const fs::path& cfg, const fs::path& dat) {
  WaveformFile w;
  w.cfg = parse_configuration(read_text(cfg));
  w.dat = parse_data(w.cfg, read_bytes(dat));
  return w;
}

// The combined file: CFG, INF and HDR sections, then the data section with its byte count.
WaveformFile read_cff(const fs::path& path) {
  // The whole file is held as one string, binary data included, and the sections are found by
  // their marker lines. Searching from the front finds the data marker before any bytes of the
  // data itself.
  const std::string text = read_text(path);
  const std::string cfg_mark = "--- file type: CFG ---\r\n";
  const std::string inf_mark = "--- file type: INF ---\r\n";
  const std::string hdr_mark = "--- file type: HDR ---\r\n";
  // The marker says BINARY even though file_type in the configuration is FLOAT32. The number after
  // the colon is the byte count of the data.
  const std::string dat_mark = "--- file type: DAT BINARY: ";
  const std::size_t inf = text.find(inf_mark);
  const std::size_t hdr = text.find(hdr_mark);
  const std::size_t dat = text.find(dat_mark);
  EXPECT_TRUE(text.starts_with(cfg_mark));
  EXPECT_TRUE(inf != std::string::npos && hdr > inf && dat > hdr && dat != std::string::npos);
  WaveformFile w;
  // A file without a data section has nothing to measure, so an empty result goes back after the
  // failed check above.
  if (dat == std::string::npos) return w;
  w.cfg = parse_configuration(text.substr(cfg_mark.size(), inf - cfg_mark.size()));
  const std::size_t end = text.find(" ---\r\n", dat);
  // The byte count stands between the marker and the closing dashes: "--- file type: DAT BINARY:
  // 48 ---" declares 48.
  const long declared = std::stol(text.substr(dat + dat_mark.size(), end - dat - dat_mark.size()));
  // The end of the marker line, a blank, three dashes, CR and LF, is 6 characters long, and the
  // data begins right after it.
  const std::size_t data = end + 6;
  // The declared count must reach exactly to the end of the file, so neither a missing byte nor
  // one appended after the data goes unnoticed.
  EXPECT_EQ(static_cast<long>(text.size() - data), declared);
  w.dat = parse_data(w.cfg,
                     std::vector<std::uint8_t>(text.begin() + static_cast<long>(data), text.end()));
  return w;
}

// ---- The program directory ----

class ExportBed {
 public:
  // Builds a program directory holding one location, which the tests address as site 0001 and
  // whose name is "Test site". The frequency is in tenths of a hertz, so 600 is 60 Hz. The
  // scenario goes through the import command itself, so a failed import shows up here.
  explicit ExportBed(const std::string& scenario, int frequency_tenths = 600) {
    fs::copy_file(fs::path(QVR_BINARY_DIR) / "433QVR.HLP", dir_ / "433QVR.HLP");
    EXPECT_TRUE(shell::store_frequency_field(dir_, shell::frequency_field_text(frequency_tenths)));
    EXPECT_TRUE(
        database::write_file_atomic(dir_ / "SCEN.TRN", testkit::scenario_transfer_file(scenario)));
    EXPECT_EQ(tool({"import", (dir_ / "SCEN.TRN").string(), "Test site"}), 0) << err();
  }

  // Runs a command inside the test process and returns its exit code. Both streams are emptied
  // first, so out() and err() hold the text of the latest run only and must be read before the
  // next one.
  int tool(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return run(args, dir_, out_, err_);
  }
  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }
  const fs::path& dir() const { return dir_; }
  database::LocationPaths paths() const { return database::LocationPaths(dir_); }

  // The rows of a CSV file as Python's csv module reads them.
  std::vector<std::vector<std::string>> csv_rows(const std::string& file) const {
    // The Python script prints the rows as JSON, which the shell redirects to a file beside the
    // CSV file. The rows include the header row, so data starts at index 1.
    const fs::path json = dir_ / (file + ".json");
    const std::string command = "python3 " QVR_SOURCE_DIR "/tools/qvrtool/read_csv.py '" +
                                (dir_ / file).string() + "' > '" + json.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return nlohmann::json::parse(read_text(json)).get<std::vector<std::vector<std::string>>>();
  }

 private:
  // Must stay above dir_, which is initialised from it, as members are initialised in the order of
  // their declaration.
  testkit::TempDirectory temp_{"export"};
  fs::path dir_ = temp_.path();
  std::ostringstream out_, err_;
};

// ---- What the event display decodes ----

struct Displayed {
  IndexRecord record;
  display::DecodedSamples samples;
  // The physical value of sample i: the decoded number times the record's scale, worked out in
  // double. The exported values are compared with this product. i must be below the number of
  // samples.
  double value(std::size_t i) const {
    return static_cast<double>(samples.values[i]) * static_cast<double>(record.waveform_scale);
  }
};

// The channel records of an event as the single-channel display steps through them (by
// number, then F while the event and its curves go on), each loaded and decoded.
std::vector<Displayed> displayed_channels(const ExportBed& bed, int event) {
  const display::IndexFileSource index(bed.paths().index_file("0001"));
  display::LoaderPosition position;
  // The search starts from this event number: step 0 finds the event's own record, and each +1
  // below moves to the next one, carrying the position along.
  position.current_event_number = event;
  std::vector<Displayed> out;
  display::FoundRecord found = display::find_record(index, position, 0);
  // Stops at the first record that is not a waveform or belongs to another event. For an event
  // without a waveform the result is empty, which the callers check for.
  while (found.result == database::kTypeWaveform && found.record.event_number == event) {
    auto data = display::load_waveform_samples(bed.paths().graph_file("0001"), found.record);
    EXPECT_TRUE(data.has_value());
    if (!data) break;
    out.push_back({found.record, data->samples});
    found = display::find_record(index, position, +1);
  }
  return out;
}

// Lists each waveform event once although it has a record for each channel. Only a repeat of the
// last number is dropped, which relies on the records of an event standing together in the index:
// 7, 7, 7, 10 gives 7 and 10.
std::vector<int> waveform_events(const ExportBed& bed) {
  const display::IndexFileSource index(bed.paths().index_file("0001"));
  std::vector<int> events;
  for (int n = display::kFirstEventRecord; n <= index.record_count(); ++n) {
    const auto r = index.record(n);
    if (r && r->type == database::kTypeWaveform &&
        (events.empty() || events.back() != r->event_number)) {
      events.push_back(r->event_number);
    }
  }
  return events;
}

// "dd/mm/yyyy" and "hh:mm:ss.ssssss" of an index record's moment.
std::pair<std::string, std::string> record_moment(const IndexRecord& r) {
  // The two-digit year is read as 1980 to 2079: "12/31/99" becomes "31/12/1999", while a year of
  // 05 becomes 2005.
  const std::string mdy = date_text(r.date);  // mm/dd/yy
  const int yy = std::stoi(mdy.substr(6, 2));
  const std::string date = mdy.substr(3, 2) + "/" + mdy.substr(0, 2) + "/" +
                           std::to_string(yy < 80 ? 2000 + yy : 1900 + yy);
  char fraction[16];
  // The record's time counts hundredths of a second, so the last four of the six decimals are
  // zeros: 10:00:00.07 ends in ".070000".
  std::snprintf(fraction, sizeof fraction, ".%02d0000", static_cast<int>(r.time % 100));
  return {date, time_text_seconds(r.time) + fraction};
}

// The tick of the earliest sample off the 256-tick grid: where the impulse record starts.
std::int64_t first_impulse_tick(const std::vector<Displayed>& channels) {
  // All channels are searched together because they share one impulse record with one start.
  // Without an impulse the result is the largest 64-bit number, so it is meaningful only for an
  // event that has one.
  std::int64_t first = std::numeric_limits<std::int64_t>::max();
  for (const Displayed& d : channels) {
    for (std::int32_t t : d.samples.ticks) {
      if (t % 256 != 0) first = std::min<std::int64_t>(first, t);
    }
  }
  return first;
}

// Checks one configuration against the index records. The list of channels must not be empty, as
// the first record supplies the site and the moment. The flag selects what is expected of the
// rates, timemult and start of the point record or of the impulse record.
void expect_configuration(const Configuration& c, const std::vector<Displayed>& channels,
                          int revision, int frequency_tenths, bool impulses) {
  const IndexRecord& first = channels.front().record;
  // The site text without its padding (a comma would split the field, so it reads as a
  // blank); a record without site text names the location.
  std::string site = first.site_text;
  // Commas go before the trimming, so one at either end is removed as well. One inside leaves its
  // blank: "TWO, CURRENTS" becomes "TWO  CURRENTS" with two blanks.
  std::replace(site.begin(), site.end(), ',', ' ');
  // For a text of blanks only, the search gives npos, and npos + 1 wraps to 0, so everything is
  // erased. The minimum in the next line then covers the empty string, where erasing from npos
  // would be wrong.
  site.erase(site.find_last_not_of(' ') + 1);
  site.erase(0, std::min(site.find_first_not_of(' '), site.size()));
  EXPECT_EQ(c.station, site.empty() ? "Test site" : site);
  EXPECT_EQ(c.revision, revision);
  EXPECT_EQ(c.total, c.analog + c.digital);
  EXPECT_EQ(c.analog, static_cast<int>(channels.size()));
  EXPECT_EQ(c.digital, 0);
  for (std::size_t k = 0; k < channels.size() && k < c.channels.size(); ++k) {
    const AnalogLine& ch = c.channels[k];
    const IndexRecord& r = channels[k].record;
    EXPECT_EQ(ch.id, std::string(1, static_cast<char>(r.channel)));
    EXPECT_EQ(ch.units, r.channel_units.starts_with("Amps") ? "A" : "V");
    // With no offset, the factor a alone carries the channel's scale, so a stored zero is a
    // physical zero.
    EXPECT_EQ(ch.b, 0.0);
    // The limits describe the stored numbers, not volts or amperes, and are the same for both file
    // types.
    EXPECT_EQ(ch.min, -2048);
    EXPECT_EQ(ch.max, 2047);
    EXPECT_EQ(ch.primary + ch.secondary + ch.ps, "11P");
  }
  // The line frequency is written in whole hertz: 600 tenths give "60" and 500 give "50".
  EXPECT_EQ(c.line_frequency, std::to_string(frequency_tenths / 10));
  if (impulses) {
    // A rate count and rate of zero say that the samples have no fixed spacing, so their times
    // come from the timestamps alone.
    EXPECT_EQ(c.nrates, 0);
    EXPECT_EQ(c.rates.front().first, 0.0);
    // One timestamp unit is one tick here, so the impulse times are exact instead of being rounded
    // to microseconds.
    EXPECT_NEAR(c.timemult * kTicksPerMicrosecond, 1.0, 1e-14);
  } else {
    EXPECT_EQ(c.nrates, 1);
    // One sample for each 256 ticks of a clock of 1,843,200 ticks per second.
    EXPECT_EQ(c.rates.front().first, 7200.0);
    EXPECT_EQ(c.timemult, 1.0);
  }
  const auto [date, time] = record_moment(first);
  if (impulses) {
    // The record starts at its first impulse sample: the event's moment + that tick.
    const std::int64_t tick = first_impulse_tick(channels);
    // Both terms are in microseconds, and a day has 86,400 million of them. An event at
    // 23:59:59.95 is 50,000 microseconds before midnight, so a first impulse later than tick
    // 92,160 falls on the next day.
    const bool next_day =
        first.time * 10'000.0 + static_cast<double>(tick) / kTicksPerMicrosecond >= 86'400e6;
    IndexRecord day = first;
    // The date is a count of days, so adding one carries over the ends of months and years when it
    // is turned into text.
    day.date += next_day ? 1 : 0;
    EXPECT_EQ(c.first_date, record_moment(day).first);
    // Microseconds since midnight from a text "hh:mm:ss.ssssss", taken by fixed positions:
    // 10:00:00.070000 gives 36,000,070,000.
    auto microseconds = [](const std::string& t) {
      return ((std::stoll(t.substr(0, 2)) * 60 + std::stoll(t.substr(3, 2))) * 60 +
              std::stoll(t.substr(6, 2))) *
                 1'000'000 +
             std::stoll(t.substr(9, 6));
    };
    const double after = static_cast<double>(microseconds(c.first_time) - microseconds(time) +
                                             (next_day ? 86'400'000'000 : 0));
    // The start time is text with six decimals while a tick is about 0.54 microseconds, so it can
    // match the tick only to within half a microsecond.
    EXPECT_NEAR(after, static_cast<double>(tick) / kTicksPerMicrosecond, 0.5) << c.first_time;
  } else {
    EXPECT_EQ(c.first_date, date);
    EXPECT_EQ(c.first_time, time);
  }
  // Both records give the event's own moment as the trigger, even though the impulse record starts
  // later.
  EXPECT_EQ(c.trigger_date + c.trigger_time, date + time);
  EXPECT_EQ(c.file_type, revision == 2013 ? "FLOAT32" : "BINARY");
  const std::vector<std::string> extra =
      revision == 2013 ? std::vector<std::string>{"0,0", "F,0"} : std::vector<std::string>{};
  EXPECT_EQ(c.extra, extra);
}

// Every decoded sample of every channel is in one of the two records, at its tick, with its
// value; nothing else is.
void expect_samples(const WaveformFile& points, const WaveformFile* impulses,
                    const std::vector<Displayed>& channels) {
  // Record numbers count from 1 without gaps. Timestamps are whole microseconds, so they may
  // differ from n / 7200 seconds by up to a half: record 2 belongs at 138.9 and may be stamped
  // 139.
  for (std::size_t n = 0; n < points.dat.number.size(); ++n) {
    ASSERT_EQ(points.dat.number[n], n + 1);
    EXPECT_NEAR(points.dat.timestamp[n] * points.cfg.timemult, static_cast<double>(n) * 1e6 / 7200,
                0.5);
  }
  if (impulses) {
    ASSERT_FALSE(impulses->dat.timestamp.empty());
    // Impulse timestamps are relative to the first impulse sample, whose moment is the record's
    // start time. They must rise strictly, so samples of several channels at one tick share a
    // single record.
    EXPECT_EQ(impulses->dat.timestamp.front(), 0u);
    for (std::size_t n = 0; n < impulses->dat.number.size(); ++n) {
      ASSERT_EQ(impulses->dat.number[n], n + 1);
      if (n > 0) {
        EXPECT_GT(impulses->dat.timestamp[n], impulses->dat.timestamp[n - 1]);
      }
    }
  }
  for (std::size_t k = 0; k < channels.size(); ++k) {
    // Collects the samples of one channel from both records by tick. The map puts them in rising
    // order, which lets the loop at the end walk the decoded samples alongside it.
    std::map<std::int64_t, double> read;
    for (std::size_t n = 0; n < points.dat.value.size(); ++n) {
      // Point record n lies at tick n x 256. A missing value adds no entry, so a gap in the file
      // must also be a gap in the decoded samples.
      if (!std::isnan(points.dat.value[n][k]))
        read[static_cast<std::int64_t>(n) * 256] = points.dat.value[n][k];
    }
    if (impulses) {
      for (std::size_t n = 0; n < impulses->dat.value.size(); ++n) {
        const double v = impulses->dat.value[n][k];
        if (std::isnan(v)) continue;
        // Turns the timestamp back into a tick of the event: the first impulse tick plus the
        // timestamp in ticks. The result must lie almost exactly on a whole number, which shows
        // that no time was rounded on the way.
        const double tick =
            static_cast<double>(first_impulse_tick(channels)) +
            impulses->dat.timestamp[n] * impulses->cfg.timemult * kTicksPerMicrosecond;
        const auto at = std::llround(tick);
        EXPECT_NEAR(tick, static_cast<double>(at), 1e-6);
        // emplace refuses a tick that is already in the map, which would mean that the same sample
        // was written to both records.
        EXPECT_TRUE(read.emplace(at, v).second) << "tick " << at << " in both records";
      }
    }
    const Displayed& d = channels[k];
    // Equal counts prove that no sample was lost or added. The check must stop the function on
    // failure, because the loop below indexes the decoded samples with a counter that runs over
    // the map.
    ASSERT_EQ(read.size(), d.samples.values.size())
        << "channel " << static_cast<char>(d.record.channel);
    std::size_t i = 0;
    for (const auto& [tick, value] : read) {
      ASSERT_EQ(tick, d.samples.ticks[i]) << "sample " << i;
      // The tolerance grows with the value but never falls below 1e-9, so values near zero aren't
      // held to an impossibly small difference.
      ASSERT_NEAR(value, d.value(i), 1e-9 * std::max(1.0, std::fabs(d.value(i)))) << "sample " << i;
      ++i;
    }
  }
}

// Exports one event in both revisions and compares each with the decoded channels. A wrong exit
// code or an unexpected impulse file ends the check of this event, as there would be nothing
// sensible to read.
void expect_event_exports(ExportBed& bed, int event, int frequency_tenths) {
  SCOPED_TRACE("event " + std::to_string(event));
  const std::vector<Displayed> channels = displayed_channels(bed, event);
  ASSERT_FALSE(channels.empty());
  bool has_impulses = false;
  for (const Displayed& d : channels) {
    // One sample off the 256-tick grid in any channel is enough for the event to need an impulse
    // record.
    for (std::int32_t t : d.samples.ticks) has_impulses |= t % 256 != 0;
  }
  const std::string stem = "0001_" + std::to_string(event);
  const fs::path out = bed.dir() / "out";
  for (const int revision : {1999, 2013}) {
    SCOPED_TRACE("revision " + std::to_string(revision));
    // Nothing has created "out" beforehand on the first call, so the command has to make the
    // directory itself. The next revision then writes into the one that exists.
    ASSERT_EQ(bed.tool({"comtrade", "0001", std::to_string(event), "out", "--rev",
                        std::to_string(revision)}),
              0)
        << bed.err();
    const bool cff = revision == 2013;
    const WaveformFile points = cff ? read_cff(out / (stem + ".cff"))
                                    : read_cfg_dat(out / (stem + ".cfg"), out / (stem + ".dat"));
    expect_configuration(points.cfg, channels, revision, frequency_tenths, false);
    const fs::path impulse_file = out / (stem + (cff ? "_impulses.cff" : "_impulses.cfg"));
    // Checks both directions: the impulse file must be there when a channel has impulse samples
    // and must not be there when none has.
    ASSERT_EQ(fs::exists(impulse_file), has_impulses);
    std::optional<WaveformFile> impulses;
    if (has_impulses) {
      impulses =
          cff ? read_cff(impulse_file) : read_cfg_dat(impulse_file, out / (stem + "_impulses.dat"));
      expect_configuration(impulses->cfg, channels, revision, frequency_tenths, true);
    }
    expect_samples(points, impulses ? &*impulses : nullptr, channels);
  }
}

TEST(ComtradeExport, EveryWaveformEventOfTheDemoReadsBackAsTheDisplayDecodesIt) {
  ExportBed bed(testkit::shipped_scenario("demo.json"));
  const std::vector<int> events = waveform_events(bed);
  // Keeps the loop below from passing on an empty or nearly empty list.
  ASSERT_GE(events.size(), 3u);
  for (const int event : events) expect_event_exports(bed, event, 600);
}

// A scenario with what the test needs to know about it: the frequency stored in the program
// directory, in tenths of a hertz, and the number of the waveform event to export.
struct ScenarioCase {
  const char* name;
  std::string json;
  int frequency_tenths;
  int event;
};

TEST(ComtradeExport, ScenariosOfOneToFourChannelsRangesImpulsesAndFrequencies) {
  // The cases vary what the export depends on. The comma in "TWO, CURRENTS" would split the
  // station field. Its impulses last 100 and 300 microseconds against a grid step of 138.9, so the
  // second one spans grid samples. Event 10500 tests a file name with five digits.
  const std::vector<ScenarioCase> cases{
      {"one voltage channel on the 0.05 V range", R"({"site": "ONE CHANNEL",
        "setups": [{"setup": 1, "ranges": {"B": 5}}],
        "events": [{"number": 1, "date": "03/01/96", "time": "10:00:00.07", "kind": "waveform",
                    "setup": 1, "cycles": 4, "channels": {"B": {"amplitude": 90}}}]})",
       600, 1},
      {"two current ranges with impulses, one longer than a grid step, 50 Hz default",
       R"({"site": "TWO, CURRENTS",
        "setups": [{"setup": 1, "ranges": {"A": 3, "C": 0}}],
        "events": [{"number": 1, "date": "12/31/99", "time": "23:59:59.95", "kind": "waveform",
                    "setup": 1, "frequency_hz": 50, "cycles": 5,
                    "channels": {"A": {"amplitude": 4000,
                                       "impulses": [{"at_ms": 20, "peak": 6000, "duration_us": 100}]},
                                 "C": {"amplitude": 10,
                                       "impulses": [{"at_ms": 30, "peak": -14, "duration_us": 300,
                                                     "ring_khz": 5}]}}}]})",
       500, 1},
      {"four channels, an event number above 9999", R"({"site": "BIG NUMBERS",
        "setups": [{"setup": 1, "ranges": {"A": 4, "B": 4, "C": 5, "D": 1}}],
        "events": [{"number": 9998, "date": "03/01/96", "time": "08:00:00", "kind": "power", "state": "on"},
                   {"number": 10500, "time": "08:00:01.00", "kind": "waveform", "setup": 1, "cycles": 3,
                    "channels": {"A": {"amplitude": 300,
                                       "impulses": [{"at_ms": 10, "peak": 900, "duration_us": 50}]},
                                 "B": {"amplitude": 300}, "C": {"amplitude": 80},
                                 "D": {"amplitude": 40}}}]})",
       600, 10500},
      {"the shipped 50 Hz record of A and C", testkit::shipped_scenario("waveform_ac.json"), 500,
       1},
  };
  for (const ScenarioCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so that its location is again site 0001 and no file of the
    // case before it is found.
    ExportBed bed(c.json, c.frequency_tenths);
    expect_event_exports(bed, c.event, c.frequency_tenths);
  }
}

// ---- Bad input ----

TEST(ExportCommands, BadInputGivesOneLineExitOneAndNoFile) {
  // Exit code 1 stands for a well-formed command that can't be carried out. Each case must explain
  // itself in one line and leave the output directory empty.
  ExportBed bed(testkit::shipped_scenario("demo.json"));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases{
      {"unknown site", {"comtrade", "0042", "7", "out"}, "no location with site ID 0042"},
      {"event not in the location", {"samples", "0001", "999", "out/s.csv"}, "event 999 is not in"},
      {"event without waveform", {"comtrade", "0001", "4", "out"}, "event 4 has no waveform"},
      {"render of an unknown event", {"render", "0001", "999", "out/r.png"}, "event 999"},
      {"a file in a missing directory",
       {"samples", "0001", "7", "out/no/s.csv"},
       "/out/no/s.csv: no such directory"},
      {"a picture in a missing directory",
       {"render", "0001", "7", "out/no/r.png"},
       "/out/no/r.png: no such directory"},
      {"an output directory in a missing one",
       {"comtrade", "0001", "7", "out/no/dir"},
       "/out/no/dir: no such directory"},
  };
  // The directory exists so that a command would be able to write there. An empty directory
  // afterwards then shows that it really wrote nothing.
  fs::create_directories(bed.dir() / "out");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(bed.tool(c.args), 1);
    EXPECT_NE(bed.err().find(c.message), std::string::npos) << bed.err();
    // err() returns a new string on every call, so a copy is needed for both iterators to belong
    // to the same text.
    const std::string err = bed.err();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(fs::is_empty(bed.dir() / "out"));
  }

  // A graph file cut short: the samples of event 10 lie outside it.
  const fs::path graph = bed.paths().graph_file("0001");
  // The full contents are kept so that they can be put back before the index file is tested.
  const auto whole_graph = read_bytes(graph);
  // Must run before the file is cut, since it decodes the samples that are about to be removed.
  const auto channels = displayed_channels(bed, 10);
  ASSERT_FALSE(channels.empty());
  // The file now ends where the samples of the last channel begin, so that channel is the one
  // every message must name. This includes the render of channel A, although the last channel of
  // event 10 is D.
  fs::resize_file(graph, static_cast<std::uintmax_t>(channels.back().record.data_offset));
  EXPECT_EQ(bed.tool({"comtrade", "0001", "10", "out"}), 1);
  EXPECT_NE(bed.err().find("GRAF0001.DTA is damaged"), std::string::npos) << bed.err();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"samples", "0001", "10", "out/s.csv"},
           {"render", "0001", "10", "out/r.png"},
           {"render", "0001", "10", "out/r.png", "--screen", "bars"},
           {"render", "0001", "10", "out/r.png", "--channel", "A"}}) {
    EXPECT_EQ(bed.tool(args), 1) << args[0];
    EXPECT_EQ(bed.err(), "qvrtool: GRAF0001.DTA is damaged: the samples of event 10 channel " +
                             std::string(1, static_cast<char>(channels.back().record.channel)) +
                             " lie outside the file\n");
  }
  EXPECT_TRUE(fs::is_empty(bed.dir() / "out"));
  // With the graph file whole again, a failure below can only come from the index file.
  ASSERT_TRUE(database::write_file_atomic(graph, whole_graph));

  // An index file whose header counts more records than it holds.
  const fs::path index = bed.paths().index_file("0001");
  // Removes one record from the end while the header still counts it.
  fs::resize_file(index, fs::file_size(index) - database::kIndexRecordSize);
  EXPECT_EQ(bed.tool({"events", "0001"}), 1);
  EXPECT_EQ(bed.err(),
            "qvrtool: INDX0001.DTA is damaged: its record count does not match its length\n");
  // The damage must be found before the first line is printed, so that nobody takes a partial list
  // for a complete one.
  EXPECT_EQ(bed.out(), "");
}

TEST(ExportCommands, UsageErrorsExitTwo) {
  // Exit code 2 stands for a command line that is itself wrong. The cases cover missing arguments,
  // an unknown option, an event that is not a number, and names or numbers outside the accepted
  // set. The message must show the usage of the command that was called.
  ExportBed bed(testkit::shipped_scenario("demo.json"));
  const std::vector<std::vector<std::string>> cases{
      {"events"},
      {"events", "0001", "--tsv"},
      {"comtrade", "0001", "7"},
      {"comtrade", "0001", "7", "out", "--rev", "2001"},
      {"comtrade", "0001", "seven", "out"},
      {"trend", "0001", "power", "t.csv"},
      {"harmonics", "0001", "7", "E", "h.csv"},
      {"harmonics", "0001", "7", "A", "h.csv", "--frequency", "70"},
      {"render", "0001", "7", "r.png", "--screen", "zoom"},
      {"render", "0001", "7", "r.png", "--scale", "3"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(bed.tool(args), 2) << args[0] << " " << args.back();
    EXPECT_NE(bed.err().find("usage: qvrtool " + args[0]), std::string::npos) << bed.err();
  }
  // These are the output names used in the cases, so a command that wrote before it had checked
  // all its arguments would be caught.
  for (const char* name : {"out", "t.csv", "h.csv", "r.png"})
    EXPECT_FALSE(fs::exists(bed.dir() / name));
}

// ---- CSV files through Python's csv module ----

float as_float(const std::string& text) { return std::stof(text); }

TEST(CsvExport, EventListReadsBackAsTheIndexRecords) {
  ExportBed bed(testkit::shipped_scenario("demo.json"));
  ASSERT_EQ(bed.tool({"events", "0001", "--csv"}), 0) << bed.err();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // Python opens the file. Binary mode keeps the line ends as they were printed.
  std::ofstream(bed.dir() / "events.csv", std::ios::binary) << bed.out();
  const auto rows = bed.csv_rows("events.csv");
  ASSERT_FALSE(rows.empty());
  const std::vector<std::string>& header = rows.front();
  // Columns are looked up by their name in the header row, so the test doesn't depend on their
  // order.
  auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };

  const display::IndexFileSource index(bed.paths().index_file("0001"));
  // Every record, those the display steps over marked.
  std::vector<IndexRecord> records;
  for (int n = display::kFirstEventRecord; n <= index.record_count(); ++n) {
    const auto r = index.record(n);
    if (r) records.push_back(*r);
  }
  ASSERT_EQ(rows.size(), records.size() + 1);
  int hidden = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const IndexRecord& r = records[i];
    const std::vector<std::string>& row = rows[i + 1];
    ASSERT_EQ(row.size(), header.size());
    EXPECT_EQ(row[column("event")], std::to_string(r.event_number));
    EXPECT_EQ(row[column("display")], display::is_hidden_type(r.type) ? "hidden" : "shown");
    hidden += display::is_hidden_type(r.type);
    const auto [date, time] = record_moment(r);
    // The date is turned round from day first to year first, and 11 characters of the time keep
    // the hundredths: 1 March 1996 at 10:00:00.07 reads "1996-03-01T10:00:00.07".
    EXPECT_EQ(row[column("time")], date.substr(6, 4) + "-" + date.substr(3, 2) + "-" +
                                       date.substr(0, 2) + "T" + time.substr(0, 11));
    if (r.type == database::kTypeWaveform || r.type >= database::kTypeRmsBase) {
      EXPECT_EQ(row[column("channel")], std::string(1, static_cast<char>(r.channel)));
      // Compared without tolerance: the printed text must have enough digits to give back exactly
      // the same float.
      EXPECT_EQ(as_float(row[column("rms_max")]), r.rms_maximum);
      EXPECT_EQ(as_float(row[column("rms_min")]), r.rms_minimum);
      EXPECT_EQ(as_float(row[column("rms_value")]), r.rms_value);
      EXPECT_EQ(as_float(row[column("high_limit")]), r.high_limit);
      EXPECT_EQ(as_float(row[column("low_limit")]), r.low_limit);
    }
    if (r.type == database::kTypeWaveform) {
      EXPECT_EQ(as_float(row[column("impulse_peak_pos")]), r.impulse_peak_positive);
      EXPECT_EQ(as_float(row[column("impulse_peak_neg")]), r.impulse_peak_negative);
      // The duration counts ticks, of which there are 1,843,200 in a second: a count of 921,600 is
      // half a second.
      EXPECT_NEAR(std::stod(row[column("duration_s")]), r.duration_count / 1843200.0, 1e-12);
    }
    if (r.type == database::kTypeSensor || r.type == database::kTypeFrequency) {
      // A from value of -1 means that the record has no earlier value. The cell must then be
      // empty, as a printed -1 would look like a measurement.
      EXPECT_EQ(row[column("from")].empty(), r.value1 == -1.0f);
      if (!row[column("from")].empty()) {
        EXPECT_EQ(as_float(row[column("from")]), r.value1);
      }
    }
  }
  // Makes sure the demo has at least one record that the display steps over, or the check of the
  // display column would prove less than it seems.
  EXPECT_GT(hidden, 0);
}

TEST(CsvExport, SamplesReadBackAsTheDisplayDecodesThem) {
  ExportBed bed(testkit::shipped_scenario("demo.json"));
  ASSERT_EQ(bed.tool({"samples", "0001", "10", "s.csv"}), 0) << bed.err();
  const auto rows = bed.csv_rows("s.csv");
  const std::vector<Displayed> channels = displayed_channels(bed, 10);
  ASSERT_EQ(rows.front(),
            (std::vector<std::string>{"tick", "time_s", "A_V", "B_V", "C_V", "D_A", "impulse"}));
  // For each channel, the index of the decoded sample expected next. It moves only when a row has
  // a value for that channel, so the order of the rows is checked along with the values.
  std::vector<std::size_t> next(channels.size(), 0);
  int impulse_rows = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto tick = std::stol(rows[r][0]);
    EXPECT_DOUBLE_EQ(std::stod(rows[r][1]), static_cast<double>(tick) / 1843200.0);
    impulse_rows += !rows[r][6].empty();
    for (std::size_t k = 0; k < channels.size(); ++k) {
      const Displayed& d = channels[k];
      // A row exists for a tick at which some channel has a sample; the others leave their cell
      // empty there.
      if (rows[r][2 + k].empty()) continue;
      ASSERT_LT(next[k], d.samples.ticks.size());
      EXPECT_EQ(d.samples.ticks[next[k]], tick);
      // An exact comparison of doubles, so the text must not lose a single bit of the product of
      // sample and scale.
      EXPECT_EQ(std::stod(rows[r][2 + k]), d.value(next[k]));
      const bool off_grid = tick % 256 != 0;
      // The last column holds the letters of the channels whose sample at this tick is an impulse
      // sample, so a channel with a value must be named there exactly when the tick is off the
      // grid.
      EXPECT_EQ(rows[r][6].find(static_cast<char>(d.record.channel)) != std::string::npos,
                off_grid);
      ++next[k];
    }
  }
  // Each cursor has to end at the channel's sample count. Without this, samples missing at the end
  // of the file would go unnoticed.
  for (std::size_t k = 0; k < channels.size(); ++k)
    EXPECT_EQ(next[k], channels[k].samples.values.size());
  EXPECT_GT(impulse_rows, 0);
}

// A plot cache file in memory.
class MemoryCacheFile final : public database::CacheFile {
 public:
  bool open(const std::string&) override { return true; }
  bool close() override { return true; }
  bool write(std::uint32_t position, std::span<const std::uint8_t> data) override {
    // Grows the buffer to fit the write. A gap left by a write beyond the end is filled with
    // zeros.
    if (bytes_.size() < position + data.size()) bytes_.resize(position + data.size());
    std::copy(data.begin(), data.end(), bytes_.begin() + position);
    return true;
  }
  bool read(std::uint32_t position, std::span<std::uint8_t> buffer) override {
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      // Bytes beyond the end read as zeros and the read still succeeds, so the cache sees a blank
      // file at first.
      buffer[i] = position + i < bytes_.size() ? bytes_[position + i] : 0;
    }
    return true;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Loads each plot the way the program does, picks out the records that belong to it and compares
// them with the rows of the trend command, in the same order.
TEST(CsvExport, TrendRecordsReadBackAsThePlotDataLoadBuildsThem) {
  ExportBed bed(testkit::shipped_scenario("demo.json"));
  struct Case {
    const char* name;
    plots::PlotChoice choice;
  };
  for (const Case c :
       {Case{"rms", plots::PlotChoice::RmsImpulse}, Case{"frequency", plots::PlotChoice::Frequency},
        Case{"sensor", plots::PlotChoice::Sensor}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(bed.tool({"trend", "0001", c.name, "t.csv"}), 0) << bed.err();
    const auto rows = bed.csv_rows("t.csv");

    // Declared before the cache that is built on it, so that it is destroyed after it.
    MemoryCacheFile file;
    database::PlotCache cache(file, bed.dir());
    cache.open();
    database::ActiveLocation active;
    active.name = "Test site";
    // Pads the name with blanks to a fixed width of 42 characters.
    active.name.resize(42, ' ');
    active.site_id = "0001";
    const database::LocationPaths paths = bed.paths();
    plots::PlotLoadIo io{cache, paths, active};
    const plots::LoadResult loaded = plots::load_plot_data(c.choice, io);
    ASSERT_EQ(loaded.outcome, plots::LoadOutcome::Loaded);
    const display::IndexFileSource index(bed.paths().index_file("0001"));
    std::vector<std::pair<plots::PlotRecord, IndexRecord>> drawn;
    for (int i = 0; i < loaded.summary.record_count; ++i) {
      const plots::PlotRecord p = plots::PlotRecord::decode(cache.get(i));
      const bool power = p.kind == plots::kPowerOnKind || p.kind == plots::kPowerOffKind;
      // The load keeps a plot record for every index record, of whatever kind. Only those of the
      // chosen kind belong in the file, together with power records, which the frequency export
      // leaves out.
      if (p.kind == plots::plot_kind_of(c.choice) ||
          (power && c.choice != plots::PlotChoice::Frequency)) {
        // Plot record i stems from the index record that is i places after the first event record.
        // The index record is needed because it still tells an absent value from the one the plot
        // puts in its place.
        const auto r = index.record(display::kFirstEventRecord + i);
        ASSERT_TRUE(r.has_value());
        drawn.emplace_back(p, *r);
      }
    }
    // The records were decoded into the list above, so the cache is no longer needed for the
    // comparison.
    cache.close();
    ASSERT_EQ(rows.size(), drawn.size() + 1);
    // A value the record does not carry is an empty cell, not the plot's stand-in.
    auto expect_value = [](const std::string& cell, bool carried, float drawn_value) {
      EXPECT_EQ(cell.empty(), !carried) << cell;
      if (carried && !cell.empty()) {
        EXPECT_EQ(as_float(cell), drawn_value);
      }
    };
    std::set<std::string> kinds;
    int initial = 0, limit = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      const auto& [p, r] = drawn[i];
      const auto& row = rows[i + 1];
      EXPECT_EQ(row[0], std::to_string(p.event_number));
      kinds.insert(row[2]);
      if (p.kind == plots::kPowerOnKind || p.kind == plots::kPowerOffKind) {
        // Power and monitoring records share the same plot kinds. A value2 of 256 in the index
        // record is what tells monitoring from power.
        EXPECT_EQ(row[2], std::string(r.value2 == 256 ? "monitoring" : "power") +
                              (p.kind == plots::kPowerOnKind ? " on" : " off"));
        // These rows have no measured values to compare, so the checks below don't apply to them.
        continue;
      }
      if (c.choice == plots::PlotChoice::RmsImpulse) {
        // For types 17 to 20 the plot's third value is the previous value, and for other RMS
        // records it is the RMS value. The file has a column for each, and the one that doesn't
        // apply must be empty.
        const bool limit_event = r.type >= 17 && r.type <= 20;
        const bool waveform = r.type == database::kTypeWaveform;
        limit += limit_event;
        EXPECT_EQ(row[3], std::string(1, static_cast<char>(p.channel)));
        EXPECT_EQ(as_float(row[5]), p.value_a);
        EXPECT_EQ(as_float(row[6]), p.value_b);
        expect_value(row[7], !limit_event, p.value_c);  // rms_value
        expect_value(row[8], limit_event, p.value_c);   // previous_value
        EXPECT_EQ(as_float(row[9]), p.high_limit);
        EXPECT_EQ(as_float(row[10]), p.low_limit);
        // Only waveform records carry impulse peaks. For other records the cells must be empty,
        // whatever the plot record holds.
        expect_value(row[11], waveform, p.impulse_positive());
        expect_value(row[12], waveform, p.impulse_negative());
      } else {
        // The frequency and sensor files have the same pair of from and to values, but the sensor
        // file has two more columns before it.
        const std::size_t from = c.choice == plots::PlotChoice::Frequency ? 3 : 5;
        initial += r.value1 == -1.0f;
        expect_value(row[from], r.value1 != -1.0f, p.value_a);
        EXPECT_EQ(as_float(row[from + 1]), p.value_b);
      }
    }
    // The demo holds each case: initial events, limit events, monitoring on and off.
    if (c.choice == plots::PlotChoice::RmsImpulse) {
      EXPECT_GT(limit, 0);
      EXPECT_TRUE(kinds.contains("monitoring on") && kinds.contains("RMS NORMAL_TO_LO"))
          << kinds.size();
    } else {
      EXPECT_GT(initial, 0);
    }
  }
}

// The analysis of the harmonic screen itself: the event display at the event and channel,
// "T.h.d.", then "Analysis".
std::optional<display::HarmonicAnalysis> screen_analysis(const ExportBed& bed, int event,
                                                         char channel, int frequency_tenths) {
  // The input keeps a plain pointer to the clock, so it has to be made before the clock is moved
  // into the console. The pointer stays valid, because the move passes on ownership and leaves the
  // object where it is.
  auto clock = std::make_unique<platform::VirtualClock>();
  auto input = std::make_unique<platform::QueueInput>(clock.get());
  platform::Console console(std::move(clock), std::move(input),
                            std::make_unique<platform::HeadlessPresenter>());
  const ui::ColourTable colours = ui::ColourTable::for_set(ui::ColourSet::Colour);
  display::EventDisplaySettings settings;
  int topic = 1;
  database::ActiveLocation active;
  active.site_id = "0001";
  display::EventDisplayContext context{console,  colours, bed.paths(),      active,
                                       settings, topic,   frequency_tenths, {}};
  std::optional<display::HarmonicAnalysis> result;
  // Called by the event display when the T key asks for the harmonic screen. The screen lives only
  // as long as this call, so its analysis is copied out to the result.
  context.hooks.harmonic_screen = [&](const display::ShownWaveform& shown) {
    display::HarmonicScreen screen(context, shown);
    screen.start();
    // The screen may first wait in its window view, where the A key starts the analysis.
    if (screen.status().view == display::HarmonicView::Window) screen.handle_key('A');
    if (screen.analysis()) result = *screen.analysis();
  };
  display::EventDisplay shown(context);
  EXPECT_TRUE(shown.start(display::EventRequest::by_number(event)));
  while (shown.status().current_channel != channel) shown.handle_key('F');
  // Runs the hook above. If no analysis came about, the result is still empty, and the caller's
  // assertion reports it.
  shown.handle_key('T');
  return result;
}

// Runs the command and the screen on the same event with the same frequency, once with the stored
// 60 Hz and once with 57.6 Hz given as an option, and compares the table row by row.
TEST(CsvExport, HarmonicTableReadsBackAsTheHarmonicScreenComputesIt) {
  ExportBed bed(testkit::shipped_scenario("demo.json"));
  struct Case {
    char channel;
    std::vector<std::string> options;
    int tenths;
  };
  for (const Case& c : {Case{'A', {}, 600}, Case{'D', {"--frequency", "57.6"}, 576}}) {
    SCOPED_TRACE(std::string(1, c.channel));
    std::vector<std::string> args{"harmonics", "0001", "7", std::string(1, c.channel), "h.csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(bed.tool(args), 0) << bed.err();
    const auto rows = bed.csv_rows("h.csv");
    const auto analysis = screen_analysis(bed, 7, c.channel, c.tenths);
    ASSERT_TRUE(analysis.has_value());
    // One header row, 50 harmonics and three rows of distortion: total, odd and even, in that
    // order.
    ASSERT_EQ(rows.size(), 1u + 50 + 3);
    EXPECT_EQ(rows[0][1], c.channel == 'D' ? "amplitude_A" : "amplitude_V");
    for (int h = 1; h <= 50; ++h) {
      const auto& row = rows[static_cast<std::size_t>(h)];
      EXPECT_EQ(row[0], std::to_string(h));
      // The screen keeps amplitudes in hundredths of a volt or ampere, so 12,000 there is 120 in
      // the file.
      EXPECT_EQ(std::stod(row[1]), analysis->value(h).amplitude / 100.0);
      // The percentage is compared from the second harmonic on.
      if (h > 1) {
        EXPECT_EQ(std::stod(row[2]), analysis->value(h).percent);
      }
      EXPECT_EQ(std::stoi(row[3]), analysis->value(h).phase_degrees);
      // Every row repeats the frequency used for the analysis; it is not the frequency of the
      // harmonic in that row.
      EXPECT_EQ(std::stod(row[4]), c.tenths / 10.0);
    }
    EXPECT_EQ(rows[51][0], "THD");
    EXPECT_EQ(std::stod(rows[51][2]), analysis->total_distortion());
    EXPECT_EQ(std::stod(rows[52][2]), analysis->odd_distortion());
    EXPECT_EQ(std::stod(rows[53][2]), analysis->even_distortion());
  }
}

// The site name has both a comma and double quotes. Unless the field is quoted and its quotes are
// doubled, Python would split the name or change it. The line ends must be CR LF.
TEST(CsvExport, FieldsWithCommasAndQuotesAreQuoted) {
  ExportBed bed(R"({"site": "NORTH, \"EAST\" FEEDER",
    "events": [{"number": 1, "date": "03/01/96", "time": "10:00:00", "kind": "power", "state": "on"}]})");
  ASSERT_EQ(bed.tool({"events", "0001", "--csv"}), 0) << bed.err();
  std::ofstream(bed.dir() / "e.csv", std::ios::binary) << bed.out();
  const auto rows = bed.csv_rows("e.csv");
  ASSERT_EQ(rows.size(), 2u);
  const auto site = std::find(rows[0].begin(), rows[0].end(), "site") - rows[0].begin();
  EXPECT_EQ(rows[1][static_cast<std::size_t>(site)], "NORTH, \"EAST\" FEEDER");
  EXPECT_NE(bed.out().find("\r\n"), std::string::npos);
}

// ---- Pictures ----

bool read_png(const fs::path& path, int& width, int& height, std::vector<std::uint32_t>& rgb) {
  // The simplified libpng reader needs the structure cleared and its version set before the first
  // call. On failure the function returns false, and the output values may not have been set.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set between the two calls so that libpng converts any picture to three bytes a pixel, whether
  // it was stored with a palette or not.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return false;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    // Packs a pixel into one number with red at the top, so that pictures can be compared one
    // element for each pixel.
    rgb[i] =
        static_cast<std::uint32_t>(bytes[3 * i] << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i + 2]);
  }
  return true;
}

TEST(RenderExport, PicturesEqualTheHeadlessShotsOf433main) {
  ExportBed bed(testkit::shipped_scenario("demo.json"));
  // 433main at event 7, channel A then D, through the harmonic screens. The shots come before
  // the status line clock is first written; each Space is read (and ignored) by the analysis
  // between two harmonics, so the bar graph is shot once all 50 are done.
  const app::test::Finished run = app::test::run_program(bed.dir(), app::test::kBin / "433qvr", {},
                                                         R"(Alt-L
type "s"
Enter
Alt-E
type "n7"
Enter
shot main_waveform.png
type "t"
shot main_harmonics.png
type "a"
Space 50
shot main_bars.png
type "t"
shot main_text.png
type "x"
type "x"
type "f"
type "f"
type "f"
shot main_channel_d.png
)");
  // The comparison needs the shots, so a failed program run ends the test here and prints what the
  // program said.
  ASSERT_EQ(run.exit_code, 0) << run.output;
  struct Case {
    const char* shot;
    std::vector<std::string> options;
  };
  // The first case has no options, so it also fixes the defaults: the waveform screen and the
  // event's first channel. The last one gives the channel in lower case, which must be accepted.
  const std::vector<Case> cases{
      {"main_waveform.png", {}},
      {"main_harmonics.png", {"--screen", "harmonics"}},
      {"main_bars.png", {"--screen", "bars"}},
      {"main_text.png", {"--screen", "text"}},
      {"main_channel_d.png", {"--channel", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    std::vector<std::string> args{"render", "0001", "7", "r.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(bed.tool(args), 0) << bed.err();
    int w = 0, h = 0, sw = 0, sh = 0;
    std::vector<std::uint32_t> rendered, shot;
    ASSERT_TRUE(read_png(bed.dir() / "r.png", w, h, rendered));
    ASSERT_TRUE(read_png(bed.dir() / c.shot, sw, sh, shot));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 350);
    EXPECT_EQ(std::make_pair(sw, sh), std::make_pair(w, h));
    // Compared as a single true or false, so a failure prints one line instead of lists of pixels.
    EXPECT_TRUE(rendered == shot) << "the pictures differ";
  }

  // Twice the size, every pixel a 2 x 2 square.
  ASSERT_EQ(bed.tool({"render", "0001", "7", "big.png", "--scale", "2"}), 0) << bed.err();
  int w = 0, h = 0, sw = 0, sh = 0;
  std::vector<std::uint32_t> big, shot;
  ASSERT_TRUE(read_png(bed.dir() / "big.png", w, h, big));
  ASSERT_TRUE(read_png(bed.dir() / "main_waveform.png", sw, sh, shot));
  ASSERT_EQ(std::make_pair(w, h), std::make_pair(1280, 700));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Integer division maps each 2 x 2 square to one pixel: the point (3, 5) of the large
      // picture has index 6403 and must equal the point (1, 2) of the shot, at 2 x 640 + 1 = 1281.
      // The row is halved before it is multiplied by the width, or odd rows would land in the
      // middle of a row.
      ASSERT_EQ(big[static_cast<std::size_t>(y * w + x)],
                shot[static_cast<std::size_t>(y / 2 * sw + x / 2)]);
    }
  }
}

}  // namespace
}  // namespace qvr::qvrtool
