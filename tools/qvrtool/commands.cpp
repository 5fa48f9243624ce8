#include "tools/qvrtool/commands.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string_view>

#include "ascii/batch_export.h"
#include "main/database/data_disk_reader.h"
#include "main/database/file_store.h"
#include "main/database/location_manager.h"
#include "platform/disk_image.h"
#include "platform/diskette.h"
#include "tools/qvrtool/export_commands.h"
#include "tools/qvrtool/report_commands.h"

namespace qvr::qvrtool {

namespace {

namespace fs = std::filesystem;
using database::CreateResult;
using database::LocationDatabase;
using database::LocationPaths;

// What a file given to import is, told by its first bytes.
enum class SourceKind { transfer_file, disk_image, neither };

SourceKind source_kind(const fs::path& source) {
  std::ifstream in(source, std::ios::binary);
  std::string head(7, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  if (in && head == "WARNING") return SourceKind::transfer_file;
  return platform::could_be_disk_image(source) ? SourceKind::disk_image : SourceKind::neither;
}

// The alerts of a failed disk read as one message: their lines, "|" breaks as blanks.
std::string alerts_text(const std::vector<database::Alert>& alerts) {
  std::string text;
  for (const database::Alert& alert : alerts) {
    std::string line = alert.text;
    std::replace(line.begin(), line.end(), '|', ' ');
    text += (text.empty() ? "" : " ") + line;
  }
  return text.empty() ? "the disk could not be read" : text;
}

// import FILE NAME: FILE, a transfer file or a data-diskette image, becomes TEMP.$$$ (a copy,
// or what Read 433 Data Disk reads from the image) and then the location NAME, through the
// same creation as the Create dialog.
int import_command(std::span<const std::string> args, CommandContext& context) {
  if (args.size() < 2) return usage_error("import", context);
  const fs::path source = args[0];
  std::string name = args[1];
  for (std::size_t i = 2; i < args.size(); ++i) name += " " + args[i];

  // The name is stored in 42 characters; the Create dialog takes no more, and a name cut
  // here would be found under another name later.
  const std::size_t first = name.find_first_not_of(' ');
  const std::size_t last = name.find_last_not_of(' ');
  const std::size_t length = first == std::string::npos ? 0 : last - first + 1;
  if (length > database::kLocationNameWidth) {
    context.err << "qvrtool: the location name has " << length << " characters; at most "
                << database::kLocationNameWidth << " fit\n";
    return 1;
  }

  // A line break or tab in a name would break the one-line-a-location listings, and the
  // Create dialog cannot type one.
  if (std::any_of(name.begin(), name.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    context.err << "qvrtool: the location name holds a control character (a line break or a "
                   "tab); use letters, digits, blanks and punctuation only\n";
    return 1;
  }

  const LocationPaths paths(context.program_directory);
  std::error_code error;
  if (!fs::exists(source, error)) {
    context.err << "qvrtool: " << source.string() << ": no such file\n";
    return 1;
  }
  if (!database::regular_file_size(source)) {
    context.err << "qvrtool: cannot read " << source.string() << "\n";
    return 1;
  }
  if (fs::exists(paths.transfer_file(), error)) {
    const Result<std::vector<std::uint8_t>> waiting =
        database::read_whole_file(paths.transfer_file());
    const Result<std::vector<std::uint8_t>> wanted = database::read_whole_file(source);
    if (waiting && wanted && *waiting == *wanted) {
      // The same data again: an import of FILE that was cut off before it was listed.
      database::remove_file_if_exists(paths.transfer_file());
    } else if (const auto listed = LocationDatabase(paths).listed_transfer_file()) {
      // Left by an import that was cut off after the list named its location.
      context.err << "qvrtool: " << paths.transfer_file().string() << " is the location "
                  << listed->site_id << " already; removed.\n";
      database::remove_file_if_exists(paths.transfer_file());
    }
  }
  if (fs::exists(paths.transfer_file(), error)) {
    // A waiting transfer is data the user has not named yet: never overwrite it.
    context.err << "qvrtool: " << paths.transfer_file().string()
                << " already holds received data; make it a location or discard it first.\n";
    return 1;
  }
  switch (source_kind(source)) {
    case SourceKind::transfer_file:
      if (Status copied = database::copy_file_atomic(source, paths.transfer_file()); !copied) {
        context.err << "qvrtool: " << copied.error() << "\n";
        return 1;
      }
      break;
    case SourceKind::disk_image: {
      platform::ImageDiskette drives({source, {}, {}, {}});
      const database::DiskReadOutcome read =
          database::read_data_disk(drives, "A", paths, database::DiskReadHooks{});
      if (!read.ok()) {
        const std::string problem = drives.image_problem(0);
        context.err << "qvrtool: " << source.string() << ": " << alerts_text(read.alerts)
                    << (problem.empty() ? "" : " (" + problem + ")") << "\n";
        return 1;
      }
      if (!read.transfer_file_written) {
        context.err << "qvrtool: " << source.string() << ": the disk holds no events\n";
        return 1;
      }
      break;
    }
    case SourceKind::neither:
      context.err << "qvrtool: " << source.string()
                  << ": neither a transfer file nor a data-diskette image\n";
      return 1;
  }

  LocationDatabase db(paths);
  const database::CreateOutcome created = db.create(name);
  if (created.result != CreateResult::created) {
    // FILE itself is untouched, so the copy is not needed to keep the data.
    database::remove_file_if_exists(paths.transfer_file());
    const std::string why = created.alert ? created.alert->text
                            : created.result == CreateResult::empty_name
                                ? "the location name is empty"
                                : "the location was not created";
    context.err << "qvrtool: " << why << "\n";
    return 1;
  }
  context.out << created.entry.site_id << "\n";
  return 0;
}

// list: the locations as the Select window shows them, each line led by the site ID that
// the export and report commands take ("0001  NAME ... DATE TIME").
int list_command(std::span<const std::string> args, CommandContext& context) {
  if (!args.empty()) return usage_error("list", context);
  const LocationDatabase db{LocationPaths(context.program_directory)};
  const database::SelectList select = db.select_list();
  if (select.alert) {
    context.out << select.alert->text << "\n";
    return select.entries.empty() && select.alert->text == LocationDatabase::kNoLocations ? 0 : 1;
  }
  for (std::size_t i = 0; i < select.lines.size(); ++i)
    context.out << select.entries[i].site_id << "  " << select.lines[i] << "\n";
  return 0;
}

// ascii SOURCE OUTPUT: every event of a transfer file or a data-diskette image into an ASCII
// file, as ascii43x writes it; ascii43x's exit codes.
int ascii_command(std::span<const std::string> args, CommandContext& context) {
  if (args.size() != 2) return usage_error("ascii", context);
  const ascii::ExportResult result =
      ascii::export_ascii(resolve_path(context, args[0]), resolve_path(context, args[1]));
  if (result.code != 0) context.err << "qvrtool: " << args[0] << ": " << result.message << "\n";
  return result.code;
}

constexpr Command kCommands[] = {
    {"import", "FILE NAME",
     "make FILE (a transfer file or a data-diskette image) a new location NAME; prints its "
     "site ID",
     import_command},
    {"list", "", "list the locations as the Select window shows them, after their site IDs",
     list_command},
    {"ascii", "SOURCE OUTPUT",
     "write every event of SOURCE (a transfer file or a data-diskette image) into the ASCII file "
     "OUTPUT; "
     "exit codes as ascii43x's",
     ascii_command},
    {"events", "SITE [--csv]",
     "list the events of location SITE (its site ID): an aligned table, or CSV with --csv",
     events_command},
    {"comtrade", "SITE EVENT OUTDIR [--rev 1999|2013]",
     "write the waveform of EVENT as a COMTRADE record in OUTDIR: SITE_EVENT.cfg and .dat "
     "(1999), or SITE_EVENT.cff (2013); impulse samples in SITE_EVENT_impulses.*",
     comtrade_command},
    {"samples", "SITE EVENT FILE.csv",
     "write every decoded sample of EVENT's channels as CSV (time in seconds, impulses marked)",
     samples_command},
    {"trend", "SITE rms|frequency|sensor FILE.csv",
     "write the records of the RMS/Impulse, Frequency or Sensor Plot as CSV", trend_command},
    {"harmonics", "SITE EVENT CHANNEL FILE.csv [--frequency F]",
     "write the harmonic analysis of one channel of EVENT as CSV (harmonics 1-50, THD, odd, "
     "even) at the default frequency or F Hz",
     harmonics_command},
    {"render",
     "SITE EVENT FILE.png [--screen waveform|harmonics|bars|text] [--channel X] "
     "[--scale 2]",
     "draw the event display (or a harmonic screen) of EVENT as 433main shows it, as a PNG "
     "picture (640 x 350, or 1280 x 700 with --scale 2)",
     render_command},
    {"disturbances", "SITE [--nominal V] [--csv FILE]",
     "the RMS disturbances (sags, swells, interruptions) of location SITE with their ITIC and "
     "F47 verdicts; --nominal 230 (volts) or 400A (amps) instead of the nominal from the limits; "
     "--csv FILE also writes them as CSV",
     disturbances_command},
    {"report", "SITE DIR [--nominal V]",
     "write location SITE as a report a browser opens from disk: DIR/index.html (location, ITIC "
     "and F47 chart, sag statistics, disturbances, event pictures) with disturbances.csv and "
     "events.csv; DIR is replaced only by a complete report",
     report_command},
};

void print_help(std::ostream& out) {
  out << "usage: qvrtool COMMAND [ARGUMENTS]   (run in the program directory)\n";
  for (const Command& c : commands()) {
    out << "  " << c.name << (c.usage[0] ? " " : "") << c.usage << "\n      " << c.summary << "\n";
  }
}

}  // namespace

int usage_error(std::string_view name, CommandContext& context) {
  for (const Command& c : commands()) {
    if (name == c.name) context.err << "usage: qvrtool " << c.name << " " << c.usage << "\n";
  }
  return 2;
}

int command_failure(CommandContext& context, const std::string& message) {
  context.err << "qvrtool: " << message << "\n";
  return 1;
}

fs::path resolve_path(const CommandContext& context, const std::string& name) {
  const fs::path path(name);
  return path.is_absolute() ? path : context.program_directory / path;
}

std::span<const Command> commands() { return kCommands; }

int run(const std::vector<std::string>& args, const fs::path& program_directory, std::ostream& out,
        std::ostream& err) {
  if (args.empty()) {
    print_help(err);
    return 2;
  }
  if (args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    print_help(out);
    return 0;
  }
  CommandContext context{program_directory, out, err};
  for (const Command& c : commands()) {
    if (args[0] == c.name) return c.run(std::span<const std::string>(args).subspan(1), context);
  }
  err << "qvrtool: unknown command \"" << args[0] << "\"\n";
  print_help(err);
  return 2;
}

}  // namespace qvr::qvrtool
