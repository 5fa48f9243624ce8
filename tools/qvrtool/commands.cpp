#include "tools/qvrtool/commands.h"

#include <ostream>
#include <string_view>

#include "ascii/batch_export.h"
#include "main/database/file_store.h"
#include "main/database/location_manager.h"
#include "tools/qvrtool/export_commands.h"
#include "tools/qvrtool/report_commands.h"

namespace qvr::qvrtool {

namespace {

namespace fs = std::filesystem;
using database::CreateResult;
using database::LocationDatabase;
using database::LocationPaths;

int usage_error(std::string_view name, CommandContext& context) {
  for (const Command& c : commands()) {
    if (name == c.name) context.err << "usage: qvrtool " << c.name << " " << c.usage << "\n";
  }
  return 2;
}

// import FILE NAME: FILE becomes TEMP.$$$ and then the location NAME, through the same
// creation as the Create dialog.
int import_command(std::span<const std::string> args, CommandContext& context) {
  if (args.size() < 2) return usage_error("import", context);
  const fs::path source = args[0];
  std::string name = args[1];
  for (std::size_t i = 2; i < args.size(); ++i) name += " " + args[i];

  const LocationPaths paths(context.program_directory);
  LocationDatabase db(paths);
  std::error_code error;
  if (fs::exists(paths.transfer_file(), error)) {
    // A waiting transfer is data the user has not named yet: never overwrite it.
    context.err << "qvrtool: " << paths.transfer_file().string()
                << " already holds received data; make it a location or discard it first.\n";
    return 1;
  }
  if (!database::regular_file_size(source)) {
    context.err << "qvrtool: cannot read " << source.string() << "\n";
    return 1;
  }
  if (Status copied = database::copy_file_atomic(source, paths.transfer_file()); !copied) {
    context.err << "qvrtool: " << copied.error() << "\n";
    return 1;
  }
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

// list: the locations as the Select window shows them.
int list_command(std::span<const std::string> args, CommandContext& context) {
  if (!args.empty()) return usage_error("list", context);
  const LocationDatabase db{LocationPaths(context.program_directory)};
  const database::SelectList select = db.select_list();
  if (select.alert) {
    context.out << select.alert->text << "\n";
    return select.entries.empty() && select.alert->text == LocationDatabase::kNoLocations ? 0 : 1;
  }
  for (const std::string& line : select.lines) context.out << line << "\n";
  return 0;
}

// ascii SOURCE OUTPUT: every event of a transfer file or a data-diskette image into an ASCII
// file, as ascii43x writes it; ascii43x's exit codes.
int ascii_command(std::span<const std::string> args, CommandContext& context) {
  if (args.size() != 2) return usage_error("ascii", context);
  auto resolve = [&](const std::string& name) {
    const fs::path path(name);
    return path.is_absolute() ? path : context.program_directory / path;
  };
  const ascii::ExportResult result = ascii::export_ascii(resolve(args[0]), resolve(args[1]));
  if (result.code != 0) context.err << "qvrtool: " << args[0] << ": " << result.message << "\n";
  return result.code;
}

constexpr Command kCommands[] = {
    {"import", "FILE NAME", "make the transfer file FILE a new location NAME; prints its site ID",
     import_command},
    {"list", "", "list the locations as the Select window shows them", list_command},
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
