/*
 * Carries out the qvrtool commands that turn one location's data into tables, COMTRADE files or
 * pictures. Each command splits its line with parse, checks the values, opens the location below
 * the program directory, builds the result and then prints or writes it. That order fixes the exit
 * codes: a bad command line returns 2 through usage_error before a location is opened, and later
 * failures return 1 through command_failure. Nothing is kept between calls; the context carries
 * the directory and the streams.
 */
#include "tools/qvrtool/export_commands.h"

#include <cmath>
#include <map>
#include <optional>
#include <ostream>

#include "main/export/analysis_tables.h"
#include "main/export/event_table.h"
#include "main/export/output_files.h"
#include "main/export/screen_render.h"
#include "main/export/waveform_export.h"
#include "platform/display_adapter.h"

namespace qvr::qvrtool {

namespace {

namespace fs = std::filesystem;
using exports::ExportLocation;

// The positional arguments and the --options of a command line. Options take a value, except
// the flags named.
struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  // Turns false on an unknown option or a valued one without its value; commands must test it
  // before using the rest.
  bool ok = true;

  std::optional<std::string> option(const std::string& name) const {
    const auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
  }
};

// Splits args in one pass: words without a leading "--" keep their order as positionals, and
// options may stand anywhere between them. A repeated option keeps its last value. For example,
// 0001 12 out --rev 2013 gives three positionals and rev = 2013.
Arguments parse(std::span<const std::string> args, std::initializer_list<const char*> valued,
                std::initializer_list<const char*> flags = {}) {
  Arguments out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!a.starts_with("--")) {
      out.positional.push_back(a);
      continue;
    }
    const std::string name = a.substr(2);
    bool known = false;
    for (const char* f : flags) {
      if (name == f) {
        // A flag is stored with an empty value, so callers test its presence, not its text.
        out.options[name] = "";
        known = true;
      }
    }
    for (const char* v : valued) {
      // The next word is taken as the value whatever it looks like, and ++i keeps the loop from
      // reading it again. With no next word the option stays unknown and clears ok.
      if (name == v && i + 1 < args.size()) {
        out.options[name] = args[++i];
        known = true;
      }
    }
    if (!known) out.ok = false;
  }
  return out;
}

std::optional<int> event_number(const std::string& text) {
  return exports::parse_number(text, 1, 65535);
}

Status write_table(const CommandContext& context, const std::string& file,
                   const exports::Table& table) {
  return exports::write_output(resolve_path(context, file), table.csv());
}

}  // namespace

int events_command(std::span<const std::string> args, CommandContext& context) {
  const Arguments a = parse(args, {}, {"csv"});
  if (!a.ok || a.positional.size() != 1) return usage_error("events", context);
  const auto location = exports::open_location(context.program_directory, a.positional[0]);
  if (!location) return command_failure(context, location.error());
  const exports::Table table = exports::event_table(*location);
  context.out << (a.option("csv") ? table.csv() : table.aligned());
  return 0;
}

