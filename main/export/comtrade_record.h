// Waveform records in the common format for transient data exchange: a configuration text
// and a binary data part, either as two files (.cfg and .dat, revision 1999, 16-bit integer
// values) or as one combined file (.cff, revision 2013, 32-bit floating-point values).
//
// The configuration keeps what readers in the field stumble over consistent: CR LF after
// every line, the channel counts add up (TT = A + D), the last sample number of the rate is
// the number of data records, the line frequency is a whole number, one sampling rate per
// record, dates day first.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qvr::exports {

enum class ComtradeRevision { Rev1999 = 1999, Rev2013 = 2013 };

struct AnalogChannel {
  std::string id;     // channel name
  std::string phase;  // phase identification
  std::string units;  // "V", "A"
  double a = 1;       // value = a x sample + b
  double b = 0;
  int min = -2048;  // range of the sample values
  int max = 2047;
};

// A value the record does not hold for a channel at a sample.
inline constexpr std::int32_t kMissingValue = std::numeric_limits<std::int32_t>::min();

struct ComtradeRecord {
  std::string station;  // commas are written as blanks
  std::string device;
  ComtradeRevision revision = ComtradeRevision::Rev1999;
  std::vector<AnalogChannel> channels;
  int line_frequency_hz = 60;
  // Samples per second of a record sampled at one rate; 0: the time stamps carry the time.
  int samples_per_second = 0;
  std::string first_sample_time;  // "dd/mm/yyyy,hh:mm:ss.ssssss"
  std::string trigger_time;
  std::string time_multiplier = "1";  // factor of every time stamp, in microseconds
  struct Sample {
    std::uint32_t timestamp = 0;
    std::vector<std::int32_t> values;  // one per channel; kMissingValue for none
  };
  std::vector<Sample> samples;
};

// The configuration text (every line ended by CR LF).
std::string comtrade_configuration(const ComtradeRecord& record);
// The data part: per sample its number (from 1), its time stamp and one value per channel,
// little-endian; 16-bit integers for 1999 (-32768 when missing), 32-bit floats for 2013
// (not-a-number when missing).
std::vector<std::uint8_t> comtrade_data(const ComtradeRecord& record);
// The combined file of revision 2013: the configuration, empty information and header
// sections, and the data part.
std::vector<std::uint8_t> comtrade_combined_file(const ComtradeRecord& record);

}  // namespace qvr::exports
