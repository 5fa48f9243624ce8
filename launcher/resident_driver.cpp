/*
 * Answers calls made through a set of registers: the high byte of AX picks the function and the
 * answer goes back into AX. Queue, status and poll calls go to the background printer, and the
 * client file calls share one file object kept between calls. A screen picture is first written as
 * a PCX file, then either queued for printing or given a PNG copy. At most one driver is installed
 * for the whole program; call_installed_driver passes calls on to it.
 */
#include "launcher/resident_driver.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/png_writer.h"

namespace qvr::launcher {
namespace {

constexpr std::uint16_t kDone = 0;
constexpr std::uint16_t kFailed = 1;
constexpr std::uint16_t kPictureNotWritten = 2;

std::uint16_t result(bool done) { return done ? kDone : kFailed; }

// A static inside the function is created on first use, so the slot is ready even for a call made
// while other globals are being set up.
std::unique_ptr<ResidentDriver>& driver_slot() {
  static std::unique_ptr<ResidentDriver> slot;
  return slot;
}

}  // namespace

// The port stays the caller's and is used by reference, so it has to outlive the driver.
ResidentDriver::ResidentDriver(platform::PrinterPort& printer_port)
    : printer_(printer_port, described_band_printer_) {}

// printer_ refers to the port through owned_port_, because the parameter is empty after the move.
// This needs a port that is not null, and owned_port_ declared ahead of printer_ in the class.
ResidentDriver::ResidentDriver(std::unique_ptr<platform::PrinterPort> owned_port)
    : owned_port_(std::move(owned_port)), printer_(*owned_port_, described_band_printer_) {}

ResidentDriver::ResidentDriver(platform::PrinterPort& printer_port, BandPrinter& band_printer)
    : printer_(printer_port, band_printer) {}

std::uint16_t ResidentDriver::call(Registers& registers) {
  const std::uint16_t ax = registers.ax;
  // AX 0601h splits into function 06h and sub-function 01h.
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
    // Three function numbers in a row give the same status.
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

// The numeric values of PrintState are what callers receive, so renumbering them changes the
// answers.
std::uint16_t ResidentDriver::printer_status() const {
  return static_cast<std::uint16_t>(printer_.state());
}

std::uint16_t ResidentDriver::screen_picture(const Registers& registers) {
  // Sub-function 00h prints. An even sub-function other than 00h (0612h, say) is no call
  // of 433MAIN's: it neither prints nor saves, and AX stays as it was.
  const auto sub_function = static_cast<std::uint8_t>(registers.ax & 0x00FF);
  if (sub_function == 0) return print_screen();
  if ((sub_function & 0x01) == 0) return registers.ax;
  PcxMode mode = PcxMode::BlackAndWhite;
  // Only the low byte of BX selects the mode: 0102h means the same as 2. Another value writes
  // nothing.
  switch (registers.bx & 0x00FF) {
    case 0:
      mode = PcxMode::BlackAndWhite;
      break;
    case 1:
      mode = PcxMode::FourPlanes;
      break;
    case 2:
      mode = PcxMode::WhiteBackground;
      break;
    default:
      return registers.ax;
  }
  const std::string name = file_name_at(registers.es_di);
  // The null test has to come first: save_screen_pcx and save_png_beside both work on *screen_
  // without a test of their own.
  if (screen_ == nullptr || !save_screen_pcx(name, *screen_, mode)) return kPictureNotWritten;
  save_png_beside(name, mode);
  // Success leaves AX as it was, 0601h for a call with 0601h, not 0 as in the printing branch.
  return registers.ax;
}

void ResidentDriver::save_png_beside(const std::string& pcx_name, PcxMode mode) const {
  // The same picture for today's documents; the PCX result stands whatever happens here.
  const std::vector<std::uint32_t> pixels = picture_pixels(*screen_, mode);
  // The height follows from the pixel count: 215680 pixels at 640 a line make 337 lines.
  const int lines = static_cast<int>(pixels.size() / platform::kScreenWidth);
  (void)platform::write_png(png_name_for(pcx_name), pixels, platform::kScreenWidth, lines);
}

// Only the last extension changes, so saved.PCX gives saved.PNG in the same directory; a name
// without an extension gains one.
std::string png_name_for(const std::string& pcx_name) {
  return std::filesystem::path(pcx_name).replace_extension(".PNG").string();
}

std::uint16_t ResidentDriver::print_screen() {
  // The picture is named after the queue length, ~TMP0.PCX for an empty queue. A name still
  // waiting in the queue is never written over (that picture would be lost): the next free
  // digit is taken instead. Ten digits and at most nine queued names always leave one.
  const std::size_t length = printer_.queue_length();
  std::string name;
  for (std::size_t i = 0; i < 10; ++i) {
    // With only ~TMP1.PCX waiting the length is 1, so digit 1 is tried first, found taken, and 2
    // is used. The remainder wraps the search from 9 back to 0.
    name = "~TMP" + std::to_string((length + i) % 10) + ".PCX";
    const auto& queued = printer_.queue();
    if (std::find(queued.begin(), queued.end(), name) == queued.end()) break;
  }
  // The file is written before its name is queued, so a picture that could not be saved never
  // enters the queue.
  if (screen_ == nullptr || !save_screen_pcx(name, *screen_, PcxMode::Print))
    return kPictureNotWritten;
  return printer_.queue_file(name) ? kDone : kFailed;
}

std::uint16_t ResidentDriver::load_printer_description(const Registers& registers) {
  const std::string name = file_name_at(registers.es_di);
  // The namespace is needed because the method's own name hides the free function. A failed load
  // still resets description_ to the defaults.
  return launcher::load_printer_description(name, description_) == DescriptionLoad::Loaded
             ? kDone
             : kFailed;
}

std::uint16_t ResidentDriver::open_client_file(const Registers& registers) {
  return result(client_file_.open(file_name_at(registers.es_di)));
}

std::uint16_t ResidentDriver::write_client_file(const Registers& registers) {
  // ES:DI carries the data here and the file name in the open call, so the file has to be opened
  // by an earlier call.
  return result(client_file_.write(byte_position(registers), registers.cx, registers.es_di));
}

std::uint16_t ResidentDriver::read_client_file(Registers& registers) {
  return result(client_file_.read(byte_position(registers), registers.cx, registers.es_di));
}

// The driver must not be null, as it is dereferenced at once. A driver installed before is
// destroyed, and pointers or references to it end with it.
ResidentDriver& install_driver(std::unique_ptr<ResidentDriver> driver) {
  driver_slot() = std::move(driver);
  return *driver_slot();
}

ResidentDriver* installed_driver() { return driver_slot().get(); }

void remove_driver() { driver_slot().reset(); }

// Without a driver AX comes back unchanged. A poll gives the same answer either way, so it cannot
// tell whether a driver is installed.
std::uint16_t call_installed_driver(Registers& registers) {
  ResidentDriver* driver = installed_driver();
  return driver != nullptr ? driver->call(registers) : registers.ax;
}

}  // namespace qvr::launcher
