/*
 * Turns the index records of a location into a list of finished, judged disturbances.
 * find_disturbances() feeds the records in index order to a Pairing, which holds at most one open
 * disturbance for each of four channels. Closing one fixes its duration and then judges it:
 * nominal, magnitude, kind and curve verdicts. finish() closes what is left and restores the
 * starting order, so it runs once, after the last take().
 */
#include "main/export/disturbance.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/time_text.h"
#include "main/display/description_texts.h"
#include "main/display/event_description.h"
#include "main/export/csv_table.h"

namespace qvr::exports {

namespace {

using database::IndexRecord;

constexpr int kNormalToHi = 17;
constexpr int kNormalToLo = 18;
constexpr int kHiToNormal = 19;
constexpr int kLoToNormal = 20;
constexpr int kInitialRms = 24;
constexpr int kHiToLo = 26;
constexpr int kLoToHi = 27;
constexpr int kLastRmsType = 27;
// A power record with this in value2 ends disturbances as monitoring off; with another value, as
// power off.
constexpr double kMonitoringValue = 256;

// One scale of hundredths, so differences work across midnight: 23:59:59 to 00:00:01 the next day
// is 8640100 - 8639900 = 200. The cast keeps the product in 64 bits, as 249 days already exceed 32
// bits.
std::int64_t moment_of(const IndexRecord& r) {
  return static_cast<std::int64_t>(r.date) * kHundredthsPerDay + r.time;
}

// Keeps references to the reader and the options and a pointer to the latest record, so all three
// must outlive it.
class Pairing {
 public:
  Pairing(const ExtremeReader& extreme_at, const NominalOptions& options)
      : extreme_at_(extreme_at), options_(options) {}

  // Takes the record at place order of the index.
  void take(const IndexRecord& r, std::size_t order) {
    // Set ahead of the filters below: a record of whatever type or channel can mark the end of the
    // data.
    last_ = &r;
    if (r.type == database::kTypePowerOn || r.type == database::kTypePowerOff) {
      const EndReason why =
          r.value2 == kMonitoringValue ? EndReason::monitoring_off : EndReason::power_off;
      for (std::size_t c = 0; c < open_.size(); ++c) close(c, r, why);
      return;
    }
    if (r.type < database::kTypeRmsBase || r.type > kLastRmsType) return;
    // Keeps c within 0 to 3, the bounds of the per-channel arrays.
    if (r.channel < 'A' || r.channel > 'D') return;
    const auto c = static_cast<std::size_t>(r.channel - 'A');
    std::optional<Disturbance>& open = open_[c];
    const bool starts =
        r.type == kNormalToHi || r.type == kNormalToLo || r.type == kHiToLo || r.type == kLoToHi;
    // The value the channel reached at this record belongs to the open disturbance, unless
    // the record starts the next one.
    if (open && !starts) reach(*open, r.rms_value);
    switch (r.type) {
      case kNormalToHi:
      case kNormalToLo:
        // close() comes first because start() overwrites the channel's slot, place and moment.
        close(c, r, EndReason::restart);
        start(c, r, order, r.type == kNormalToHi);
        break;
      case kHiToNormal:
      case kLoToNormal:
        if (!open) {
          ++unmatched_returns_;
          break;
        }
        // True when both are high or both low. On a mismatch the block is not read, yet the return
        // still ends the disturbance as normal.
        if (open->high == (r.type == kHiToNormal)) {
          if (const auto extreme = extreme_at_(r.data_offset)) reach(*open, *extreme);
        }
        close(c, r, EndReason::normal);
        break;
      case kHiToLo:
      case kLoToHi:
        close(c, r, r.type == kHiToLo ? EndReason::sag : EndReason::swell);
        start(c, r, order, r.type == kLoToHi);
        break;
      case kInitialRms:
        close(c, r, EndReason::new_setup);
        break;
      default:
        break;
    }
  }

  DisturbanceList finish() {
    if (last_) {
      for (std::size_t c = 0; c < open_.size(); ++c) close(c, *last_, EndReason::end_of_data);
    }
    // Disturbances are closed in the order they end; they are listed in the order they start.
    std::stable_sort(closed_.begin(), closed_.end(),
                     [](const Closed& a, const Closed& b) { return a.order < b.order; });
    DisturbanceList result;
    result.unmatched_returns = unmatched_returns_;
    for (Closed& closed : closed_) result.disturbances.push_back(std::move(closed.d));
    return result;
  }

 private:
  struct Closed {
    Disturbance d;
    std::size_t order = 0;  // place of the starting record
  };

  // Limits and units are taken once, from the starting record, so a later change of limits does
  // not alter the verdict.
  void start(std::size_t c, const IndexRecord& r, std::size_t order, bool high) {
    Disturbance d;
    d.event_number = r.event_number;
    d.channel = static_cast<char>(r.channel);
    d.units = trimmed(r.channel_units);
    d.voltage = !d.units.empty() && d.units.front() == 'V';
    d.high = high;
    d.start_day = r.date;
    d.start_time = r.time;
    // Seeds the extreme; left at 0, a low disturbance would keep 0 as its minimum.
    d.extreme = r.rms_value;
    d.high_limit = r.high_limit;
    d.low_limit = r.low_limit;
    open_[c] = std::move(d);
    open_order_[c] = order;
    open_moment_[c] = moment_of(r);
  }

