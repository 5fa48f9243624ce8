/*
 * Turns a 12-byte sensor entry into six label and value pairs and shows them in a popup with Print
 * and Exit buttons. sensor_setup_lines only decodes and never touches the screen;
 * sensor_setup_popup places its lines and returns the key from run_print_exit_keys.
 */
#include "main/output/sensor_setup_view.h"

#include "common/byte_order.h"
#include "common/print_picture.h"
#include "main/output/popup_area.h"
#include "main/output/popups.h"

namespace qvr::output {

std::array<SensorSetupLine, 6> sensor_setup_lines(int sensor_number,
                                                  std::span<const std::uint8_t, 12> entry_bytes) {
  const ByteView entry(entry_bytes);
  // Status is a constant, not read from the entry. The sensitivity is stored in tenths, so a word
  // of 125 is printed from 12.5.
  return {{{"Channel .......... ", print_picture("S#", sensor_number)},
           {"Status ........... ", "On"},
           {"Span Value ....... ", print_picture("+#####", entry.le16s(0))},
           {"Zero Value ....... ", print_picture("+#####", entry.le16s(2))},
           {"Units ............ ", entry.text(4, 6)},
           {"Sensitivity ...... ", print_picture("##.#%", entry.le16s(10) / 10.0)}}};
}

namespace {

constexpr platform::PixelRect kSensorSetupArea{196, 84, 443, 217};
constexpr int kLabelColumn = 3;
constexpr int kButtonLine = 8;

}  // namespace

int sensor_setup_popup(PopupIo& io, int sensor_number,
                       std::span<const std::uint8_t, 12> sensor_entry) {
  PopupArea area(io, kSensorSetupArea);
  if (!area.ok()) return kKeyEsc;
  const GraphicsColours& colours = io.screen.colours();
  area.clear();
  const auto lines = sensor_setup_lines(sensor_number, sensor_entry);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int line = 1 + static_cast<int>(i);
    area.text({line, kLabelColumn}, lines[i].label, colours.text);
    // Labels are 19 characters wide from column 3, so values in column 24 leave two blank columns
    // between.
    area.text({line, kLabelColumn + kSensorValueOffset}, lines[i].value, colours.highlight);
  }
  // One placement serves both drawing and key handling, so the two cannot drift apart.
  const PrintExitButtons buttons{kButtonLine, 6, 18};
  draw_print_exit_buttons(area, colours, buttons);
  return run_print_exit_keys(io, area, buttons);
}

}  // namespace qvr::output
