/*
 * Turns a JSON description of a simulated analyzer recording into a Scenario, or into one error
 * message that names the place at fault. parse_scenario guards parse_scenario_fields, which hands
 * the sections to the read_ functions; they share one Reader holding the first error, so reading
 * can go on after a bad value and the outcome is judged at the end. Order matters: setups come
 * before events, because a channel takes its range from its setup, and events come before the
 * transfer and disk moments, which default to the last event's. Settings are written over values
 * already in place, so an absent key keeps its default.
 */
#include "tools/qvrsim/scenario.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "common/analyzer/range_codes.h"
#include "common/day_number.h"

namespace qvr::qvrsim {

using nlohmann::json;

namespace {

// The position in this table is the transition code, so the order must not change: "INC" is code
// 6, and read_event relies on INITIAL_RMS being 8. Codes 12 to 15 have no name and can be given
// only as numbers.
constexpr std::array<const char*, 12> kTransitionNames = {
    "NONE", "NORMAL_TO_HI", "NORMAL_TO_LO", "HI_TO_NORMAL", "LO_TO_NORMAL", "DEC",
    "INC",  "PSEUDOPRIME",  "INITIAL_RMS",  "PSEUDO",       "HI_TO_LO",     "LO_TO_HI"};
constexpr const char* kChannelLetters = "ABCD";

// Parsing state: the first error wins and is reported with the place it was found.
class Reader {
 public:
  // A non-empty message is the error flag itself, so fail must be given some text; the ": " it
  // inserts already ensures that.
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  void fail(const std::string& where, const std::string& what) {
    if (error_.empty()) error_ = where + ": " + what;
  }

  // Whole number from a JSON number or a hexadecimal text ("0x1F", "1Fh"), within [lo, hi].
  std::optional<long long> integer(const json& v, const std::string& where, long long lo,
                                   long long hi) {
    long long n = 0;
    if (v.is_number_integer()) {
      n = v.get<long long>();
    } else if (v.is_number_float()) {
      double d = v.get<double>();
      // A value such as 3.0 passes and 3.5 does not. Infinity equals its own floor, so it needs
      // the separate finite test. The 9e15 bound lies just below 2^53, where a double still holds
      // each whole number exactly, and keeps the cast to long long defined.
      if (d != std::floor(d) || !std::isfinite(d) || std::fabs(d) > 9e15) {
        fail(where, "expected a whole number");
        return std::nullopt;
      }
      n = static_cast<long long>(d);
    } else if (v.is_string()) {
      const std::string t = v.get<std::string>();
      // A text must carry a hexadecimal mark, in front or behind. A bare "10" is refused because
      // it could mean ten or sixteen. "0x" alone has no digits and does not count as marked.
      bool marked = (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) ||
                    (!t.empty() && (t.back() == 'h' || t.back() == 'H'));
      auto parsed = marked ? hex_text(t) : std::nullopt;
      if (!parsed) {
        fail(where, "expected a number or a hexadecimal text such as \"0xFFFF\" or \"FFFFh\"");
        return std::nullopt;
      }
      n = *parsed;
    } else {
      fail(where, "expected a number");
      return std::nullopt;
    }
    if (n < lo || n > hi) {
      fail(where,
           std::to_string(n) + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
      return std::nullopt;
    }
    return n;
  }

  // Accepts whole and fractional JSON numbers but no hexadecimal text, unlike integer.
  std::optional<double> real(const json& v, const std::string& where) {
    if (!v.is_number()) {
      fail(where, "expected a number");
      return std::nullopt;
    }
    double d = v.get<double>();
    if (!std::isfinite(d)) {
      fail(where, "expected a finite number");
      return std::nullopt;
    }
    return d;
  }

  std::optional<std::string> text(const json& v, const std::string& where) {
    if (!v.is_string()) {
      fail(where, "expected a text");
      return std::nullopt;
    }
    return v.get<std::string>();
  }

  // Leaves out untouched when the key is absent or its value is refused, which is how defaults
  // survive. The cast to T is unchecked, so the caller has to pass bounds that fit T.
  template <typename T>
  void set_integer(const json& obj, const char* key, const std::string& where, long long lo,
                   long long hi, T& out) {
    if (!obj.contains(key)) return;
    if (auto n = integer(obj[key], where + "." + key, lo, hi)) out = static_cast<T>(*n);
  }
  // Chosen over the template above when the target is an optional, as the more specialised match.
  // An absent key then leaves the optional as it was, so a caller can tell "not given" from a
  // given zero.
  template <typename T>
  void set_integer(const json& obj, const char* key, const std::string& where, long long lo,
                   long long hi, std::optional<T>& out) {
    if (!obj.contains(key)) return;
    if (auto n = integer(obj[key], where + "." + key, lo, hi)) out = static_cast<T>(*n);
  }
  void set_real(const json& obj, const char* key, const std::string& where, double& out) {
    if (!obj.contains(key)) return;
    if (auto d = real(obj[key], where + "." + key)) out = *d;
  }
  // The optional form keeps "not given" apart from 0.0, for values that may be left out.
  void set_real(const json& obj, const char* key, const std::string& where,
                std::optional<double>& out) {
    if (!obj.contains(key)) return;
    if (auto d = real(obj[key], where + "." + key)) out = *d;
  }
  void set_text(const json& obj, const char* key, const std::string& where, std::string& out) {
    if (!obj.contains(key)) return;
    if (auto s = text(obj[key], where + "." + key)) out = *s;
  }

  // Checks that v is an object whose keys are all in allowed, so that a misspelt key is an
  // error rather than a silently ignored setting.
  bool object(const json& v, const std::string& where, std::initializer_list<const char*> allowed) {
    if (!v.is_object()) {
      fail(where, "expected an object");
      return false;
    }
    for (auto it = v.begin(); it != v.end(); ++it) {
      bool known = false;
      for (const char* key : allowed) known = known || it.key() == key;
      if (!known) {
        fail(where, "unknown key \"" + it.key() + "\"");
        return false;
      }
    }
    return true;
  }

  // Takes the digits with or without a mark and returns an empty result for anything else, without
  // recording an error, because callers word their own. Only one mark is removed: "0x1Fh" loses
  // the "0x" and then fails on the "h".
  static std::optional<long long> hex_text(std::string s) {
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      s = s.substr(2);
    } else if (s.size() > 1 && (s.back() == 'h' || s.back() == 'H')) {
      s.pop_back();
    }
    // Eight digits give at most FFFFFFFFh, so the sum below cannot overflow a long long.
    if (s.empty() || s.size() > 8) return std::nullopt;
    long long n = 0;
    for (char c : s) {
      int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                              : -1;
      if (digit < 0) return std::nullopt;
      // "1Fh" has become "1F" here: 1, then 1 * 16 + 15 = 31.
      n = n * 16 + digit;
    }
    return n;
  }

