// The scenario: what an analyzer recorded, as a person writes it down.
//
// A scenario is read from JSON (see README.md) into these plain records. Values a person
// thinks in (volts, hertz, dates, sensor readings) are kept as given; the image builder turns
// them into the analyzer's raw words, because some of them (sensor readings, default limits)
// depend on state that earlier events change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace qvr::qvrsim {

inline constexpr int kChannels = 4;          // A to D
inline constexpr int kNotRecordedRange = 6;  // range code of a channel a setup does not record

struct ScenarioSensor {
  int full_scale_high = 0;  // signed 16-bit
  int full_scale_low = 0;   // signed 16-bit
  std::string units;        // up to 6 characters
  std::uint16_t word10 = 0;
};

struct ScenarioSetup {
  // Range code per channel, kNotRecordedRange when the setup does not record it; packed into
  // the long word at +0 (A in bits 24-26 ... D in bits 0-2) unless word0 is given.
  std::array<int, kChannels> ranges{4, 4, 4, kNotRecordedRange};
  std::optional<std::uint32_t> word0;
  std::array<std::uint16_t, 10> words_4_to_22{};  // +4 ... +22, carried as given
  std::array<int, kChannels> high_counts{};
  std::array<int, kChannels> low_counts{};
  std::array<int, kChannels> sensitivity_counts{};
  std::string text;  // bytes +48 ... +61 (14 characters, zero-padded)
  std::uint16_t word62 = 0;
};

// A value that is either already a raw word or still in engineering units.
struct RawOrValue {
  std::optional<std::uint16_t> raw;
  double value = 0;
};

struct Harmonic {
  int order = 2;
  double percent = 0;  // of the fundamental's amplitude
  double phase_degrees = 0;
};

// Amplitude factor over a span of time: below 1 a sag, above 1 a swell.
struct AmplitudeChange {
  double start_ms = 0;
  double end_ms = 0;
  double factor = 1;
};

struct Impulse {
  double at_ms = 0;
  double peak = 0;  // added to the waveform at its crest, in units (signed)
  double duration_us = 50;
  double ring_khz = 0;  // 0: a single spike decaying; else a decaying oscillation
};

struct ChannelSignal {
  double amplitude = 0;  // peak of the fundamental, units
  double phase_degrees = 0;
  std::vector<Harmonic> harmonics;
  std::vector<AmplitudeChange> changes;
  std::vector<Impulse> impulses;
};

// Channel summary words that a scenario may set instead of having them computed.
struct SummaryOverride {
  std::optional<double> rms_max;
  std::optional<double> rms_min;
  std::optional<std::uint16_t> impulse_count;
  std::optional<int> positive_peak;  // peak-scale units
  std::optional<int> negative_peak;
  std::optional<std::uint16_t> phase_degrees;
};

struct ScenarioChannel {
  bool recorded = false;
  int range = 4;
  int transition = 0;         // 0 to 15
  std::optional<double> rms;  // header word; computed for waveforms when absent
  // RMS records.
  std::optional<double> extreme;
  std::optional<double> previous;
  std::optional<double> high_limit;  // units; default from the setup in force
  std::optional<double> low_limit;
  std::optional<double> sensitivity;
  std::optional<std::uint32_t> block_day;
  std::optional<std::uint32_t> block_time_hundredths;
  // Waveform records.
  ChannelSignal signal;
  SummaryOverride summary;
};

enum class EventKind { power, monitor, frequency, sensor, rms, waveform, raw };

struct ScenarioEvent {
  EventKind kind = EventKind::power;
  int number = 0;         // 0 to 65535
  std::uint32_t day = 0;  // analyzer day number
  std::uint32_t time_hundredths = 0;
  std::optional<std::string> site;        // overrides the scenario's site text
  std::optional<std::uint8_t> kind_code;  // raw kinds: the flags byte's low five bits

  // Power and monitor.
  bool on = true;
  std::uint16_t word2 = 0;

  // Frequency: period counts.
  std::uint16_t from_count = 0xFFFF;
  std::uint16_t to_count = 2400;

  // Sensor: 1 to 8; readings raw or in the sensor's units (converted with its entry at the
  // time of the event). before absent = initial (FFFFh).
  int sensor = 1;
  std::optional<RawOrValue> before;
  RawOrValue after;

  // RMS and waveform.
  int setup_index = 0;  // 0 to 15
  std::array<ScenarioChannel, kChannels> channels{};
  std::optional<std::uint16_t> transition_word;  // overrides the word built from the codes
  std::uint16_t word28 = 0;
  bool initial = false;    // 8888h: setup block and sensor updates follow
  bool no_blocks = false;  // 9999h: header only
  ScenarioSetup initial_setup;
  std::vector<std::pair<int, ScenarioSensor>> sensor_updates;  // sensor 1-8, new entry

  // Waveform.
  double frequency_hz = 60;
  double duration_ms = 100;
  std::optional<std::vector<std::uint16_t>> raw_samples;  // replaces the synthesized stream
};

struct ScenarioDisk {
  std::array<std::uint8_t, 4> version_bytes{0xE3, 0x00, 0xE3, 0x00};
  std::uint8_t byte71 = 0;
  std::uint32_t save_day = 0;
  std::uint32_t save_time_hundredths = 0;
};

struct Scenario {
  std::string site;
  std::string first_version = "E300";
  std::string second_version = "E300";
  std::string transfer_date;  // "mm/dd/yy"
  std::string transfer_time;  // "hh:mm:ss"
  std::uint16_t word0 = 0;
  std::uint16_t word2 = 0;
  std::uint8_t firmware = 0xE3;
  std::optional<int> event_count;
  std::array<ScenarioSensor, 8> sensors{};
  std::array<ScenarioSetup, 16> setups{};
  std::vector<ScenarioEvent> events;
  ScenarioDisk disk;
};

// Reads a scenario from JSON text. Errors name the event (by position and number) and the
// field at fault.
Result<Scenario> parse_scenario(const std::string& json_text);

// Analyzer day number of "mm/dd/yy" (yy 86-99 is 1986-1999, 00-85 is 2000-2085); nullopt for
// a malformed or impossible date or one before 1 January 1986.
std::optional<std::uint32_t> analyzer_day_from_text(const std::string& text);
// Hundredths of "hh:mm:ss" or "hh:mm:ss.cc"; nullopt when malformed or out of range.
std::optional<std::uint32_t> hundredths_from_time_text(const std::string& text);
// Transition code of a name ("NORMAL_TO_HI") or a number text; nullopt when neither.
std::optional<int> transition_code_from_name(const std::string& name);

}  // namespace qvr::qvrsim
