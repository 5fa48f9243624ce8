#include "launcher/resident_driver.h"

namespace qvr::launcher {
namespace {

constexpr std::uint16_t kDone = 0;
constexpr std::uint16_t kFailed = 1;

std::uint16_t result(bool done) { return done ? kDone : kFailed; }

std::unique_ptr<ResidentDriver>& driver_slot() {
  static std::unique_ptr<ResidentDriver> slot;
  return slot;
}

}  // namespace

ResidentDriver::ResidentDriver(platform::PrinterPort& printer_port)
    : printer_(printer_port, silent_band_printer_) {}

ResidentDriver::ResidentDriver(std::unique_ptr<platform::PrinterPort> owned_port)
    : owned_port_(std::move(owned_port)), printer_(*owned_port_, silent_band_printer_) {}

ResidentDriver::ResidentDriver(platform::PrinterPort& printer_port, BandPrinter& band_printer)
    : printer_(printer_port, band_printer) {}

std::uint16_t ResidentDriver::call(Registers& registers) {
  const std::uint16_t ax = registers.ax;
  const auto function = static_cast<std::uint8_t>(ax >> 8);
  std::uint16_t answer = kUnknownFunction;
  switch (function) {
    case kQueueFile:
      answer = queue_file(registers);
      break;
    case kClearQueue:
      printer_.clear_queue();
      answer = ax;
      break;
    case kPrinterStatus:
    case kPrinterStatus + 1:
    case kPrinterStatus + 2:
      answer = printer_status();
      break;
    case kQueueLength:
      answer = static_cast<std::uint16_t>(printer_.queue_length());
      break;
    case kScreenPicture:
      answer = screen_picture(registers);
      break;
    case kLoadPrinterDescription:
      answer = load_printer_description(registers);
      break;
    case kOpenClientFile:
      answer = open_client_file(registers);
      break;
    case kCloseClientFile:
      answer = result(client_file_.close());
      break;
    case kWriteClientFile:
      answer = write_client_file(registers);
      break;
    case kReadClientFile:
      answer = read_client_file(registers);
      break;
    default:
      // The poll is the whole of AX: FF01h and the like are unknown functions.
      if (ax == kPoll) {
        printer_.poll();
        answer = ax;
      }
      break;
  }
  registers.ax = answer;
  return answer;
}

std::uint16_t ResidentDriver::queue_file(const Registers& registers) {
  return result(printer_.queue_file(file_name_at(registers.es_di)));
}

std::uint16_t ResidentDriver::printer_status() const {
  return static_cast<std::uint16_t>(printer_.state());
}

std::uint16_t ResidentDriver::screen_picture(const Registers&) { return kUnknownFunction; }

std::uint16_t ResidentDriver::load_printer_description(const Registers&) {
  return kUnknownFunction;
}

std::uint16_t ResidentDriver::open_client_file(const Registers& registers) {
  return result(client_file_.open(file_name_at(registers.es_di)));
}

std::uint16_t ResidentDriver::write_client_file(const Registers& registers) {
  return result(client_file_.write(byte_position(registers), registers.cx, registers.es_di));
}

std::uint16_t ResidentDriver::read_client_file(Registers& registers) {
  return result(client_file_.read(byte_position(registers), registers.cx, registers.es_di));
}

ResidentDriver& install_driver(std::unique_ptr<ResidentDriver> driver) {
  driver_slot() = std::move(driver);
  return *driver_slot();
}

ResidentDriver* installed_driver() { return driver_slot().get(); }

void remove_driver() { driver_slot().reset(); }

std::uint16_t call_installed_driver(Registers& registers) {
  ResidentDriver* driver = installed_driver();
  return driver != nullptr ? driver->call(registers) : registers.ax;
}

}  // namespace qvr::launcher
