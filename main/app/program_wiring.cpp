#include "main/app/program_wiring.h"

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "launcher/driver_registers.h"
#include "launcher/resident_driver.h"
#include "main/shell/free_memory.h"
#include "platform/printer_port.h"

namespace qvr::app {

namespace {

const char* environment_variable(const char* name) { return std::getenv(name); }

// The driver's poll service; true while it still has printing to do.
bool poll_driver() {
  launcher::Registers registers;
  registers.ax = 0xFF00;
  launcher::call_installed_driver(registers);
  const launcher::ResidentDriver* driver = launcher::installed_driver();
  return driver != nullptr && driver->background_printer().state() != launcher::PrintState::Idle;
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
  environment.free_memory = [] { return shell::system_available_memory(); };
  environment.free_space = database::system_free_space_probe();
  environment.run_outside_command = [&interpreter](std::string_view command) {
    interpreter.run_discarding_output(command);
  };
  const std::string lpt1 = environment.settings.value("LPT1").value_or("");
  environment.install_driver = [&interpreter, lpt1, &errors] {
    auto port = platform::open_printer_port(lpt1, interpreter);
    if (!port) {
      errors << "433main: LPT1: " << port.error() << '\n';
      port = std::unique_ptr<platform::PrinterPort>(std::make_unique<platform::RecordingPrinterPort>());
    }
    launcher::install_driver(std::make_unique<launcher::ResidentDriver>(std::move(*port)));
  };
  environment.remove_driver = [] { launcher::remove_driver(); };
  environment.driver_poll = poll_driver;
  wire_subsystems(environment);
  return environment;
}

void wire_subsystems(shell::ProgramEnvironment& environment) {
  environment.wire_menu = [](shell::MenuTable&) {};
  environment.wire_state = [](shell::ShellState&) {};
}

}  // namespace qvr::app