int comtrade_command(std::span<const std::string> args, CommandContext& context) {
  const Arguments a = parse(args, {"rev"});
  if (!a.ok || a.positional.size() != 3) return usage_error("comtrade", context);
  const std::string rev = a.option("rev").value_or("1999");
  const auto event = event_number(a.positional[1]);
  // Checked before the location is opened, so --rev 2000 or event 0 gives exit code 2 even when
  // SITE does not exist.
  if ((rev != "1999" && rev != "2013") || !event) return usage_error("comtrade", context);
  const auto location = exports::open_location(context.program_directory, a.positional[0]);
  if (!location) return command_failure(context, location.error());
  const auto channels = exports::waveform_channels(*location, *event);
  if (!channels) return command_failure(context, channels.error());

  const bool rev2013 = rev == "2013";
  const exports::WaveformRecords records = exports::waveform_records(
      *location, *channels,
      rev2013 ? exports::ComtradeRevision::Rev2013 : exports::ComtradeRevision::Rev1999);
  fs::path directory = resolve_path(context, a.positional[2]);
  // A trailing slash leaves the path without a file name, and its parent_path would be OUTDIR
  // itself: "out/" must become "out" here, or the check below would ask for OUTDIR to exist
  // already.
  if (!directory.has_filename()) directory = directory.parent_path();  // "out/"
  // OUTDIR itself may be new, but not the directory it goes in.
  std::error_code error;
  const fs::path parent = directory.parent_path();
  if (!parent.empty() && !fs::is_directory(parent, error)) {
    return command_failure(context, "cannot write " + directory.string() + ": no such directory");
  }
  // The outcome is judged by the next test, not by error: an existing directory is fine, while a
  // plain file of that name or a failed creation is refused.
  fs::create_directory(directory, error);
  if (!fs::is_directory(directory, error)) {
    return command_failure(context, directory.string() + " is not a directory");
  }
  const std::string stem = location->site_id + "_" + std::to_string(*event);
  std::vector<exports::OutputFile> files;
  // Only collects files in memory: one .cff per record for 2013, a .cfg and .dat pair for 1999.
  // Event 12 of site 0001 with impulses thus gives 0001_12 and 0001_12_impulses, two files or
  // four.
  auto add = [&](const std::string& name, const exports::ComtradeRecord& r) {
    if (rev2013) {
      files.push_back({directory / (name + ".cff"), exports::comtrade_combined_file(r)});
      return;
    }
    const std::string cfg = exports::comtrade_configuration(r);
    files.push_back(
        {directory / (name + ".cfg"), std::vector<std::uint8_t>(cfg.begin(), cfg.end())});
    files.push_back({directory / (name + ".dat"), exports::comtrade_data(r)});
  };
  add(stem, records.points);
  if (records.impulses) add(stem + "_impulses", *records.impulses);
  // The files go out in one call after every record is built, and their paths are printed only
  // once it has succeeded.
  if (Status written = exports::write_outputs(files); !written) {
    return command_failure(context, written.error());
  }
  for (const exports::OutputFile& f : files) context.out << f.target.string() << "\n";
  return 0;
}

int samples_command(std::span<const std::string> args, CommandContext& context) {
  const Arguments a = parse(args, {});
  if (!a.ok || a.positional.size() != 3) return usage_error("samples", context);
  const auto event = event_number(a.positional[1]);
  if (!event) return usage_error("samples", context);
  const auto location = exports::open_location(context.program_directory, a.positional[0]);
  if (!location) return command_failure(context, location.error());
  const auto channels = exports::waveform_channels(*location, *event);
  if (!channels) return command_failure(context, channels.error());
  if (Status written = write_table(context, a.positional[2], exports::sample_table(*channels));
      !written) {
    return command_failure(context, written.error());
  }
  return 0;
}

int trend_command(std::span<const std::string> args, CommandContext& context) {
  const Arguments a = parse(args, {});
  if (!a.ok || a.positional.size() != 3) return usage_error("trend", context);
  const std::string& which = a.positional[1];
  // Stays empty for any other word, including other capitalisation such as RMS, which leads to the
  // usage line.
  std::optional<plots::PlotChoice> choice;
  if (which == "rms") choice = plots::PlotChoice::RmsImpulse;
  if (which == "frequency") choice = plots::PlotChoice::Frequency;
  if (which == "sensor") choice = plots::PlotChoice::Sensor;
  if (!choice) return usage_error("trend", context);
  const auto location = exports::open_location(context.program_directory, a.positional[0]);
  if (!location) return command_failure(context, location.error());
  if (Status written =
          write_table(context, a.positional[2], exports::trend_table(*location, *choice));
      !written) {
    return command_failure(context, written.error());
  }
  return 0;
}

