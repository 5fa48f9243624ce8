// Windows has no pseudo-terminals: opening one fails with a message that names what to use
// instead (a COM port pair), and nothing else is ever reached.
#include "platform/pseudo_terminal.h"

namespace qvr::platform {

Result<PseudoTerminal> PseudoTerminal::open(const PseudoTerminalOptions&) {
  return make_error(
      "Windows has no pseudo-terminals: serve on a COM port (a null-modem cable or a virtual "
      "COM port pair)");
}

PseudoTerminal::PseudoTerminal(PseudoTerminal&& other) noexcept
    : controller_(other.controller_),
      device_(other.device_),
      device_path_(std::move(other.device_path_)) {
  other.controller_ = -1;
  other.device_ = -1;
}

PseudoTerminal& PseudoTerminal::operator=(PseudoTerminal&& other) noexcept {
  controller_ = other.controller_;
  device_ = other.device_;
  device_path_ = std::move(other.device_path_);
  other.controller_ = -1;
  other.device_ = -1;
  return *this;
}

PseudoTerminal::~PseudoTerminal() = default;
void PseudoTerminal::close_both() {}
void PseudoTerminal::close_controller() {}
void PseudoTerminal::close_device() {}
int PseudoTerminal::device_baud() const { return 9600; }
bool PseudoTerminal::write(std::span<const std::uint8_t>) { return false; }
bool PseudoTerminal::write(std::string_view) { return false; }
std::vector<std::uint8_t> PseudoTerminal::read_available() { return {}; }
bool PseudoTerminal::wait_readable(double) { return false; }
std::string PseudoTerminal::read_until(std::string_view, double) { return {}; }

}  // namespace qvr::platform
