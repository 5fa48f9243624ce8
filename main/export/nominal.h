// The nominal value a disturbance's magnitude is measured against.
//
// The user may give the nominal voltage and current (qvrtool's --nominal). Otherwise it is the
// middle of the channel's HIGH and LOW limits in force at the disturbance: for a voltage
// channel that middle is rounded to the nearest standard system voltage when one lies within
// 10 % of it (limits are usually set symmetrically around the system voltage, e.g. 250-305 V
// around 277 V); a middle no standard voltage is near, and the middle of a current channel,
// are used as they are. Every disturbance records which rule gave its nominal.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace qvr::exports {

// The standard system voltages a voltage nominal is rounded to (phase-neutral and phase-phase
// values of the low-voltage systems in use).
std::span<const double> standard_voltages();

// What the user gave on the command line: a nominal per channel kind.
struct NominalOptions {
  std::optional<double> volts;
  std::optional<double> amps;
};

// Reads one --nominal value: "277" or "277V" is volts, "400A" amps. The value must be a
// positive number; otherwise the error says what is wrong.
Status parse_nominal(std::string_view text, NominalOptions& options);

enum class NominalSource {
  given,     // --nominal
  standard,  // the middle of the limits, rounded to a standard voltage
  middle,    // the middle of the limits as it is
  none,      // no limits (both 0) and nothing given: no magnitude
};

struct Nominal {
  double value = 0;  // in the channel's units; 0 with NominalSource::none
  NominalSource source = NominalSource::none;
  bool operator==(const Nominal&) const = default;
};

// The nominal of a channel with the given limits in force.
Nominal choose_nominal(bool voltage, double high_limit, double low_limit,
                       const NominalOptions& options);

// "given", "standard value", "middle of the limits", "none".
std::string_view nominal_source_name(NominalSource source);

}  // namespace qvr::exports