int harmonics_command(std::span<const std::string> args, CommandContext& context) {
  const Arguments a = parse(args, {"frequency"});
  if (!a.ok || a.positional.size() != 4) return usage_error("harmonics", context);
  const auto event = event_number(a.positional[1]);
  const std::string& letter = a.positional[2];
  const bool channel_ok =
      letter.size() == 1 && std::toupper(letter[0]) >= 'A' && std::toupper(letter[0]) <= 'D';
  std::optional<int> tenths;
  if (const auto f = a.option("frequency")) {
    char* end = nullptr;
    const double hz = std::strtod(f->c_str(), &end);
    // Rejects text with no number, text with a tail such as 50Hz, and values outside the range.
    // The range test is negated as a whole so that nan, which strtod accepts, fails as well.
    if (end == f->c_str() || *end != '\0' || !(hz >= 45.0 && hz <= 65.0)) {
      context.err << "qvrtool: --frequency takes 45 to 65 (Hz, to a tenth)\n";
      return usage_error("harmonics", context);
    }
    // The analysis takes tenths of a hertz. Rounding turns 59.97 into 600, where cutting off the
    // fraction would give 599.
    tenths = static_cast<int>(std::lround(hz * 10));
  }
  if (!event || !channel_ok) return usage_error("harmonics", context);
  const char channel = static_cast<char>(std::toupper(letter[0]));
  const auto location = exports::open_location(context.program_directory, a.positional[0]);
  if (!location) return command_failure(context, location.error());
  const auto channels = exports::waveform_channels(*location, *event);
  if (!channels) return command_failure(context, channels.error());
  // The first channel with the requested letter is analysed and written, and ends the command;
  // leaving the loop means the event lacks that channel, which is exit code 1, not a usage error.
  for (const exports::ChannelSamples& c : *channels) {
    if (c.letter() != channel) continue;
    const exports::ChannelAnalysis result =
        exports::analyse_channel(c, tenths.value_or(location->default_frequency_tenths));
    if (Status written = write_table(context, a.positional[3], exports::harmonic_table(c, result));
        !written) {
      return command_failure(context, written.error());
    }
    return 0;
  }
  return command_failure(
      context, "event " + std::to_string(*event) + " has no channel " + std::string(1, channel));
}

// Fills the request from the options, draws one frame and saves it as a PNG; every option is
// checked before the location is opened.
int render_command(std::span<const std::string> args, CommandContext& context) {
  const Arguments a = parse(args, {"screen", "channel", "scale"});
  if (!a.ok || a.positional.size() != 3) return usage_error("render", context);
  exports::RenderRequest request;
  const auto event = event_number(a.positional[1]);
  if (!event) return usage_error("render", context);
  request.event_number = *event;
  const std::string screen = a.option("screen").value_or("waveform");
  if (screen == "waveform") {
    request.screen = exports::RenderedScreen::Waveform;
  } else if (screen == "harmonics") {
    request.screen = exports::RenderedScreen::Harmonics;
  } else if (screen == "bars") {
    request.screen = exports::RenderedScreen::Bars;
  } else if (screen == "text") {
    request.screen = exports::RenderedScreen::Text;
  } else {
    return usage_error("render", context);
  }
  if (const auto c = a.option("channel")) {
    if (c->size() != 1 || std::toupper((*c)[0]) < 'A' || std::toupper((*c)[0]) > 'D') {
      return usage_error("render", context);
    }
    request.channel = static_cast<char>(std::toupper((*c)[0]));
  }
  const std::optional<int> scale = exports::parse_number(a.option("scale").value_or("1"), 1, 2);
  if (!scale) return usage_error("render", context);

  const auto location = exports::open_location(context.program_directory, a.positional[0]);
  if (!location) return command_failure(context, location.error());
  const auto frame = exports::render_screen(*location, request);
  if (!frame) return command_failure(context, frame.error());
  const int width = platform::kScreenWidth * *scale;
  const int height = platform::kScreenHeight * *scale;
  // The frame comes at the base screen size whatever the scale, so at scale 2 it must be enlarged
  // to match the width and height given to the PNG writer: 640 x 350 becomes 1280 x 700.
  const std::vector<std::uint32_t> picture =
      *scale == 1
          ? *frame
          : exports::scaled_up(*frame, platform::kScreenWidth, platform::kScreenHeight, *scale);
  if (Status written =
          exports::write_png_output(resolve_path(context, a.positional[2]), picture, width, height);
      !written) {
    return command_failure(context, written.error());
  }
  return 0;
}

}  // namespace qvr::qvrtool
