// The program's end while the driver prints: the picture being sent goes out whole before
// the program ends, so that the printer never gets half a picture and is never left in its
// graphics mode. Pictures still queued behind it stay queued and on disk.
//
// Row 25 says what is happening ("Printing the picture to its end; Esc stops"). Esc gives up:
// the driver drops the rest of the picture and sends the end-of-picture bytes of the printer
// description, and the program ends once those are out (a second Esc ends it at once). When
// no key can come any more (the window was closed, an input script ended) the picture is
// still finished, unless the printer takes nothing for kStalledPrinterSeconds.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/console.h"

namespace qvr::output {

inline constexpr std::string_view kFinishingPrintText =
    "Printing the picture to its end; Esc stops";
inline constexpr std::string_view kEndingPrintText = "Print stopped, ending the page; Esc quits";
inline constexpr int kExitMessageColumn = 23;
inline constexpr double kStalledPrinterSeconds = 30.0;

// What the ending needs of the driver.
struct PrintingAtExit {
  // True while a picture has begun and its last byte has not yet been taken by the printer.
  std::function<bool()> picture_under_way;
  // No further queued picture starts.
  std::function<void()> hold_queue;
  // Drops the rest of the picture and sends its end-of-picture bytes.
  std::function<void()> give_up;
  // Blocks up to the given seconds until the printer can take a byte; true when it can.
  std::function<bool(double)> wait_for_printer;
};

// Returns once the picture under way (if any) has been sent, given up and ended, or the
// printer has stalled with no one left to press Esc. `attribute` is the status row's.
void finish_printing_at_exit(platform::Console& console, const PrintingAtExit& printing,
                             std::uint8_t attribute);

}  // namespace qvr::output