 private:
  std::string error_;
};

// Gives 0 to 3 for A to D and -1 otherwise. Callers index arrays with the result unchecked, which
// holds because Reader::object has already limited the keys to "A", "B", "C" and "D". A new caller
// needs the same check first.
int channel_of_key(const std::string& key) {
  if (key.size() != 1) return -1;
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  return (c >= 'A' && c <= 'D') ? c - 'A' : -1;
}

// Limit in units to setup-block counts, rounded, for a recorded range.
int limit_counts(double units, int range) {
  double factor = analyzer::range_info(range).limit_factor;
  // A factor of zero or less marks a range without a unit scale; returning here avoids the
  // division. read_setup reports that case as an error before it calls this function.
  if (factor <= 0) return 0;
  double counts = std::round(units / factor);
  // With a factor of 0.5, 100 units become 200 counts. The clamp to a signed 16-bit range has to
  // come before the cast, because converting a double too large for an int is undefined. Limits
  // beyond the range therefore saturate and raise no error.
  return static_cast<int>(std::clamp(counts, -32768.0, 32767.0));
}

// Overlays the given keys on s, so a partial entry keeps the other values. The "sensor" number is
// allowed as a key but is read by the callers, which use it to choose s.
void read_sensor(Reader& r, const json& v, const std::string& where, ScenarioSensor& s) {
  if (!r.object(v, where, {"sensor", "high", "low", "units", "word10"})) return;
  r.set_integer(v, "high", where, -32768, 32767, s.full_scale_high);
  r.set_integer(v, "low", where, -32768, 32767, s.full_scale_low);
  r.set_text(v, "units", where, s.units);
  r.set_integer(v, "word10", where, 0, 0xFFFF, s.word10);
  if (s.units.size() > 6) r.fail(where + ".units", "at most 6 characters");
}

// Overlays v on s, which may already hold values: a default setup, an earlier entry with the same
// number, or, for "initial_setup", a copy of the event's setup. Ranges are read before limits
// because limits in units are scaled by the channel's range.
void read_setup(Reader& r, const json& v, const std::string& where, ScenarioSetup& s) {
  if (!r.object(
          v, where,
          {"setup", "ranges", "word0", "limits", "limit_counts", "words", "text", "word62"})) {
    return;
  }
  if (v.contains("ranges")) {
    const json& ranges = v["ranges"];
    if (r.object(ranges, where + ".ranges", {"A", "B", "C", "D"})) {
      // A "ranges" object replaces the whole set: {"A": 2} leaves B, C and D not recorded,
      // whatever they were before. Leaving the key out keeps the existing ranges.
      s.ranges.fill(kNotRecordedRange);
      for (auto it = ranges.begin(); it != ranges.end(); ++it) {
        int ch = channel_of_key(it.key());
        if (auto n = r.integer(it.value(), where + ".ranges." + it.key(), 0, 7)) {
          s.ranges[ch] = static_cast<int>(*n);
        }
      }
    }
  }
  r.set_integer(v, "word0", where, 0, 0xFFFFFFFFLL, s.word0);
  // "limits" holds units and "limit_counts" holds stored counts. Both may be present; counts are
  // read second, so they win where both name the same limit.
  for (const char* key : {"limits", "limit_counts"}) {
    if (!v.contains(key)) continue;
    bool in_counts = std::string(key) == "limit_counts";
    const json& limits = v[key];
    std::string lw = where + "." + key;
    if (!r.object(limits, lw, {"A", "B", "C", "D"})) continue;
    for (auto it = limits.begin(); it != limits.end(); ++it) {
      int ch = channel_of_key(it.key());
      std::string cw = lw + "." + it.key();
      if (!r.object(it.value(), cw, {"high", "low", "sensitivity"})) continue;
      // The pointers and the names below run in parallel, so both lists must keep the same order.
      std::array<int*, 3> outs = {&s.high_counts[ch], &s.low_counts[ch], &s.sensitivity_counts[ch]};
      std::array<const char*, 3> names = {"high", "low", "sensitivity"};
      for (std::size_t i = 0; i < 3; ++i) {
        if (!it.value().contains(names[i])) continue;
        const json& value = it.value()[names[i]];
        if (in_counts) {
          // The bounds cover a 16-bit word written either as signed or as unsigned, so both -1 and
          // 65535 are accepted.
          if (auto n = r.integer(value, cw + "." + names[i], -32768, 65535)) {
            *outs[i] = static_cast<int>(*n);
          }
        } else if (auto d = r.real(value, cw + "." + names[i])) {
          // The range used is the one in s at this point, whether it was set by "ranges" above or
          // was there before. Without a scale the value cannot be converted, so the scenario is
          // refused.
          if (analyzer::range_info(s.ranges[ch]).limit_factor <= 0) {
            r.fail(cw, "limits in units need a recorded range for the channel");
          }
          *outs[i] = limit_counts(*d, s.ranges[ch]);
        }
      }
    }
  }
  if (v.contains("words")) {
    const json& words = v["words"];
    if (!words.is_object()) r.fail(where + ".words", "expected an object of offsets 4 to 22");
    // The object test in the loop condition matters: asking an iterator over a list or a plain
    // value for its key makes the JSON library throw.
    for (auto it = words.begin(); words.is_object() && it != words.end(); ++it) {
      auto offset = Reader::hex_text(it.key());
      int off = -1;
      // A key made of digits alone is decimal, and other keys are tried as hexadecimal: "10" is
      // offset 10, while "10h", "0x10" and "1Ah" go through hex_text and give 16, 16 and 26.
      if (!it.key().empty() && std::all_of(it.key().begin(), it.key().end(), ::isdigit)) {
        // A decimal offset too long for an int is simply out of range (reported below).
        off = it.key().size() <= 2 ? std::stoi(it.key()) : -1;
      } else if (offset) {
        off = static_cast<int>(*offset);
      }
      // A key that could not be read still has off at -1, so this one test reports both malformed
      // and out-of-range offsets.
      if (off < 4 || off > 22 || off % 2 != 0) {
        r.fail(where + ".words." + it.key(),
               "offset must be even and 4 to 22 (limits have "
               "their own keys)");
        continue;
      }
      if (auto n = r.integer(it.value(), where + ".words." + it.key(), 0, 0xFFFF)) {
        // Offsets step by two bytes from 4, so offset 4 goes to entry 0, 12 to (12 - 4) / 2 = 4,
        // and 22 to entry 9.
        s.words_4_to_22[(off - 4) / 2] = static_cast<std::uint16_t>(*n);
      }
    }
  }
  r.set_text(v, "text", where, s.text);
  if (s.text.size() > 14) r.fail(where + ".text", "at most 14 characters");
  r.set_integer(v, "word62", where, 0, 0xFFFF, s.word62);
}

// A date and time pair from "date"/"time" texts or "day"/"time_hundredths" numbers.
void read_moment(Reader& r, const json& v, const std::string& where, const char* date_key,
                 const char* time_key, const char* day_key, const char* hundredths_key,
                 std::uint32_t& day, std::uint32_t& time) {
  if (v.contains(date_key)) {
    if (auto s = r.text(v[date_key], where + "." + date_key)) {
      if (auto d = analyzer_day_from_text(*s)) {
        day = *d;
      } else {
        r.fail(where + "." + date_key, "\"" + *s + "\" is not a date mm/dd/yy from 01/01/86");
      }
    }
  }
  // The numeric form is read after the text, so "day" wins over "date" when both are given, and
  // likewise for the time below. If neither is present, day and time keep what the caller put in,
  // which is how an event inherits the moment of the one before it.
  r.set_integer(v, day_key, where, 0, 0xFFFFFFFFLL, day);
  if (v.contains(time_key)) {
    if (auto s = r.text(v[time_key], where + "." + time_key)) {
      if (auto t = hundredths_from_time_text(*s)) {
        time = *t;
      } else {
        r.fail(where + "." + time_key, "\"" + *s + "\" is not a time hh:mm:ss[.cc]");
      }
    }
  }
  r.set_integer(v, hundredths_key, where, 0, 0xFFFFFFFFLL, time);
}

// The raw word takes precedence over the value in units. An empty result means either that neither
// key is present or that the value was refused, and callers use Reader::failed to tell these
// apart.
std::optional<RawOrValue> read_reading(Reader& r, const json& v, const std::string& where,
                                       const char* key, const char* raw_key) {
  if (v.contains(raw_key)) {
    if (auto n = r.integer(v[raw_key], where + "." + raw_key, 0, 0xFFFF)) {
      return RawOrValue{static_cast<std::uint16_t>(*n), 0};
    }
    return std::nullopt;
  }
  if (v.contains(key)) {
    // "initial" becomes the raw word FFFFh, the same marker read_period uses. Any other text falls
    // through to real, which reports it.
    if (v[key].is_string() && v[key].get<std::string>() == "initial") {
      return RawOrValue{std::uint16_t{0xFFFF}, 0};
    }
    if (auto d = r.real(v[key], where + "." + key)) return RawOrValue{std::nullopt, *d};
  }
  return std::nullopt;
}

// Period count of a "<key>_hz" or "<key>_count" entry, or "initial" (FFFFh).
std::optional<std::uint16_t> read_period(Reader& r, const json& v, const std::string& where,
                                         const std::string& key) {
  std::string hz = key + "_hz", count = key + "_count";
  // A count wins over a frequency, and the bare key is looked at only if both are absent. As in
  // read_reading, an empty result can mean absent or already reported.
  if (v.contains(count)) {
    if (auto n = r.integer(v[count], where + "." + count, 0, 0xFFFF)) {
      return static_cast<std::uint16_t>(*n);
    }
  } else if (v.contains(hz)) {
    if (auto d = r.real(v[hz], where + "." + hz)) {
      // These limits also keep the count within 16 bits: 10 Hz gives 14400 and 1000 Hz gives 144.
      // They also rule out a division by zero.
      if (*d < 10 || *d > 1000) {
        r.fail(where + "." + hz, "frequency must lie between 10 and 1000 Hz");
      } else {
        // The analyzer counts 144000 per second of one line period.
        return static_cast<std::uint16_t>(std::lround(144000.0 / *d));
      }
    }
  } else if (v.contains(key)) {
    if (v[key].is_string() && v[key].get<std::string>() == "initial") {
      return std::uint16_t{0xFFFF};
    }
    r.fail(where + "." + key, "expected \"initial\" (or use " + hz + " / " + count + ")");
  }
  return std::nullopt;
}

// Expects v to have passed the key check in read_channel, so it tests only the types and the
// nested objects. List entries with a wrong shape are skipped after being reported.
void read_signal(Reader& r, const json& v, const std::string& where, ChannelSignal& s) {
  r.set_real(v, "amplitude", where, s.amplitude);
  if (v.contains("nominal_rms")) {
    // The stored amplitude is the peak of a sine, so an rms value is multiplied by the square root
    // of 2: 120 becomes about 169.7. Being read second, "nominal_rms" wins over "amplitude".
    if (auto d = r.real(v["nominal_rms"], where + ".nominal_rms"))
      s.amplitude = *d * std::sqrt(2.0);
  }
  r.set_real(v, "phase_deg", where, s.phase_degrees);
  if (v.contains("harmonics")) {
    const json& list = v["harmonics"];
    if (!list.is_array()) r.fail(where + ".harmonics", "expected a list");
    for (std::size_t i = 0; list.is_array() && i < list.size(); ++i) {
      std::string hw = where + ".harmonics[" + std::to_string(i) + "]";
      Harmonic h;
      if (!r.object(list[i], hw, {"order", "percent", "phase_deg"})) continue;
      // Order 1 is the fundamental, which the amplitude and phase above already describe, so
      // harmonics start at 2.
      r.set_integer(list[i], "order", hw, 2, 50, h.order);
      r.set_real(list[i], "percent", hw, h.percent);
      r.set_real(list[i], "phase_deg", hw, h.phase_degrees);
      s.harmonics.push_back(h);
    }
  }
  if (v.contains("changes")) {
    const json& list = v["changes"];
    if (!list.is_array()) r.fail(where + ".changes", "expected a list");
    for (std::size_t i = 0; list.is_array() && i < list.size(); ++i) {
      std::string cw = where + ".changes[" + std::to_string(i) + "]";
      AmplitudeChange c;
      if (!r.object(list[i], cw, {"start_ms", "end_ms", "factor"})) continue;
      r.set_real(list[i], "start_ms", cw, c.start_ms);
      r.set_real(list[i], "end_ms", cw, c.end_ms);
      r.set_real(list[i], "factor", cw, c.factor);
      // Equal times pass. The checks run on the filled-in structure, so they also cover a default
      // combined with one given value, such as a start_ms without an end_ms.
      if (c.end_ms < c.start_ms) r.fail(cw, "end_ms lies before start_ms");
      if (c.factor < 0) r.fail(cw + ".factor", "must not be negative");
      s.changes.push_back(c);
    }
  }
  if (v.contains("impulses")) {
    const json& list = v["impulses"];
    if (!list.is_array()) r.fail(where + ".impulses", "expected a list");
    for (std::size_t i = 0; list.is_array() && i < list.size(); ++i) {
      std::string iw = where + ".impulses[" + std::to_string(i) + "]";
      Impulse p;
      if (!r.object(list[i], iw, {"at_ms", "peak", "duration_us", "ring_khz"})) continue;
      r.set_real(list[i], "at_ms", iw, p.at_ms);
      r.set_real(list[i], "peak", iw, p.peak);
      r.set_real(list[i], "duration_us", iw, p.duration_us);
      r.set_real(list[i], "ring_khz", iw, p.ring_khz);
      if (p.at_ms < 0) r.fail(iw + ".at_ms", "must not be negative");
      if (p.duration_us < 0.5 || p.duration_us > 2000) {
        r.fail(iw + ".duration_us", "must lie between 0.5 and 2000 microseconds");
      }
      s.impulses.push_back(p);
    }
  }
}

// Fills one channel of an rms or waveform event. The caller has already put the setup's range into
// c.range, so a "range" key here overrides it for this event alone.
void read_channel(Reader& r, const json& v, const std::string& where, EventKind kind,
                  ScenarioChannel& c) {
  if (!r.object(v, where,
                {"range", "transition", "rms", "extreme", "previous", "high", "low", "sensitivity",
                 "block_date", "block_time", "block_day", "block_time_hundredths", "amplitude",
                 "nominal_rms", "phase_deg", "harmonics", "changes", "impulses", "summary"})) {
    return;
  }
  // Being named is enough: an empty object still marks the channel as recorded, and a channel left
  // out of "channels" is never passed to this function.
  c.recorded = true;
  r.set_integer(v, "range", where, 0, 15, c.range);
  if (v.contains("transition")) {
    const json& t = v["transition"];
    // The code stays empty for an unknown name, a number outside 0 to 15 or another type, so the
    // one error below serves them all.
    std::optional<int> code;
    if (t.is_string()) {
      code = transition_code_from_name(t.get<std::string>());
    } else if (t.is_number_integer()) {
      long long n = t.get<long long>();
      if (n >= 0 && n <= 15) code = static_cast<int>(n);
    }
    if (code) {
      c.transition = *code;
    } else {
      r.fail(where + ".transition", "expected a transition name (NORMAL_TO_HI ...) or 0 to 15");
    }
  }
  r.set_real(v, "rms", where, c.rms);
  r.set_real(v, "extreme", where, c.extreme);
  r.set_real(v, "previous", where, c.previous);
  r.set_real(v, "high", where, c.high_limit);
  r.set_real(v, "low", where, c.low_limit);
  r.set_real(v, "sensitivity", where, c.sensitivity);
  if (v.contains("block_date") || v.contains("block_time") || v.contains("block_day") ||
      v.contains("block_time_hundredths")) {
    // Unlike an event's own moment, a block moment does not inherit: with only "block_time" given,
    // the day is 0. The fields of c are set only if at least one of the four keys is present.
    std::uint32_t day = 0, time = 0;
    read_moment(r, v, where, "block_date", "block_time", "block_day", "block_time_hundredths", day,
                time);
    c.block_day = day;
    c.block_time_hundredths = time;
  }
  // The signal and summary describe a waveform. For an rms event these keys pass the check above
  // but have no effect.
  if (kind == EventKind::waveform) {
    read_signal(r, v, where, c.signal);
    if (v.contains("summary")) {
      const json& s = v["summary"];
      std::string sw = where + ".summary";
      if (r.object(
              s, sw,
              {"rms_max", "rms_min", "impulse_count", "positive_peak", "negative_peak", "phase"})) {
        r.set_real(s, "rms_max", sw, c.summary.rms_max);
        r.set_real(s, "rms_min", sw, c.summary.rms_min);
        r.set_integer(s, "impulse_count", sw, 0, 0xFFFF, c.summary.impulse_count);
        r.set_integer(s, "positive_peak", sw, -32768, 32767, c.summary.positive_peak);
        r.set_integer(s, "negative_peak", sw, -32768, 32767, c.summary.negative_peak);
        r.set_integer(s, "phase", sw, 0, 0xFFFF, c.summary.phase_degrees);
      }
    }
  }
}

// The match is exact and case-sensitive; an empty result lets read_event list the accepted names.
std::optional<EventKind> kind_of_name(const std::string& name) {
  if (name == "power") return EventKind::power;
  if (name == "monitor") return EventKind::monitor;
  if (name == "frequency") return EventKind::frequency;
  if (name == "sensor") return EventKind::sensor;
  if (name == "rms") return EventKind::rms;
  if (name == "waveform") return EventKind::waveform;
  if (name == "raw") return EventKind::raw;
  return std::nullopt;
}

// Fills e, which comes in with its number, day and time preset by parse_scenario_fields. The
// setups in scenario must already be complete, because channel ranges and the initial setup are
// taken from them. Keys are checked against one list for all kinds, so a key that belongs to
// another kind is accepted and not read.
void read_event(Reader& r, const json& v, const std::string& where, const Scenario& scenario,
                ScenarioEvent& e) {
  if (!r.object(v, where,
                {"number",
                 "date",
                 "time",
                 "day",
                 "time_hundredths",
                 "site",
                 "kind",
                 "kind_code",
                 "state",
                 "word2",
                 "from",
                 "from_hz",
                 "from_count",
                 "to_hz",
                 "to_count",
                 "sensor",
                 "before",
                 "before_raw",
                 "after",
                 "after_raw",
                 "setup",
                 "channels",
                 "transition_word",
                 "word28",
                 "initial",
                 "no_blocks",
                 "initial_setup",
                 "sensor_updates",
                 "frequency_hz",
                 "duration_ms",
                 "cycles",
                 "raw_samples",
                 "comment"})) {
    return;
  }
  r.set_integer(v, "number", where, 0, 0xFFFF, e.number);
  read_moment(r, v, where, "date", "time", "day", "time_hundredths", e.day, e.time_hundredths);
  if (v.contains("site")) {
    std::string site;
    r.set_text(v, "site", where, site);
    e.site = site;
  }
  if (!v.contains("kind")) {
    r.fail(where, "every event needs a \"kind\"");
    return;
  }
  auto name = r.text(v["kind"], where + ".kind");
  if (!name) return;
  auto kind = kind_of_name(*name);
  if (!kind) {
    r.fail(where + ".kind", "\"" + *name +
                                "\" is not one of power, monitor, frequency, sensor, rms, "
                                "waveform, raw");
    return;
  }
  e.kind = *kind;
  switch (e.kind) {
    case EventKind::power:
    case EventKind::monitor: {
      std::string state = "on";
      r.set_text(v, "state", where, state);
      if (state != "on" && state != "off") r.fail(where + ".state", "expected \"on\" or \"off\"");
      // The state defaults to "on" when the key is absent.
      e.on = state == "on";
      r.set_integer(v, "word2", where, 0, 0xFFFF, e.word2);
      break;
    }
    case EventKind::frequency:
      // The starting period may be left out and then keeps its default; the new period is
      // required.
      if (auto from = read_period(r, v, where, "from")) e.from_count = *from;
      if (auto to = read_period(r, v, where, "to")) {
        // An empty result with no recorded error can only mean that the key is missing, which is
        // what the branch below reports.
        e.to_count = *to;
      } else if (!r.failed()) {
        r.fail(where, "a frequency event needs to_hz or to_count");
      }
      break;
    case EventKind::sensor:
      r.set_integer(v, "sensor", where, 1, 8, e.sensor);
      r.set_integer(v, "word28", where, 0, 0xFFFF, e.word28);
      e.before = read_reading(r, v, where, "before", "before_raw");
      if (auto after = read_reading(r, v, where, "after", "after_raw")) {
        e.after = *after;
      } else if (!r.failed()) {
        r.fail(where, "a sensor event needs after or after_raw");
      }
      break;
    case EventKind::raw:
      r.set_integer(v, "kind_code", where, 0, 31, e.kind_code);
      if (!e.kind_code) r.fail(where, "a raw event needs kind_code (0 to 31)");
      break;
    case EventKind::rms:
    case EventKind::waveform: {
      int setup_number = 1;
      r.set_integer(v, "setup", where, 1, 16, setup_number);
      // Setups are numbered from 1 in the scenario and from 0 in the array. A refused number
      // leaves setup_number at 1, so the lookups below stay in bounds although the scenario will
      // be rejected.
      e.setup_index = setup_number - 1;
      r.set_integer(v, "transition_word", where, 0, 0xFFFF, e.transition_word);
      r.set_integer(v, "word28", where, 0, 0xFFFF, e.word28);
      if (v.contains("channels")) {
        const json& channels = v["channels"];
        if (r.object(channels, where + ".channels", {"A", "B", "C", "D"})) {
          for (auto it = channels.begin(); it != channels.end(); ++it) {
            int ch = channel_of_key(it.key());
            ScenarioChannel& c = e.channels[ch];
            int setup_range = scenario.setups[e.setup_index].ranges[ch];
            // The channel takes its setup's range when there is one. It has to be set before
            // read_channel, which may replace it.
            if (setup_range != kNotRecordedRange) c.range = setup_range;
            read_channel(r, it.value(), where + ".channels." + it.key(), e.kind, c);
          }
        }
      }
      if (e.kind == EventKind::rms) {
        if (v.contains("initial"))
          e.initial = v["initial"].is_boolean() && v["initial"].get<bool>();
        if (v.contains("no_blocks")) {
          e.no_blocks = v["no_blocks"].is_boolean() && v["no_blocks"].get<bool>();
        }
        if (e.initial && e.no_blocks) r.fail(where, "initial and no_blocks exclude each other");
        // Starts as a copy of the event's setup, so "initial_setup" needs to name only the
        // differences. If it contains "ranges", though, that object replaces all four.
        e.initial_setup = scenario.setups[e.setup_index];
        if (v.contains("initial_setup")) {
          read_setup(r, v["initial_setup"], where + ".initial_setup", e.initial_setup);
        }
        if (e.initial) {
          // Every channel of an initial record is INITIAL_RMS.
          for (auto& c : e.channels) {
            // This runs after the channels are read, so it overrides any "transition" given for
            // them. 8 is the position of INITIAL_RMS in kTransitionNames.
            if (c.recorded) c.transition = 8;
          }
        }
        if (v.contains("sensor_updates")) {
          const json& list = v["sensor_updates"];
          if (!list.is_array()) r.fail(where + ".sensor_updates", "expected a list");
          for (std::size_t i = 0; list.is_array() && i < list.size(); ++i) {
            std::string uw = where + ".sensor_updates[" + std::to_string(i) + "]";
            int number = 0;
            if (!list[i].is_object() || !list[i].contains("sensor")) {
              r.fail(uw, "each update needs \"sensor\" (1 to 8)");
              continue;
            }
            r.set_integer(list[i], "sensor", uw, 1, 8, number);
            ScenarioSensor s;
            read_sensor(r, list[i], uw, s);
            // The list is searched before the new entry is added, so an update is not compared
            // with itself. Two updates for one sensor would leave unclear which one holds, so the
            // second is an error.
            for (const auto& [other, ignored] : e.sensor_updates) {
              if (other == number) r.fail(uw, "sensor " + std::to_string(number) + " twice");
            }
            e.sensor_updates.emplace_back(number, s);
          }
          if (!e.initial && !e.sensor_updates.empty()) {
            r.fail(where, "sensor_updates need \"initial\": true");
          }
        }
      } else {
        r.set_real(v, "frequency_hz", where, e.frequency_hz);
        // The frequency is settled before "cycles" is read, because that conversion divides by it.
        if (e.frequency_hz < 40 || e.frequency_hz > 70) {
          r.fail(where + ".frequency_hz", "must lie between 40 and 70 Hz");
        }
        r.set_real(v, "duration_ms", where, e.duration_ms);
        if (v.contains("cycles")) {
          if (auto cycles = r.real(v["cycles"], where + ".cycles")) {
            // Six cycles at 60 Hz give 6 * 1000 / 60 = 100 ms. The result replaces any
            // "duration_ms" and goes through the same length check below, so 240 cycles at 60 Hz
            // just fit into 4000 ms.
            e.duration_ms = *cycles * 1000.0 / e.frequency_hz;
          }
        }
        if (e.duration_ms <= 0 || e.duration_ms > 4000) {
          r.fail(where + ".duration_ms", "must lie between 0 and 4000 ms");
        }
        if (v.contains("raw_samples")) {
          const json& list = v["raw_samples"];
          std::vector<std::uint16_t> words;
          if (!list.is_array()) r.fail(where + ".raw_samples", "expected a list of words");
          for (std::size_t i = 0; list.is_array() && i < list.size(); ++i) {
            // The entry's position goes into the message, so one bad word in a long list can be
            // found.
            if (auto n = r.integer(list[i], where + ".raw_samples[" + std::to_string(i) + "]", 0,
                                   0xFFFF)) {
              words.push_back(static_cast<std::uint16_t>(*n));
            }
          }
          e.raw_samples = std::move(words);
        }
      }
      break;
    }
  }
}

}  // namespace

std::optional<std::uint32_t> analyzer_day_from_text(const std::string& text) {
  int month = 0, day = 0, year = 0;
  // The length test comes first, so the fixed positions read here and below exist. With the digit
  // test after it, the stoi calls cannot throw.
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return std::nullopt;
  for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  }
  month = std::stoi(text.substr(0, 2));
  day = std::stoi(text.substr(3, 2));
  year = std::stoi(text.substr(6, 2));
  // Two-digit years run from 1986 to 2085: 86 becomes 1986, 99 becomes 1999, 00 becomes 2000 and
  // 85 becomes 2085.
  year += year >= 86 ? 1900 : 2000;
  // The month is tested before days_in_month is called with it, so that call only sees 1 to 12.
  // 02/29/00 passes because 2000 was a leap year, while 02/29/01 does not.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(month, year)) {
    return std::nullopt;
  }
  // Day numbers of the program and of the analyzer differ by a fixed offset. A negative result has
  // no analyzer day and would turn into a huge number in the unsigned return type.
  std::int32_t analyzer_day = day_number(month, day, year) - kAnalyzerToProgramDays;
  if (analyzer_day < 0) return std::nullopt;
  return static_cast<std::uint32_t>(analyzer_day);
}

