#include "tools/qvrtool/commands.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <string_view>

#include "ascii/batch_export.h"
#include "main/database/file_store.h"
#include "main/database/location_manager.h"
#include "main/export/disturbance_table.h"
#include "main/export/site_data.h"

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

fs::path resolved(const std::string& name, const CommandContext& context) {
  const fs::path path(name);
  return path.is_absolute() ? path : context.program_directory / path;
}

// The SITE argument and the options a disturbance command takes: --nominal V (repeatable:
// volts and amps), and the ones named in with_value (each followed by a value). False on a
// bad command line; a bad --nominal value is reported on err.
struct SiteOptions {
  std::string site;
  std::vector<std::string> positional;
  exports::NominalOptions nominal;
  std::map<std::string, std::string> values;
  bool bad_value = false;
};

bool parse_site_options(std::span<const std::string> args,
                        std::initializer_list<std::string_view> with_value, SiteOptions& options,
                        CommandContext& context) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--nominal" && i + 1 < args.size()) {
      if (Status parsed = exports::parse_nominal(args[++i], options.nominal); !parsed) {
        context.err << "qvrtool: " << parsed.error() << "\n";
        options.bad_value = true;
      }
    } else if (std::find(with_value.begin(), with_value.end(), a) != with_value.end() &&
               i + 1 < args.size()) {
      options.values[a] = args[++i];
    } else if (a.starts_with("--")) {
      return false;
    } else {
      options.positional.push_back(a);
    }
  }
  if (options.positional.empty()) return false;
  options.site = options.positional.front();
  options.positional.erase(options.positional.begin());
  return true;
}

// disturbances SITE [--nominal V] [--csv FILE]: the RMS disturbances of a location with their
// curve verdicts, and the nominal each channel's magnitudes are measured against.
int disturbances_command(std::span<const std::string> args, CommandContext& context) {
  SiteOptions options;
  if (!parse_site_options(args, {"--csv"}, options, context) || !options.positional.empty()) {
    return usage_error("disturbances", context);
  }
  if (options.bad_value) return 1;
  const auto site = exports::read_site(LocationPaths(context.program_directory), options.site);
  if (!site.ok()) {
    context.err << "qvrtool: " << site.error() << "\n";
    return 1;
  }
  const exports::DisturbanceList list = exports::find_disturbances(
      site->index.records, exports::graph_extreme_reader(site->graph), options.nominal);
  if (const auto csv = options.values.find("--csv"); csv != options.values.end()) {
    const std::string text = exports::disturbances_csv(list.disturbances);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    if (Status written = database::write_file_atomic(resolved(csv->second, context), bytes);
        !written) {
      context.err << "qvrtool: " << written.error() << "\n";
      return 1;
    }
  }
  context.out << site->entry.trimmed_name() << " (site ID " << options.site
              << "): " << list.disturbances.size() << " disturbances\n";
  for (const std::string& note : exports::nominal_notes(list.disturbances)) {
    context.out << "nominal " << note << "\n";
  }
  if (list.unmatched_returns) {
    context.out << list.unmatched_returns
                << " returns to normal began before the first record (not listed)\n";
  }
  if (!list.disturbances.empty()) {
    context.out << exports::disturbances_text_table(list.disturbances);
  }
  return 0;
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
    {"disturbances", "SITE [--nominal V] [--csv FILE]",
     "the RMS disturbances (sags, swells, interruptions) of location SITE with their ITIC and "
     "F47 verdicts; --nominal 230 (volts) or 400A (amps) instead of the nominal from the limits; "
     "--csv FILE also writes them as CSV",
     disturbances_command},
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