  static void reach(Disturbance& d, double value) {
    d.extreme = d.high ? std::max(d.extreme, value) : std::min(d.extreme, value);
  }

  void close(std::size_t c, const IndexRecord& end, EndReason why) {
    std::optional<Disturbance>& open = open_[c];
    if (!open) return;
    Disturbance d = std::move(*open);
    open.reset();
    d.end = why;
    d.end_event_number = end.event_number;
    // An end stamped earlier than the start gives 0, not a negative duration.
    d.duration_hundredths = std::max<std::int64_t>(0, moment_of(end) - open_moment_[c]);
    judge(d);
    closed_.push_back({std::move(d), open_order_[c]});
  }

  void judge(Disturbance& d) const {
    d.nominal = choose_nominal(d.voltage, d.high_limit, d.low_limit, options_);
    // A damaged record can carry a value that is no number: it gets no magnitude.
    const double percent = d.extreme / d.nominal.value * 100.0;
    if (d.nominal.source != NominalSource::none && std::isfinite(percent)) {
      d.magnitude_percent = percent;
    }
    // Currents keep their magnitude but leave here, so both curve verdicts stay not_covered.
    if (!d.voltage) {
      d.kind = d.high ? DisturbanceKind::high_current : DisturbanceKind::low_current;
      return;
    }
    d.kind = d.high ? DisturbanceKind::swell : DisturbanceKind::sag;
    if (!d.magnitude_percent) return;
    // Rounded first: 9.96 % counts as 10.0 and stays a sag, 9.94 % counts as 9.9 and is an
    // interruption.
    if (!d.high && shown_percent(*d.magnitude_percent) < kInterruptionPercent) {
      d.kind = DisturbanceKind::interruption;
    }
    d.itic = itic_verdict(d.judged_seconds(), *d.magnitude_percent);
    d.f47 = f47_verdict(d.judged_seconds(), *d.magnitude_percent, !d.high);
  }

  const ExtremeReader& extreme_at_;
  const NominalOptions& options_;
  const IndexRecord* last_ = nullptr;
  // start() fills the three per-channel arrays together; close() empties only this one.
  std::array<std::optional<Disturbance>, 4> open_{};
  std::array<std::size_t, 4> open_order_{};
  std::array<std::int64_t, 4> open_moment_{};
  std::vector<Closed> closed_;
  int unmatched_returns_ = 0;
};

}  // namespace

std::string_view end_reason_name(EndReason reason) {
  switch (reason) {
    case EndReason::normal:
      return "normal";
    case EndReason::sag:
      return "sag";
    case EndReason::swell:
      return "swell";
    case EndReason::restart:
      return "restart";
    case EndReason::new_setup:
      return "new setup";
    case EndReason::power_off:
      return "power off";
    case EndReason::monitoring_off:
      return "monitoring off";
    case EndReason::end_of_data:
      break;
  }
  // A reason without a case of its own would also end up here, so each new one needs a case.
  return "end of data";
}

std::string_view disturbance_kind_name(DisturbanceKind kind) {
  switch (kind) {
    case DisturbanceKind::sag:
      return "sag";
    case DisturbanceKind::swell:
      return "swell";
    case DisturbanceKind::interruption:
      return "interruption";
    case DisturbanceKind::high_current:
      return "high current";
    case DisturbanceKind::low_current:
      break;
  }
  return "low current";
}

double Disturbance::judged_seconds() const {
  // A duration of 0 is judged as 0.01 s, where the ITIC upper level is 120 %; at 0 s it would be
  // 500 %.
  return static_cast<double>(std::max<std::int64_t>(duration_hundredths, 1)) / 100.0;
}

DisturbanceList find_disturbances(const std::vector<IndexRecord>& records,
                                  const ExtremeReader& extreme_at, const NominalOptions& options) {
  Pairing pairing(extreme_at, options);
  for (std::size_t i = 0; i < records.size(); ++i) pairing.take(records[i], i);
  return pairing.finish();
}

ExtremeReader graph_extreme_reader(ByteView graph) {
  return [graph](std::int32_t data_offset) -> std::optional<double> {
    // Offsets count from 1, so offset 1 is byte 0 and anything lower means no block.
    if (data_offset < 1) return std::nullopt;
    const auto block = display::decode_extreme_block(
        graph.sub(static_cast<std::size_t>(data_offset - 1), display::kExtremeBlockSize));
    if (!block) return std::nullopt;
    return block->value;
  };
}

DisturbanceList location_disturbances(const ExportLocation& location,
                                      const NominalOptions& options) {
  std::vector<IndexRecord> records;
  const int count = location.index.record_count();
  // The floor matters for a negative count, which the cast would turn into a huge size.
  records.reserve(static_cast<std::size_t>(std::max(count, 1)));
  for (int n = display::kFirstEventRecord; n <= count; ++n) {
    // Records that cannot be read are skipped; the places given to take() then count only those
    // kept.
    if (auto record = location.index.record(n)) records.push_back(std::move(*record));
  }
  return find_disturbances(records, graph_extreme_reader(location.graph), options);
}

}  // namespace qvr::exports
