#include "tools/qvrtool/report_commands.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <string_view>
#include <vector>

#include "main/export/disturbance_table.h"
#include "main/export/export_location.h"
#include "main/export/output_files.h"
#include "main/export/report.h"

namespace qvr::qvrtool {

namespace {

namespace fs = std::filesystem;

// A value the command line cannot give: what is wrong with it, then the usage.
int bad_command_line(std::string_view name, const std::string& message, CommandContext& context) {
  context.err << "qvrtool: " << message << "\n";
  return usage_error(name, context);
}

// The arguments of a disturbance command: positional ones, --nominal V (repeatable: once for
// volts and once for amps) and the options named in valued, each followed by its value.
struct SiteArguments {
  std::vector<std::string> positional;
  exports::NominalOptions nominal;
  std::map<std::string, std::string> values;
  std::string bad_nominal;  // the message for a --nominal value that is no number
};

// False on a bad command line (an unknown option or one without its value).
bool parse_site_arguments(std::span<const std::string> args,
                          std::initializer_list<std::string_view> valued, SiteArguments& out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--nominal" && has_value) {
      if (Status parsed = exports::parse_nominal(args[++i], out.nominal); !parsed) {
        out.bad_nominal = parsed.error();
      }
    } else if (std::find(valued.begin(), valued.end(), a) != valued.end() && has_value) {
      out.values[a] = args[++i];
    } else if (a.starts_with("--")) {
      return false;
    } else {
      out.positional.push_back(a);
    }
  }
  return true;
}

}  // namespace

// disturbances SITE [--nominal V] [--csv FILE]: the RMS disturbances of a location with their
// curve verdicts, and the nominal each channel's magnitudes are measured against.
int disturbances_command(std::span<const std::string> args, CommandContext& context) {
  SiteArguments a;
  if (!parse_site_arguments(args, {"--csv"}, a) || a.positional.size() != 1) {
    return usage_error("disturbances", context);
  }
  if (!a.bad_nominal.empty()) return bad_command_line("disturbances", a.bad_nominal, context);
  const auto location = exports::open_location(context.program_directory, a.positional[0]);
  if (!location.ok()) return command_failure(context, location.error());
  const exports::DisturbanceList list = exports::location_disturbances(*location, a.nominal);
  const exports::Table table = exports::disturbance_table(list.disturbances);
  if (const auto csv = a.values.find("--csv"); csv != a.values.end()) {
    if (Status written = exports::write_output(resolve_path(context, csv->second), table.csv());
        !written) {
      return command_failure(context, written.error());
    }
  }
  context.out << location->name() << " (site ID " << location->site_id
              << "): " << list.disturbances.size() << " disturbances\n";
  for (const std::string& note : exports::nominal_notes(list.disturbances)) {
    context.out << "nominal " << note << "\n";
  }
  if (list.unmatched_returns > 0) {
    context.out << list.unmatched_returns
                << " returns to normal began before the first record (not listed)\n";
  }
  if (!list.disturbances.empty()) context.out << table.aligned();
  return 0;
}

// report SITE DIR [--nominal V]: the location as DIR/index.html with its CSV files and
// pictures, DIR written beside and renamed into place.
int report_command(std::span<const std::string> args, CommandContext& context) {
  SiteArguments a;
  if (!parse_site_arguments(args, {}, a) || a.positional.size() != 2) {
    return usage_error("report", context);
  }
  if (!a.bad_nominal.empty()) return bad_command_line("report", a.bad_nominal, context);
  const auto location = exports::open_location(context.program_directory, a.positional[0]);
  if (!location.ok()) return command_failure(context, location.error());
  const fs::path target = resolve_path(context, a.positional[1]);
  const auto written = exports::write_report(*location, target, {a.nominal});
  if (!written.ok()) return command_failure(context, written.error());
  context.out << (target / "index.html").string() << ": " << written->disturbances
              << " disturbances, " << written->pictures << " pictures\n";
  if (const std::vector<int>& undrawn = written->undrawn_events; !undrawn.empty()) {
    context.err << "qvrtool: warning: " << undrawn.size() << " waveform event"
                << (undrawn.size() == 1 ? "" : "s") << " (event " << undrawn.front()
                << (undrawn.size() == 1 ? "" : " first")
                << ") left without a picture: " << written->undrawn_reason << "\n";
  }
  return 0;
}

}  // namespace qvr::qvrtool
