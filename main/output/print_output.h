// Printing and saving the graphics screen through the resident driver: the destination prompt
// on row 25, the PCX file name entry, the driver calls, and the printer setup file 433QVR.PRN
// that names the printer description the driver loads.
//
// The driver does the work: 433MAIN only asks it to print the screen (it is saved as a
// temporary picture and printed in the background, a little at every poll of the key reader)
// or to save it as a PCX file. The results of these calls are not examined. When the program
// runs without the driver, no call is made and 433QVR.PRN is neither read nor written; the
// prompt and the name entry still run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "main/output/graphics_screen.h"

namespace qvr::output {

inline constexpr std::string_view kPrinterSetupFileName = "433QVR.PRN";
inline constexpr std::string_view kPcxExtension = ".PCX";
inline constexpr int kPcxNameWidth = 8;

inline constexpr std::uint16_t kLoadDescriptionCall = 0x0700;
inline constexpr std::uint16_t kPrintScreenCall = 0x0600;
inline constexpr std::uint16_t kSavePcxCall = 0x0601;
inline constexpr std::uint16_t kBlackAndWhitePcx = 0;
inline constexpr std::uint16_t kColourPcx = 2;
inline constexpr std::uint16_t kPrintPicture = 1;

// Error reports for device and disk errors while printing or saving, shown on the status
// line for 2 seconds.
inline constexpr std::string_view kDeviceErrorText = "Device error.                              ";
inline constexpr std::string_view kDiskErrorText = "Disk error: print aborted.                 ";
inline constexpr double kOutputErrorSeconds = 2.0;
// A typed PCX name with nothing before its "." (".", ".x", only blanks) would be a hidden
// file or none at all: it is refused with this report (same place and time as the others).
inline constexpr std::string_view kNoFileNameText = "No file name given: picture not saved.     ";

// One call into the resident driver: AX, BX and, for the calls that take one, the file name
// passed (zero-terminated) at ES:DI.
struct DriverRequest {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::string file_name;
  bool operator==(const DriverRequest&) const = default;
};

struct PrintOutput {
  // True when the launcher started the program with its driver.
  bool driver_present = false;
  // Makes one driver call (the program passes it to the installed driver).
  std::function<void(const DriverRequest&)> call_driver;
  // The program directory (the current directory), where 433QVR.PRN lives.
  std::filesystem::path directory;
};

// The Print button of the graphics displays: asks for the destination on row 25 (Enter: the
// printer, B: a black-and-white PCX file, C: a colour PCX file, Esc: nothing) and has the
// driver print or save the screen as it stands. Row 25 shows the location name afterwards.
void print_screen(GraphicsScreen& screen, const PrintOutput& output);

// The name a typed PCX file name is saved under: blanks trimmed, cut before its first ".",
// ".PCX" appended; empty when nothing is left before the "." (nothing typed, only blanks,
// ".", ".x").
std::string pcx_file_name(std::string_view typed);

// At start-up: has the driver load the printer description named in the first line of
// 433QVR.PRN, when that file exists.
void load_printer_setup(const PrintOutput& output);

// Records the printer description file as the only line of 433QVR.PRN and has the driver
// load it. Without the driver nothing at all happens.
void save_printer_setup(const PrintOutput& output, std::string_view pdf_file_name);

// Shows one of the error reports on row 25 for 2 seconds, then the location name again.
void show_output_error(GraphicsScreen& screen, std::string_view report);

}  // namespace qvr::output