std::optional<std::uint32_t> hundredths_from_time_text(const std::string& text) {
  // Either hh:mm:ss or hh:mm:ss.cc, with no shorter fractions: "12:30:15.5" has 10 characters and
  // is refused.
  if (text.size() != 8 && text.size() != 11) return std::nullopt;
  if (text[2] != ':' || text[5] != ':' || (text.size() == 11 && text[8] != '.')) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 2 || i == 5 || i == 8) continue;
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  }
  int h = std::stoi(text.substr(0, 2)), m = std::stoi(text.substr(3, 2));
  int s = std::stoi(text.substr(6, 2));
  int c = text.size() == 11 ? std::stoi(text.substr(9, 2)) : 0;
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  // "12:30:15.50" gives (12 * 60 + 30) * 60 + 15 = 45015 seconds, thus 4501550 hundredths. The
  // largest value, for 23:59:59.99, is 8639999, well within an int.
  return static_cast<std::uint32_t>(((h * 60 + m) * 60 + s) * 100 + c);
}

// Accepts a name from the table or a decimal number from 0 to 15 written as text. The two-digit
// limit keeps stoi within range: "12" gives 12 although it has no name, and "16" gives nothing.
std::optional<int> transition_code_from_name(const std::string& name) {
  for (std::size_t i = 0; i < kTransitionNames.size(); ++i) {
    if (name == kTransitionNames[i]) return static_cast<int>(i);
  }
  if (!name.empty() && name.size() <= 2 && std::all_of(name.begin(), name.end(), ::isdigit)) {
    int n = std::stoi(name);
    if (n <= 15) return n;
  }
  return std::nullopt;
}

