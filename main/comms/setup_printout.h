// The setups print-out: plain text lines sent straight to the printer port LPT1 (not through
// the resident driver), each ending with CR LF. A line that closes a section carries one
// more line feed at its end, which leaves a blank line on the paper.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "main/comms/setup_block.h"
#include "platform/printer_port.h"

namespace qvr::comms {

// The four channels' ranges in their 6 columns each, as the setups window shows them.
std::string range_names_text(const MainSetup& setup);
// One value of the four channels, each in its channel's picture (5 columns), one blank between.
std::string channel_values_text(const MainSetup& setup, SetupValue value);

// The lines of one main setup and of one sensor channel (without CR LF).
std::vector<std::string> main_setup_lines(const MainSetup& setup, int setup_number);
std::vector<std::string> sensor_lines(const SetupsData& data, int channel);

// A tenths value as the sensor window writes it: "2.5", "2", "-0.5".
std::string tenths_text(int tenths);

// Waits the given seconds (the program's clock; keys typed meanwhile are kept).
using PrinterPause = std::function<void(double seconds)>;

// Seconds a printer may refuse bytes before the print-out is given up.
inline constexpr double kPrinterPatienceSeconds = 10.0;

// Sends the lines, each followed by CR LF. A printer that does not take a byte is asked again
// every 0.1 s; false when it has refused one for kPrinterPatienceSeconds (the rest is not sent).
bool print_lines(platform::PrinterPort& printer, const std::vector<std::string>& lines,
                 const PrinterPause& pause);

inline constexpr const char* kPrinterNotReady = "Printer not ready.";

}  // namespace qvr::comms
