#include "main/shell/startup.h"

#include <ostream>
#include <utility>

#include "main/shell/command_line.h"
#include "main/shell/config_file.h"
#include "main/shell/help_file.h"
#include "main/shell/help_viewer.h"
#include "main/shell/start_screen.h"
#include "main/shell/status_line.h"
#include "main/ui/alert.h"
#include "main/ui/console_input.h"
#include "main/ui/context.h"
#include "main/ui/menu_bar.h"
#include "platform/diskette.h"
#include "platform/durable_file.h"

namespace qvr::shell {

namespace {

namespace fs = std::filesystem;

void report(std::ostream* out, std::string_view text) {
  if (out != nullptr) *out << "433main: " << text << '\n';
}

// Shut down: the mouse hidden, the screen cleared in white on black, the plot cache removed.
void shut_down(platform::Console& console, const fs::path& program_directory) {
  console.mouse().shut_down();
  console.display().text().clear(platform::make_attribute(7, 0));
  console.display().text().show_cursor(false);
  console.present();
  remove_plot_cache_files(program_directory);
}

}  // namespace

database::DriveMap drive_map_from(const platform::Settings& settings) {
  database::DriveMap drives;
  drives.current_drive = settings.current_drive();
  for (char letter = 'A'; letter <= 'D'; ++letter) {
    const std::optional<fs::path> path = settings.drive_path(letter);
    if (!path) continue;
    // A disk image file is a drive for the data disk reader only; backups go to directories.
    std::error_code ec;
    if (fs::is_regular_file(*path, ec)) continue;
    drives.directories[letter] = *path;
  }
  return drives;
}

void remove_plot_cache_files(const fs::path& program_directory) {
  database::remove_file_if_exists(program_directory / kCacheDataFileName);
  database::remove_file_if_exists(program_directory / kCacheIdFileName);
  // A CACHE.ID being replaced when the program was killed.
  database::remove_file_if_exists(platform::work_path_beside(program_directory / kCacheIdFileName));
}

int run_main_program(std::string_view command_line, ProgramEnvironment& environment) {
  const fs::path& directory = environment.program_directory;

  // 1. Only the launcher starts the program.
  const CommandLine switches = parse_command_line(command_line);
  if (!switches.driver_present) {
    if (environment.text_screen != nullptr)
      *environment.text_screen << kStartWithLauncherText << '\n';
    remove_plot_cache_files(directory);
    return 0;
  }
  // The plot cache never outlives a run, and a run that was killed could not remove it: what
  // is there now belongs to no run and is never trusted.
  remove_plot_cache_files(directory);
  if (environment.install_driver) environment.install_driver();
  for (const std::string& problem : environment.settings.problems())
    report(environment.error_output, problem);

  // 2. The colour set.
  const ui::ColourSet colour_set =
      switches.monochrome ? ui::ColourSet::Monochrome : ui::ColourSet::Colour;
  RunState run;

  // 3. The default frequency into the help file.
  if (switches.frequency_field) {
    const Status stored = store_frequency_field(directory, *switches.frequency_field);
    if (!stored) report(environment.error_output, stored.error());
  }

  // 4. The graphics mode of the graphics screens.
  run.graphics_mode = 9;

  // 5. The outside start-up command; whatever it does, start-up goes on.
  if (environment.run_outside_command) environment.run_outside_command(kStartCommand);

  // 6. The printer setup is loaded into the driver once printer descriptions exist. Then the
  // start-up screen, the menu toolkit and the mouse.
  auto made = environment.make_console
                  ? environment.make_console()
                  : Result<std::unique_ptr<platform::Console>>(make_error("no console"));
  if (!made) {
    report(environment.error_output, made.error());
    remove_plot_cache_files(directory);
    if (environment.remove_driver) environment.remove_driver();
    return 1;
  }
  platform::Console& console = **made;
  ui::ConsoleInput input(console);
  ui::Context ui(console.display().text(), input, &console.clock(), colour_set);
  ui.on_beep = [&console] { console.speaker().beep(); };
  draw_start_screen(console.display().text(), ui.theme());
  console.mouse().initialise();

  // 7. The memory check.
  if (environment.free_memory) {
    const std::optional<std::uint64_t> free = environment.free_memory();
    if (free && *free / 1024 < kLowMemoryKilobytes) ui::alert(ui, kLowMemoryText);
  }

  // 8. The communication parameters.
  ConfigLoad config = load_config(directory);
  if (!config.file_status) report(environment.error_output, config.file_status.error());

  // 9. The help text; without it the program cannot go on.
  Result<HelpFile> help = HelpFile::load(directory);
  if (!help) {
    show_help_alert(ui, help_missing_alert());
    shut_down(console, directory);
    if (environment.remove_driver) environment.remove_driver();
    return 0;
  }

  // 10. The menu bar, the status line and its clock, F1, and the main loop.
  platform::ImageDiskette diskette =
      platform::ImageDiskette::from_settings(environment.settings.lookup());
  database::LocationDatabase database(database::LocationPaths(directory), environment.free_space);
  StatusLine status_line(console.display(), console.clock());
  const ui::ColourTable colours = ui::ColourTable::for_set(colour_set);
  status_line.set_colours(colours, ui.theme().menu_bar);

  ShellState state{
      .console = console,
      .ui = ui,
      .database = database,
      .diskette = diskette,
      .status_line = status_line,
      .program_directory = directory,
      .colours = colours,
      .config = std::move(config.record),
      .help = std::move(*help),
      .active = database::ActiveLocation::none(),
      .drives = drive_map_from(environment.settings),
      .free_space = environment.free_space,
      .run = run,
      .last_event_request = {},
  };

  ui::MenuBar bar(ui, main_menus());
  bar.set_right_text(kHelpTextColumn, kHelpText);
  state.redraw_main_screen = [&] {
    console.mouse().hide_pointer();
    draw_start_screen(console.display().text(), ui.theme());
    bar.draw();
    state.redraw_status_line();
    console.mouse().show_pointer();
  };
  state.show_help = [&state] {
    if (!state.run.help_key_suspended) show_help_page(state.ui, state.help, state.run.help_topic);
  };
  ui.on_help = [&state] { state.show_help(); };
  console.set_help_click([&state] { state.show_help(); });
  if (environment.driver_poll) console.set_driver_poll(environment.driver_poll);
  if (environment.wire_state) environment.wire_state(state);

  MenuTable table = shell_menu_table([&environment] {
    return environment.free_memory ? environment.free_memory().value_or(0) : 0;
  });
  if (environment.wire_menu) environment.wire_menu(table);

  state.redraw_main_screen();
  console.set_tick([&status_line] { status_line.tick(); });
  state.run.help_topic = 1;
  run_main_loop(state, bar, table);

  if (environment.finish_printing) environment.finish_printing(console, ui.theme().menu_bar);
  console.set_tick({});
  shut_down(console, directory);
  if (environment.remove_driver) environment.remove_driver();
  return 0;
}

}  // namespace qvr::shell
