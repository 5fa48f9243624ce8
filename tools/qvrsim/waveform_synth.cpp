/*
 * Turns a signal description into 12-bit sample words and the figures that summarize them. For
 * each channel, impulses are first sorted and merged into runs of fast ticks; a walk over the
 * slots then emits ordinary points from the steady signal and, inside a run, fast samples with the
 * impulses added. RMS is measured on the steady signal alone, while peaks and worst phase come
 * from the stored fast words. The resulting ChannelWaveform feeds both the interleaved stream and
 * the summary words.
 */
#include "tools/qvrsim/waveform_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/analyzer/encodings.h"

namespace qvr::qvrsim {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

int clamp12(double counts) {
  return static_cast<int>(std::clamp(std::round(counts), -2048.0, 2047.0));
}

std::uint16_t word(bool impulse, int channel, int value) {
  return analyzer::encode_sample({impulse, channel, value});
}

// A span includes its start and excludes its end, so adjoining spans never both apply at the
// joint; overlapping spans multiply, 0.5 and 0.8 giving 0.4.
double envelope(const ChannelSignal& s, double t_ms) {
  double factor = 1.0;
  for (const AmplitudeChange& c : s.changes) {
    if (t_ms >= c.start_ms && t_ms < c.end_ms) factor *= c.factor;
  }
  return factor;
}

// The steady signal (fundamental, harmonics, sags and swells) at tick t, in units.
double base_units(const ChannelSignal& s, double frequency_hz, long long tick) {
  double t = static_cast<double>(tick) / kTicksPerSecond;
  double phase = s.phase_degrees * std::numbers::pi / 180.0;
  double v = std::sin(kTwoPi * frequency_hz * t + phase);
  // The channel phase is multiplied by the order, so it shifts the whole wave in time without
  // changing its shape: 120 degrees moves a third harmonic by 360.
  for (const Harmonic& h : s.harmonics) {
    v += h.percent / 100.0 *
         std::sin(h.order * (kTwoPi * frequency_hz * t + phase) +
                  h.phase_degrees * std::numbers::pi / 180.0);
  }
  return s.amplitude * envelope(s, t * 1000.0) * v;
}

long long duration_ticks(const Impulse& p) {
  return std::max(1LL, std::llround(p.duration_us * kTicksPerSecond / 1e6));
}
long long start_tick(const Impulse& p) { return std::llround(p.at_ms * kTicksPerSecond / 1000.0); }

// Deviation an impulse adds at tick t: a fast rise over the first tenth of its duration, then
// an exponential decay, optionally as a decaying oscillation.
double impulse_units(const Impulse& p, long long tick) {
  long long tau = tick - start_tick(p);
  long long length = duration_ticks(p);
  if (tau < 0 || tau >= length) return 0.0;
  // For 37 ticks the rise is 3.7: the first tick gives 1 / 3.7 = 0.27 and the fourth would give
  // 1.08, hence the cap at 1 below. The decay ends near exp(-3), about 5 % of the peak.
  double rise = std::max(1.0, static_cast<double>(length) / 10.0);
  double t = static_cast<double>(tau);
  double shape =
      t < rise ? (t + 1.0) / rise
               : std::exp(-3.0 * (t - rise) / std::max(1.0, static_cast<double>(length) - rise));
  shape = std::min(shape, 1.0);
  if (p.ring_khz > 0) shape *= std::cos(kTwoPi * p.ring_khz * 1000.0 * t / kTicksPerSecond);
  return p.peak * shape;
}

// A stretch of fast ticks, both ends inclusive; its filler sits at last_tick + 1.
struct Run {
  long long first_tick = 0;
  long long last_tick = 0;
};

}  // namespace

int slot_count(double duration_ms) {
  return std::max(
      1, static_cast<int>(std::lround(duration_ms / 1000.0 * kTicksPerSecond / kTicksPerPoint)));
}

