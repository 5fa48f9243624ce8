/*
 * Formats a main setup or a sensor entry as text lines and pushes lines to the printer byte by
 * byte. The column builders also feed the setups window, so screen and paper show the same text.
 * Sending goes through one retry helper, and its first failure ends the whole print-out.
 */
#include "main/comms/setup_printout.h"

#include <cstdlib>

#include "common/basic_text.h"

namespace qvr::comms {

namespace {

constexpr double kPrinterRetrySeconds = 0.1;

bool send_byte(platform::PrinterPort& printer, std::uint8_t byte, const PrinterPause& pause) {
  // The wait is counted per byte, from the pauses asked for and not from a clock, so a slow
  // printer that takes each byte in time never runs out of patience.
  double waited = 0;
  for (;;) {
    if (!platform::printer_send_failed(printer.send_byte(byte))) return true;
    if (waited >= kPrinterPatienceSeconds) return false;
    pause(kPrinterRetrySeconds);
    waited += kPrinterRetrySeconds;
  }
}

}  // namespace

std::string range_names_text(const MainSetup& setup) {
  std::string text;
  for (const ChannelSetup& channel : setup.channels)
    text += setup_range(channel.range_code()).column_text;
  return text;
}

std::string channel_values_text(const MainSetup& setup, SetupValue value) {
  std::string text;
  for (const ChannelSetup& channel : setup.channels) {
    // A blank is added only once something is there, so the row starts with the first channel's
    // value and not with a gap.
    if (!text.empty()) text += ' ';
    text += value_text(channel.range_code(), channel.shown(value));
  }
  return text;
}

std::string tenths_text(int tenths) {
  // -5 divided by 10 is 0 and would lose its sign, so the digits come from the absolute value and
  // the minus is added last: "0", then "0.5", then "-0.5".
  std::string text = std::to_string(std::abs(tenths) / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(std::abs(tenths) % 10);
  return tenths < 0 ? "-" + text : text;
}

std::vector<std::string> main_setup_lines(const MainSetup& setup, int setup_number) {
  return {
      "Setup Number" + number_text(static_cast<long>(setup_number)) + "\n",
      "Channel      A     B     C     D",
      "Range     " + range_names_text(setup),
      "Hi Limit  " + channel_values_text(setup, SetupValue::HighLimit),
      "Lo Limit  " + channel_values_text(setup, SetupValue::LowLimit),
      "Sensit.   " + channel_values_text(setup, SetupValue::Sensitivity),
      "Impulse   " + channel_values_text(setup, SetupValue::Impulse),
      "Wave      " + channel_values_text(setup, SetupValue::Wave),
      "Frequency " + frequency_text(setup.frequency_tenths / 10.0) + " (All Channels)\n",
  };
}

std::vector<std::string> sensor_lines(const SetupsData& data, int channel) {
  const SensorEntry& entry = data.sensor(channel);
  return {
      "Sensor Channel S" + std::to_string(channel) + "\n",
      data.sensor_on(channel) ? "Status ON" : "Status OFF",
      "Span Value......" + number_text(static_cast<long>(entry.span)) + " ",
      "Zero Value......" + number_text(static_cast<long>(entry.zero)) + " ",
      "Units........... " + entry.units,
      "Sensitivity....." + tenths_text(entry.sensitivity_tenths) + "%\n",
  };
}

bool print_lines(platform::PrinterPort& printer, const std::vector<std::string>& lines,
                 const PrinterPause& pause) {
  for (const std::string& line : lines) {
    for (const char c : line + "\r\n") {
      if (!send_byte(printer, static_cast<std::uint8_t>(c), pause)) return false;
    }
  }
  return true;
}

}  // namespace qvr::comms