namespace {

// Reads the sections in order of dependence and returns either a complete scenario or the first
// error, never a partly filled one. It may still throw from the JSON library, which parse_scenario
// catches.
Result<Scenario> parse_scenario_fields(const std::string& json_text) {
  // Syntax errors come back as a discarded value and not as an exception, which gives them their
  // own message. Comments in the JSON text are allowed.
  json root = json::parse(json_text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
  if (root.is_discarded()) return make_error("The scenario is not valid JSON.");
  Reader r;
  Scenario s;
  if (!r.object(root, "scenario",
                {"site", "versions", "transfer", "event_count", "firmware", "head_words", "sensors",
                 "setups", "disk", "events", "comment"})) {
    return make_error(r.error());
  }
  r.set_text(root, "site", "scenario", s.site);
  if (root.contains("versions")) {
    const json& v = root["versions"];
    if (!v.is_array() || v.size() != 2 || !v[0].is_string() || !v[1].is_string()) {
      r.fail("scenario.versions", "expected two texts of 4 hexadecimal digits");
    } else {
      s.first_version = v[0].get<std::string>();
      s.second_version = v[1].get<std::string>();
      // Both texts are stored before they are checked. A bad one therefore stays in s until the
      // error check at the end rejects the whole scenario.
      for (const std::string& t : {s.first_version, s.second_version}) {
        if (t.size() != 4 || !std::all_of(t.begin(), t.end(), ::isxdigit)) {
          r.fail("scenario.versions", "\"" + t + "\" is not 4 hexadecimal digits");
        }
      }
    }
  }
  r.set_integer(root, "event_count", "scenario", 0, 0xFFFF, s.event_count);
  r.set_integer(root, "firmware", "scenario", 0, 0xFF, s.firmware);
  if (root.contains("head_words")) {
    const json& w = root["head_words"];
    if (!w.is_array() || w.size() != 2) {
      r.fail("scenario.head_words", "expected two words");
    } else {
      if (auto n = r.integer(w[0], "scenario.head_words[0]", 0, 0xFFFF))
        s.word0 = static_cast<std::uint16_t>(*n);
      if (auto n = r.integer(w[1], "scenario.head_words[1]", 0, 0xFFFF))
        s.word2 = static_cast<std::uint16_t>(*n);
    }
  }
  if (root.contains("sensors")) {
    const json& list = root["sensors"];
    if (!list.is_array()) r.fail("scenario.sensors", "expected a list");
    for (std::size_t i = 0; list.is_array() && i < list.size(); ++i) {
      std::string where = "sensors[" + std::to_string(i) + "]";
      int number = 0;
      if (!list[i].is_object() || !list[i].contains("sensor")) {
        r.fail(where, "each sensor needs \"sensor\" (1 to 8)");
        continue;
      }
      r.set_integer(list[i], "sensor", where, 1, 8, number);
      // A refused number stays 0 and must not be used as an index. A number listed twice is no
      // error here: the later entry is laid over the earlier one, and the setups below work the
      // same way.
      if (number >= 1) read_sensor(r, list[i], where, s.sensors[number - 1]);
    }
  }
  if (root.contains("setups")) {
    const json& list = root["setups"];
    if (!list.is_array()) r.fail("scenario.setups", "expected a list");
    for (std::size_t i = 0; list.is_array() && i < list.size(); ++i) {
      std::string where = "setups[" + std::to_string(i) + "]";
      int number = 0;
      if (!list[i].is_object() || !list[i].contains("setup")) {
        r.fail(where, "each setup needs \"setup\" (1 to 16)");
        continue;
      }
      r.set_integer(list[i], "setup", where, 1, 16, number);
      if (number >= 1) read_setup(r, list[i], where, s.setups[number - 1]);
    }
  }
  // These carry the number, day and time from one event to the next, so an event that gives none
  // follows its predecessor with the next number at the same moment. The first event starts from
  // number 1, day 0 and time 0.
  std::uint32_t previous_day = 0, previous_time = 0;
  int previous_number = 0;
  if (root.contains("events")) {
    const json& list = root["events"];
    if (!list.is_array()) r.fail("scenario.events", "expected a list");
    // This loop stops at the first error, since later events would take their defaults from the
    // broken one.
    for (std::size_t i = 0; list.is_array() && i < list.size() && !r.failed(); ++i) {
      ScenarioEvent e;
      e.number = previous_number + 1;
      e.day = previous_day;
      e.time_hundredths = previous_time;
      std::string where = "events[" + std::to_string(i) + "]";
      // The number is added exactly as written in the JSON, even if it is not valid, so the
      // message points to the entry the user sees.
      if (list[i].is_object() && list[i].contains("number")) {
        where += " (event " + list[i]["number"].dump() + ")";
      }
      read_event(r, list[i], where, s, e);
      previous_number = e.number;
      previous_day = e.day;
      previous_time = e.time_hundredths;
      s.events.push_back(std::move(e));
    }
  }
  // The transfer and disk-save moments default to the last event's.
  std::uint32_t transfer_day = previous_day, transfer_time = previous_time;
  if (root.contains("transfer") &&
      r.object(root["transfer"], "scenario.transfer", {"date", "time"})) {
    read_moment(r, root["transfer"], "scenario.transfer", "date", "time", "day", "time_hundredths",
                transfer_day, transfer_time);
  }
  s.transfer_date = date_text(program_day_from_analyzer(static_cast<std::int32_t>(transfer_day)));
  {
    // Hundredths are cut off, not rounded. A time given as a number can exceed one day, so the
    // hours are taken modulo 100; each field then has two digits and the text its fixed eight
    // characters.
    std::uint32_t seconds = transfer_time / 100;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", (seconds / 3600) % 100,
                  (seconds / 60) % 60, seconds % 60);
    s.transfer_time = buffer;
  }
  // The disk-save moment starts from the transfer moment, including any "transfer" settings. The
  // "disk" section below may still change it.
  s.disk.save_day = transfer_day;
  s.disk.save_time_hundredths = transfer_time;
  // Disk version bytes follow the version texts unless the scenario sets them.
  for (int i = 0; i < 4; ++i) {
    const std::string& t = i < 2 ? s.first_version : s.second_version;
    // A version text that is not 4 digits has been reported above; it gives no bytes.
    if (t.size() != 4) continue;
    // Each text gives two bytes from its digit pairs at positions 0 and 2: "0412" gives 04h and
    // 12h. Entries 0 and 1 come from the first text, 2 and 3 from the second.
    if (auto n = Reader::hex_text(t.substr(static_cast<std::size_t>(i % 2) * 2, 2))) {
      s.disk.version_bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*n);
    }
  }
  // This comes after the defaults above so that explicit disk values win. A "disk" section with
  // only "byte71" keeps the derived version bytes and save moment.
  if (root.contains("disk")) {
    const json& d = root["disk"];
    if (r.object(d, "scenario.disk",
                 {"version_bytes", "byte71", "date", "time", "day", "time_hundredths"})) {
      if (d.contains("version_bytes")) {
        const json& vb = d["version_bytes"];
        if (!vb.is_array() || vb.size() != 4) {
          r.fail("scenario.disk.version_bytes", "expected four bytes");
        } else {
          for (std::size_t i = 0; i < 4; ++i) {
            if (auto n = r.integer(vb[i], "scenario.disk.version_bytes", 0, 0xFF)) {
              s.disk.version_bytes[i] = static_cast<std::uint8_t>(*n);
            }
          }
        }
      }
      r.set_integer(d, "byte71", "scenario.disk", 0, 0xFF, s.disk.byte71);
      read_moment(r, d, "scenario.disk", "date", "time", "day", "time_hundredths", s.disk.save_day,
                  s.disk.save_time_hundredths);
    }
  }
  // The single exit for errors recorded since the root check. The readers go on after a failure,
  // so s can hold unusable values here and must not be returned.
  if (r.failed()) return make_error(r.error());
  return s;
}

}  // namespace

// The public entry point.
Result<Scenario> parse_scenario(const std::string& json_text) {
  // Every field is checked and reported by name; a value of a kind no check foresaw must
  // still end in a message, never in an abort of the simulator.
  try {
    return parse_scenario_fields(json_text);
  } catch (const std::exception& e) {
    // Malformed JSON does not arrive here, because the parser is told not to throw. Exceptions
    // that do arrive carry no field name, so the message has only the library's own text.
    return make_error(std::string("The scenario cannot be read: ") + e.what());
  }
}

}  // namespace qvr::qvrsim
