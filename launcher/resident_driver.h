// The resident driver: background printing, screen pictures and one client file, reached by
// 433MAIN through a single entry point that takes the registers of a service call.
//
//   AX on entry   service                                   result in AX
//   00xxh         queue the file named at ES:DI             0 queued, 1 queue full (9)
//   01xxh         clear the print queue                     unchanged
//   02xxh-04xxh   printer status                            0 idle, 1 queue not empty,
//                                                           2 output not yet accepted
//   05xxh         queue length                              number of queued files
//   0600h         print the screen: saved as ~TMPn.PCX       0 queued, 1 written but
//                 (n the queue length) and queued            the queue was full, 2 not written
//   06xxh, other even AL                                      unchanged, nothing done
//   06xxh AL bit 0 = 1: save the screen as PCX named at ES:DI; AX unchanged, 2 not written;
//                 BL 0 black and white, 1 four planes, 2 colour on white; BL > 2: nothing.
//                 The same picture is also written as a PNG file beside it (NAME.PNG),
//                 for documents; the print pictures ~TMPn.PCX get none
//   07xxh         load the printer description named at ES:DI   0 loaded, 1 not opened
//   20xxh         open the client file named at ES:DI       0 opened (created if missing), 1
//   21xxh         close the client file                     0 closed, 1 failure
//   22xxh         write CX bytes of ES:DI at DX:BX          0 done, 1 failure
//   23xxh         read CX bytes at DX:BX into ES:DI         0 done, 1 failure
//   FF00h         poll: one step of background printing     unchanged (FF00h)
//   anything else                                           00FFh, nothing done
//
// Screen pictures are taken from the display adapter handed to set_screen (433MAIN's
// console); without one they cannot be written (result 2).
//
// The driver exists in 433MAIN only when its command line says the launcher started it
// (/PDLOAD): install_driver() then makes it reachable through installed_driver().
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "launcher/background_printer.h"
#include "launcher/band_printer.h"
#include "launcher/client_file.h"
#include "launcher/driver_registers.h"
#include "launcher/pcx_writer.h"
#include "launcher/printer_description.h"
#include "platform/display_adapter.h"
#include "platform/printer_port.h"

namespace qvr::launcher {

class ResidentDriver {
 public:
  // The port (and the band printer, when given) must outlive the driver. Without a band
  // printer the driver prints through its own, by the loaded printer description.
  explicit ResidentDriver(platform::PrinterPort& printer_port);
  ResidentDriver(platform::PrinterPort& printer_port, BandPrinter& band_printer);
  // The driver keeps the port (as 433MAIN installs it: the port from the LPT1 setting).
  explicit ResidentDriver(std::unique_ptr<platform::PrinterPort> owned_port);
  ResidentDriver(const ResidentDriver&) = delete;
  ResidentDriver& operator=(const ResidentDriver&) = delete;

  // Serves one call: reads the registers, sets registers.ax to the result and returns it.
  // BX, CX, DX and ES:DI are never changed. Bad input gives a failure result, never a fault.
  std::uint16_t call(Registers& registers);

  const BackgroundPrinter& background_printer() const { return printer_; }
  // For the program's end: finishing or giving up the picture under way.
  BackgroundPrinter& background_printer() { return printer_; }
  const PrinterDescription& printer_description() const { return description_; }

  // The screen the picture services capture; it must outlive the driver or be set back to
  // nullptr before it goes.
  void set_screen(const platform::DisplayAdapter* screen) { screen_ = screen; }

 private:
  std::uint16_t queue_file(const Registers& registers);
  std::uint16_t printer_status() const;
  std::uint16_t screen_picture(const Registers& registers);
  std::uint16_t print_screen();
  void save_png_beside(const std::string& pcx_name, PcxMode mode) const;
  std::uint16_t load_printer_description(const Registers& registers);
  std::uint16_t open_client_file(const Registers& registers);
  std::uint16_t write_client_file(const Registers& registers);
  std::uint16_t read_client_file(Registers& registers);

  std::unique_ptr<platform::PrinterPort> owned_port_;
  PrinterDescription description_;
  DescribedBandPrinter described_band_printer_{description_};
  const platform::DisplayAdapter* screen_ = nullptr;
  BackgroundPrinter printer_;
  ClientFile client_file_;
};

// The PNG picture written beside a saved PCX picture: the same name with ".PNG".
std::string png_name_for(const std::string& pcx_name);

// The driver as 433MAIN sees it. Installing replaces any driver installed before; removing
// destroys it (its client file is closed, files still queued stay on disk).
ResidentDriver& install_driver(std::unique_ptr<ResidentDriver> driver);
// The installed driver, or nullptr.
ResidentDriver* installed_driver();
void remove_driver();
// Calls the installed driver. With none installed nothing happens and AX stays as it was,
// as a service call to an empty interrupt vector would leave it.
std::uint16_t call_installed_driver(Registers& registers);

}  // namespace qvr::launcher
