#include "platform/printer_port.h"

namespace qvr::platform {

namespace {
constexpr std::uint8_t kNotTaken = kPrinterTimeOut | kPrinterSelected;
}  // namespace

std::uint8_t RecordingPrinterPort::status() {
  return ready_ && remaining_ != 0 ? kPrinterReadyStatus : kPrinterSelected;
}

std::uint8_t RecordingPrinterPort::send_byte(std::uint8_t byte) {
  if (!ready_ || remaining_ == 0) return kNotTaken;
  bytes_.push_back(byte);
  if (remaining_ > 0) --remaining_;
  return status();
}

Result<std::unique_ptr<PrinterPort>> open_printer_port(std::string_view setting,
                                                       const CommandInterpreter& interpreter) {
  using Kind = DevicePrinterPort::Kind;
  auto take_prefix = [&setting](std::string_view prefix) {
    if (!setting.starts_with(prefix)) return false;
    setting.remove_prefix(prefix.size());
    return true;
  };
  if (setting.empty())
    return std::unique_ptr<PrinterPort>(
        std::make_unique<DevicePrinterPort>("LPT1.OUT", Kind::File));
  if (take_prefix("command:")) {
    std::vector<std::string> words = split_words(setting);
    if (words.empty()) return make_error("The printer command is empty");
    std::optional<std::filesystem::path> program = interpreter.find_program(words.front());
    if (!program) return make_error("Printer command not found: " + words.front());
    Invocation invocation{*program, {words.begin() + 1, words.end()}};
    Result<std::unique_ptr<ChildWithInput>> child = start_with_input(invocation);
    if (!child) return make_error(child.error());
    return std::unique_ptr<PrinterPort>(std::make_unique<CommandPrinterPort>(std::move(*child)));
  }
  Kind kind = Kind::File;
  if (take_prefix("device:")) {
    kind = Kind::Device;
  } else if (take_prefix("printer:")) {
    return open_spooled_printer(setting);
  } else if (!take_prefix("file:") && names_printer_device(setting)) {
    kind = Kind::Device;
  }
  if (setting.empty()) return make_error("The printer setting names no path");
  return std::unique_ptr<PrinterPort>(
      std::make_unique<DevicePrinterPort>(std::filesystem::path(setting), kind));
}

}  // namespace qvr::platform