ChannelWaveform synthesize_channel(const ChannelSignal& signal, int channel,
                                   const analyzer::RangeInfo& range, double frequency_hz,
                                   int slots) {
  ChannelWaveform out;
  out.slots.assign(static_cast<std::size_t>(slots), {});
  const double scale = range.waveform_scale;
  const double factor = range.impulse_factor;
  auto point_counts = [&](double units) { return scale > 0 ? clamp12(units / scale) : 0; };

  // Runs of fast samples: each starts one tick after the point of its impulse's slot; an
  // impulse whose slot point the previous run already covers extends that run.
  std::vector<Impulse> impulses = signal.impulses;
  // The merge below compares an impulse with the last run only, so it needs ascending start times.
  std::sort(impulses.begin(), impulses.end(),
            [](const Impulse& a, const Impulse& b) { return a.at_ms < b.at_ms; });
  std::vector<Run> runs;
  for (const Impulse& p : impulses) {
    long long start = start_tick(p);
    long long slot = start / kTicksPerPoint;
    if (slot >= slots) continue;
    long long first = slot * kTicksPerPoint + 1;
    long long last = std::max(start, first) + duration_ticks(p) - 1;
    // The + 1 accounts for the filler. After a run from 7681 to 8233 the filler is at 8234, so an
    // impulse in slot 32 (point 8192) extends the run, while one in slot 33 (point 8448) opens its
    // own, at a slot the walk below does visit.
    if (!runs.empty() && slot * kTicksPerPoint <= runs.back().last_tick + 1) {
      runs.back().last_tick = std::max(runs.back().last_tick, last);
    } else {
      runs.push_back({first, last});
    }
    ++out.impulse_count;
  }

  double max_fast = 0, min_fast = 0, worst = 0;
  long long worst_tick = -1;
  std::size_t next_run = 0;
  for (long long k = 0; k < slots;) {
    std::vector<std::uint16_t>& words = out.slots[static_cast<std::size_t>(k)];
    long long tick = k * kTicksPerPoint;
    words.push_back(word(false, channel, point_counts(base_units(signal, frequency_hz, tick))));
    if (next_run < runs.size() && runs[next_run].first_tick == tick + 1) {
      const Run& run = runs[next_run++];
      int fast_value = 0;
      for (long long t = run.first_tick; t <= run.last_tick; ++t) {
        double units = base_units(signal, frequency_hz, t);
        // Sums over the whole list, not just the impulse that opened the run, because merged
        // impulses may overlap; outside its duration an impulse adds 0.
        for (const Impulse& p : impulses) units += impulse_units(p, t);
        fast_value = scale > 0 ? clamp12(units / scale * factor / 24.0) : 0;
        words.push_back(word(true, channel, fast_value));
        // Peaks from the stored value, so they agree with what a reader decodes.
        double stored_units = factor > 0 ? fast_value * 24.0 / factor * scale : 0.0;
        max_fast = std::max(max_fast, stored_units);
        min_fast = std::min(min_fast, stored_units);
        // Strictly greater keeps the earliest tick among equal extremes; if all fast words are 0,
        // worst_tick stays -1 and the phase stays 0.
        if (std::fabs(stored_units) > worst) {
          worst = std::fabs(stored_units);
          worst_tick = t;
        }
      }
      // The filler after the run carries the last fast value in point counts.
      int filler = factor > 0 ? clamp12(fast_value * 24.0 / factor) : 0;
      words.push_back(word(false, channel, filler));
      // The grid resumes after the filler's tick: with last_tick 8233, 8234 / 256 + 1 = 33, so
      // slots 31 and 32 stay empty.
      k = (run.last_tick + 1) / kTicksPerPoint + 1;
    } else {
      ++k;
    }
  }

  // RMS over whole cycles of quantized points (every slot, also those a run covered).
  int per_cycle =
      std::max(1, static_cast<int>(std::lround(kTicksPerSecond / kTicksPerPoint / frequency_hz)));
  // At 60 Hz a cycle is 7200 / 60 = 120 points. Points after the last whole cycle are left out; a
  // record shorter than one cycle is measured over what it has.
  int cycles = std::max(1, slots / per_cycle);
  for (int c = 0; c < cycles; ++c) {
    double sum = 0;
    int count = 0;
    for (int i = c * per_cycle; i < std::min(slots, (c + 1) * per_cycle); ++i) {
      double units =
          point_counts(base_units(signal, frequency_hz, 1LL * i * kTicksPerPoint)) * scale;
      sum += units * units;
      ++count;
    }
    double rms = std::sqrt(sum / std::max(1, count));
    if (c == 0) {
      out.first_cycle_rms = out.rms_max = out.rms_min = rms;
    } else {
      out.rms_max = std::max(out.rms_max, rms);
      out.rms_min = std::min(out.rms_min, rms);
    }
  }

  // Both extremes start at 0, so a run that stays above zero reports a negative peak of 0.
  if (range.peak_scale > 0 && out.impulse_count > 0) {
    out.positive_peak_units_word = clamp12(max_fast / range.peak_scale);
    out.negative_peak_units_word = clamp12(min_fast / range.peak_scale);
  }
  if (worst_tick >= 0) {
    double degrees = 360.0 * frequency_hz * static_cast<double>(worst_tick) / kTicksPerSecond +
                     signal.phase_degrees;
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees += 360.0;
    // The modulo follows the rounding because 359.7 rounds to 360, which must become 0.
    out.worst_phase_degrees = static_cast<int>(std::lround(degrees)) % 360;
  }
  return out;
}

std::vector<std::uint16_t> interleave(const std::vector<const ChannelWaveform*>& channels) {
  std::vector<std::uint16_t> stream;
  std::size_t slots = 0;
  for (const ChannelWaveform* c : channels) slots = std::max(slots, c->slots.size());
  for (std::size_t k = 0; k < slots; ++k) {
    // A slot's words go out together, so other channels never split a fast run; a shorter channel
    // just stops contributing.
    for (const ChannelWaveform* c : channels) {
      if (k < c->slots.size()) stream.insert(stream.end(), c->slots[k].begin(), c->slots[k].end());
    }
  }
  return stream;
}

// Each word is chosen on its own: the override, else the computed figure, else 0 when computed is
// null. Negative peaks are stored as two's complement, -3 as FFFDh.
Result<SummaryWords> summary_words(const ChannelWaveform* computed, const SummaryOverride& over) {
  SummaryWords w;
  double rms_max = over.rms_max.value_or(computed ? computed->rms_max : 0.0);
  double rms_min = over.rms_min.value_or(computed ? computed->rms_min : 0.0);
  auto max_word = analyzer::encode_compact(rms_max);
  auto min_word = analyzer::encode_compact(rms_min);
  if (!max_word || !min_word) {
    return make_error("RMS maximum " + std::to_string(rms_max) + " or minimum " +
                      std::to_string(rms_min) + " does not fit a compact number (0 to 16383)");
  }
  w.rms_max = *max_word;
  w.rms_min = *min_word;
  w.impulse_count = over.impulse_count.value_or(
      static_cast<std::uint16_t>(computed ? computed->impulse_count : 0));
  w.positive_peak = static_cast<std::uint16_t>(
      over.positive_peak.value_or(computed ? computed->positive_peak_units_word : 0));
  w.negative_peak = static_cast<std::uint16_t>(
      over.negative_peak.value_or(computed ? computed->negative_peak_units_word : 0));
  w.phase_degrees = over.phase_degrees.value_or(
      static_cast<std::uint16_t>(computed ? computed->worst_phase_degrees : 0));
  return w;
}

}  // namespace qvr::qvrsim
