#include "main/app/program_wiring.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "launcher/driver_registers.h"
#include "launcher/resident_driver.h"
#include "main/comms/change_parameters_dialog.h"
#include "main/comms/remote_session.h"
#include "main/database/data_disk_dialog.h"
#include "main/database/location_dialogs.h"
#include "main/display/event_display.h"
#include "main/display/harmonic_screen.h"
#include "main/output/default_frequency_dialog.h"
#include "main/output/print_exit.h"
#include "main/output/print_output.h"
#include "main/output/printer_setup.h"
#include "main/plots/driver_cache_file.h"
#include "main/plots/summaries.h"
#include "main/shell/help_viewer.h"
#include "main/ui/alert.h"
#include "platform/command_interpreter.h"
#include "platform/free_memory.h"
#include "platform/printer_port.h"

namespace qvr::app {

namespace {

const char* environment_variable(const char* name) { return std::getenv(name); }

// Poll steps made at one look for a key. The key reader looks every 50 ms while the driver
// has work; one step (one picture run, one band, one try at the printer) a look would take
// minutes for a screen, so each look makes a bounded burst of steps.
constexpr int kPollStepsPerLook = 256;

// The driver's poll service; true while it still has printing to do.
bool poll_driver() {
  const launcher::ResidentDriver* driver = launcher::installed_driver();
  for (int step = 0; step < kPollStepsPerLook; ++step) {
    launcher::Registers registers;
    registers.ax = 0xFF00;
    launcher::call_installed_driver(registers);
    // Done, or the printer is busy: more tries now gain nothing.
    if (driver == nullptr ||
        driver->background_printer().state() != launcher::PrintState::QueueNotEmpty)
      break;
  }
  return driver != nullptr && driver->background_printer().state() != launcher::PrintState::Idle;
}

// Exit: the picture the driver is sending goes out whole first.
void finish_printing(platform::Console& console, std::uint8_t status_attribute) {
  launcher::ResidentDriver* driver = launcher::installed_driver();
  if (driver == nullptr) return;
  launcher::BackgroundPrinter& printer = driver->background_printer();
  output::finish_printing_at_exit(
      console,
      output::PrintingAtExit{
          .picture_under_way = [&printer] { return printer.picture_under_way(); },
          .hold_queue = [&printer] { printer.hold_queue(); },
          .give_up = [&printer] { printer.abandon_picture(); },
          .wait_for_printer =
              [&printer](double seconds) { return printer.wait_for_printer(seconds); },
      },
      status_attribute);
}

// Printing and the printer setup file, through the installed driver (none: no calls).
output::PrintOutput print_output(const std::filesystem::path& directory) {
  return output::PrintOutput{
      .driver_present = launcher::installed_driver() != nullptr,
      .call_driver =
          [](const output::DriverRequest& request) {
            std::vector<std::uint8_t> name = launcher::zero_terminated(request.file_name);
            launcher::Registers registers{request.ax, request.bx, 0, 0, name};
            launcher::call_installed_driver(registers);
          },
      .directory = directory,
  };
}

// The Print button of a graphics display: the destination prompt over the screen as it stands.
void print_graphics_screen(shell::ShellState& state) {
  output::GraphicsScreen screen(state.console, state.colours);
  screen.set_location_name(state.active.name);
  output::print_screen(screen, print_output(state.program_directory));
}

void printer_setup(shell::ShellState& state) {
  const output::PrintOutput out = print_output(state.program_directory);
  output::run_printer_setup(state.ui, state.program_directory, [&out](std::string_view name) {
    output::save_printer_setup(out, name);
  });
}

// The Locations screens over the shell's state. A change of the active location makes the
// plot data invalid and is written on the status line.
database::LocationScreens location_screens(shell::ShellState& state) {
  return database::LocationScreens{
      .ui = state.ui,
      .db = state.database,
      .active = state.active,
      .drives = state.drives,
      .on_active_changed =
          [&state] {
            state.run.plot_data_valid = false;
            state.redraw_status_line();
          },
      .present = [&state] { state.console.present(); },
  };
}

// A Locations item: its screen over the state.
shell::MenuHandler location_item(void (*screen)(database::LocationScreens&)) {
  return [screen](shell::ShellState& state) {
    database::LocationScreens screens = location_screens(state);
    screen(screens);
  };
}

void read_data_disk(shell::ShellState& state) {
  if (!database::run_read_data_disk(state.ui, state.diskette, state.database.paths(),
                                    state.run.data_disk_drive, state.free_space)) {
    return;
  }
  state.run.plot_data_valid = false;
  database::LocationScreens screens = location_screens(state);
  database::run_create_location(screens);
}

void change_default_frequency(shell::ShellState& state) {
  output::run_default_frequency_dialog(
      state.ui, state.help.default_frequency_tenths(),
      [&state](int tenths) { return state.help.set_default_frequency(tenths); });
}

// The event display with the program's print, harmonic and help hooks. A default frequency
// the harmonic screen left changed is stored in the help file afterwards.
void run_display(shell::ShellState& state, display::EventDisplaySettings& settings,
                 const display::EventRequest& request, std::function<void()> redraw_main_screen) {
  int frequency_tenths = state.help.default_frequency_tenths();
  display::EventDisplayContext context{
      .console = state.console,
      .colours = state.colours,
      .paths = state.database.paths(),
      .active = state.active,
      .settings = settings,
      .help_topic = state.run.help_topic,
      .default_frequency_tenths = frequency_tenths,
      .hooks = {
          .print_screen = [&state] { print_graphics_screen(state); },
          .harmonic_screen = {},
          .show_help = [&state](ui::Context& ui,
                                int topic) { shell::show_help_page(ui, state.help, topic); },
          .redraw_main_screen = std::move(redraw_main_screen),
      },
  };
  context.hooks.harmonic_screen = [&context](const display::ShownWaveform& shown) {
    display::run_harmonic_screen(context, shown);
  };
  display::run_event_display(context, request);
  if (frequency_tenths != state.help.default_frequency_tenths()) {
    const Status stored = state.help.set_default_frequency(frequency_tenths);
    if (!stored) ui::alert(state.ui, stored.error());
  }
}

// Events -> View By Number / View By Date And Time: the event display at the chosen event.
// Its Screen Setup values live for the whole run; the Events menu has just set the scale
// back to automatic.
void show_event(shell::ShellState& state, const shell::EventRequest& request,
                display::EventDisplaySettings& settings) {
  if (state.run.event_display_scale.automatic) settings.fixed_limits = false;
  const display::EventRequest display_request =
      request.event_number == display::EventRequest::kSearchByDate
          ? display::EventRequest::by_moment(request.search_day, request.search_hundredths)
          : display::EventRequest::by_number(request.event_number);
  run_display(state, settings, display_request, state.redraw_main_screen);
  state.run.event_display_scale = {!settings.fixed_limits, settings.low_limit, settings.high_limit};
}

// What the trend plots keep for the whole run: the plot cache over the driver's client file,
// the masks of the last load and the Scale Setup values.
struct PlotRuntime {
  explicit PlotRuntime(const std::filesystem::path& directory) : cache(file, directory) {}
  plots::DriverCacheFile file{plots::call_installed_driver_service};
  database::PlotCache cache;
  plots::PlotDataSummary summary;
  output::PlotScaleValues scale;
};

// The event display opened from a trend plot at a start record; it hands the screen back
// to the plot, which draws its own again.
void show_plot_event(shell::ShellState& state, display::EventDisplaySettings& settings,
                     int start_record) {
  run_display(state, settings, display::EventRequest::from_plot(start_record), {});
}

// Summaries -> RMS/Impulse, Frequency and Sensor Plot.
void show_trend_plot(shell::ShellState& state, plots::PlotChoice choice,
                     std::shared_ptr<PlotRuntime>& runtime,
                     display::EventDisplaySettings& settings) {
  if (!runtime) runtime = std::make_shared<PlotRuntime>(state.program_directory);
  PlotRuntime& r = *runtime;
  if (state.run.trend_plot_scale.automatic) r.scale.fixed_limits = false;
  plots::SummariesContext context{
      state.console,
      state.ui,
      state.colours,
      state.database.paths(),
      state.active,
      r.cache,
      state.run.plot_data_valid,
      r.summary,
      r.scale,
      state.run.help_topic,
      plots::SummariesHooks{
          .select_location =
              [&state] {
                if (state.select_location) state.select_location(state);
              },
          .view_event = [&state, &settings](
                            int start_record) { show_plot_event(state, settings, start_record); },
          .print_screen = [&state] { print_graphics_screen(state); },
          .show_help = [&state](ui::Context& ui,
                                int topic) { shell::show_help_page(ui, state.help, topic); },
          .redraw_main_screen = state.redraw_main_screen,
          .present = [&state] { state.console.present(); },
      }};
  plots::run_summaries_item(context, choice);
  state.run.trend_plot_scale = {!r.scale.fixed_limits, r.scale.low_limit, r.scale.high_limit};
}

// Communications -> Modem Connection / Direct Connection: the link, the remote session and its
// release; a successful event transfer is then named and converted into a new location.
void remote_connection(shell::ShellState& state, comms::LinkKind kind, comms::RemoteRunState& run,
                       const platform::Settings& settings) {
  comms::SessionServices services{
      .ui = state.ui,
      .clock = state.console.clock(),
      .program_directory = state.program_directory,
      .open_port =
          [&settings](int port, const platform::SerialSettings& options) {
            return platform::open_com_port(settings, port, options);
          },
      .free_space = state.free_space,
      .help_topic = &state.run.help_topic,
      .start_session_clock = [&state] { state.status_line.start_session_clock(); },
      .stop_session_clock = [&state] { state.status_line.stop_session_clock(); },
  };
  // LPT1 for the setups print-out, open while the session lasts; without one the print-out
  // reports the printer as not ready.
  const platform::CommandInterpreter interpreter(platform::InterpreterSettings::from_environment());
  auto printer = platform::open_printer_port(settings.value("LPT1").value_or(""), interpreter);
  if (printer) services.printer = printer->get();
  const comms::SessionOutcome outcome =
      comms::run_remote_session(services, state.config, kind, run);
  state.run.unit_type = run.link.unit_type;
  if (outcome.transferred_data) {
    state.run.plot_data_valid = false;
    database::LocationScreens screens = location_screens(state);
    database::run_create_location(screens);
  }
  if (state.redraw_main_screen) state.redraw_main_screen();
}

}  // namespace

shell::ProgramEnvironment system_environment(const std::filesystem::path& program_directory,
                                             const platform::CommandInterpreter& interpreter,
                                             std::ostream& text_screen, std::ostream& errors) {
  shell::ProgramEnvironment environment;
  environment.program_directory = program_directory;
  environment.settings = platform::Settings::load(program_directory, environment_variable);
  environment.make_console = [] { return platform::Console::create_from_environment(); };
  environment.text_screen = &text_screen;
  environment.error_output = &errors;
  environment.free_memory = [] { return platform::free_memory(); };
  environment.free_space = database::system_free_space_probe();
  environment.run_outside_command = [&interpreter](std::string_view command) {
    interpreter.run_discarding_output(command);
  };
  const std::string lpt1 = environment.settings.value("LPT1").value_or("");
  environment.install_driver = [&interpreter, lpt1, &errors, program_directory] {
    auto port = platform::open_printer_port(lpt1, interpreter);
    if (!port) {
      errors << "433main: LPT1: " << port.error() << '\n';
      port = std::unique_ptr<platform::PrinterPort>(
          std::make_unique<platform::RecordingPrinterPort>());
    }
    launcher::install_driver(std::make_unique<launcher::ResidentDriver>(std::move(*port)));
    // The printer setup goes to the driver as soon as it is there.
    output::load_printer_setup(print_output(program_directory));
  };
  environment.remove_driver = [] { launcher::remove_driver(); };
  wire_subsystems(environment);
  return environment;
}

void wire_subsystems(shell::ProgramEnvironment& environment) {
  // Both do nothing while no driver is installed.
  environment.driver_poll = poll_driver;
  environment.finish_printing = finish_printing;
  using namespace shell::items;
  auto display_settings = std::make_shared<display::EventDisplaySettings>();
  auto plot_runtime = std::make_shared<std::shared_ptr<PlotRuntime>>();
  // The link outlives each session: a 432 found once makes later direct links run at 9600.
  auto remote = std::make_shared<comms::RemoteRunState>();
  auto settings = std::make_shared<platform::Settings>(environment.settings);
  environment.wire_menu = [display_settings, plot_runtime, remote,
                           settings](shell::MenuTable& table) {
    table.set(shell::kCommunicationsMenu, kModemConnection,
              [remote, settings](shell::ShellState& state) {
                remote_connection(state, comms::LinkKind::Modem, *remote, *settings);
              });
    table.set(shell::kCommunicationsMenu, kDirectConnection,
              [remote, settings](shell::ShellState& state) {
                remote_connection(state, comms::LinkKind::Direct, *remote, *settings);
              });
    table.set(shell::kLocationsMenu, kSelectActiveLocation,
              location_item(database::run_select_location));
    table.set(shell::kLocationsMenu, kBackupLocation, location_item(database::run_backup_location));
    table.set(shell::kLocationsMenu, kRestoreLocation,
              location_item(database::run_restore_location));
    table.set(shell::kLocationsMenu, kRenameLocation, location_item(database::run_rename_location));
    table.set(shell::kLocationsMenu, kDeleteLocation, location_item(database::run_delete_location));
    table.set(shell::kLocationsMenu, kLocationSize, location_item(database::run_location_size));
    table.set(shell::kEventsMenu, kChangeDefaultFrequency, change_default_frequency);
    table.set(shell::kDiskMenu, kReadDataDisk, read_data_disk);
    table.set(shell::kCommunicationsMenu, kChangeParameters, [](shell::ShellState& state) {
      (void)comms::run_change_parameters(state.ui, state.config, state.program_directory,
                                         state.run.help_topic);
    });
    table.set(shell::kCommunicationsMenu, kPrinterSetup, printer_setup);
    for (auto [item, choice] : {std::pair{kRmsImpulsePlot, plots::PlotChoice::RmsImpulse},
                                {kFrequencyPlot, plots::PlotChoice::Frequency},
                                {kSensorPlot, plots::PlotChoice::Sensor}}) {
      table.set(shell::kSummariesMenu, item,
                [choice, plot_runtime, display_settings](shell::ShellState& state) {
                  show_trend_plot(state, choice, *plot_runtime, *display_settings);
                });
    }
  };
  environment.wire_state = [display_settings](shell::ShellState& state) {
    // Screen pictures are taken from the console's display.
    if (launcher::ResidentDriver* driver = launcher::installed_driver())
      driver->set_screen(&state.console.display());
    state.select_location = location_item(database::run_select_location);
    state.show_event = [display_settings](shell::ShellState& s,
                                          const shell::EventRequest& request) {
      show_event(s, request, *display_settings);
    };
  };
}

}  // namespace qvr::app
