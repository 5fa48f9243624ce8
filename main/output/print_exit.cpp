#include "main/output/print_exit.h"

#include <string>

#include "platform/key_codes.h"

namespace qvr::output {
namespace {

constexpr int kMessageRow = 25;
constexpr int kMessageWidth = 42;
// How long one wait lasts while the user may still press a key, and while no one can.
constexpr double kKeyLookSeconds = 0.05;
constexpr double kPrinterWaitSeconds = 1.0;

void show(platform::Console& console, std::string_view text, std::uint8_t attribute) {
  std::string field(text.substr(0, kMessageWidth));
  field.resize(kMessageWidth, ' ');
  console.display().text().write(kMessageRow, kExitMessageColumn, field, attribute);
  console.present();
}

}  // namespace

void finish_printing_at_exit(platform::Console& console, const PrintingAtExit& printing,
                             std::uint8_t attribute) {
  if (printing.hold_queue) printing.hold_queue();
  if (!printing.picture_under_way || !printing.picture_under_way()) return;
  show(console, kFinishingPrintText, attribute);

  platform::KeyReader& keys = console.keys();
  bool gave_up = false;
  double stalled_seconds = 0;
  // Each look for a key also polls the driver, which moves the picture on.
  while (printing.picture_under_way()) {
    if (keys.quit_requested()) {
      keys.read_key();
      if (!printing.picture_under_way()) break;
      if (printing.wait_for_printer(kPrinterWaitSeconds)) {
        stalled_seconds = 0;
      } else if ((stalled_seconds += kPrinterWaitSeconds) >= kStalledPrinterSeconds) {
        break;
      }
      continue;
    }
    // While the printer takes bytes the loop keeps it fed; while it is busy the wait for a
    // key lets time pass.
    const int key =
        printing.wait_for_printer(0) ? keys.read_key() : keys.wait_for_key(kKeyLookSeconds);
    if (key != platform::keys::kEsc || keys.quit_requested()) continue;
    if (gave_up) break;
    gave_up = true;
    printing.give_up();
    show(console, kEndingPrintText, attribute);
  }
}

}  // namespace qvr::output
