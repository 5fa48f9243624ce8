/*
 * Settles which value counts as 100 % for a channel. A nominal given for volts or amps wins;
 * otherwise the middle of the limits is used, replaced by the nearest standard voltage when the
 * channel is a voltage and that value is close enough. parse_nominal fills the options that
 * choose_nominal reads.
 */
#include "main/export/nominal.h"

#include <array>
#include <charconv>
#include <cmath>

namespace qvr::exports {

namespace {

constexpr std::array<double, 21> kStandardVoltages = {100, 110, 115, 120, 127, 208, 220,
                                                      230, 240, 254, 277, 347, 380, 400,
                                                      415, 440, 460, 480, 575, 600, 690};

// A middle further than this share from every standard voltage is kept as it is.
constexpr double kStandardTolerance = 0.10;

}  // namespace

std::span<const double> standard_voltages() { return kStandardVoltages; }

Status parse_nominal(std::string_view text, NominalOptions& options) {
  bool amps = false;
  std::string_view number = text;
  if (!number.empty() && (number.back() == 'V' || number.back() == 'v')) {
    number.remove_suffix(1);
  } else if (!number.empty() && (number.back() == 'A' || number.back() == 'a')) {
    amps = true;
    number.remove_suffix(1);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars also reads the words inf and nan, which isfinite turns away. On failure the options
  // stay unchanged.
  if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
      !std::isfinite(value) || value <= 0) {
    return make_error(
        "--nominal needs a positive number of volts (277, 277V) or amps (400A), not \"" +
        std::string(text) + "\"");
  }
  (amps ? options.amps : options.volts) = value;
  return Status::success();
}

Nominal choose_nominal(bool voltage, double high_limit, double low_limit,
                       const NominalOptions& options) {
  const std::optional<double>& given = voltage ? options.volts : options.amps;
  if (given) return {*given, NominalSource::given};
  const double middle = (high_limit + low_limit) / 2;
  // Negated so that a NaN middle ends here too.
  if (!(middle > 0)) return {0, NominalSource::none};
  if (voltage) {
    double best = kStandardVoltages.front();
    for (double v : kStandardVoltages) {
      // A tie keeps the lower voltage: 225 lies midway between 220 and 230 and gives 220.
      if (std::abs(v - middle) < std::abs(best - middle)) best = v;
    }
    // The tolerance is a share of the standard voltage. A middle of 180 is 28 from 208, more than
    // 20.8, so it stays 180.
    if (std::abs(best - middle) <= kStandardTolerance * best) {
      return {best, NominalSource::standard};
    }
  }
  return {middle, NominalSource::middle};
}

std::string_view nominal_source_name(NominalSource source) {
  switch (source) {
    case NominalSource::given:
      return "given";
    case NominalSource::standard:
      return "standard value";
    case NominalSource::middle:
      return "middle of the limits";
    case NominalSource::none:
      break;
  }
  return "none";
}

}  // namespace qvr::exports
