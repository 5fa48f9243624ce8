/*
 * Checks the text the ASCII writer produces, as a whole or by fragments, for sensor, power,
 * monitor, frequency, RMS and waveform records. A scenario in JSON text goes through build_area
 * into a data-area image, record_bytes takes a record out of it, and write_all or write_one turns
 * records into text. Many cases are reached by overwriting big-endian words or single bytes of a
 * record before it is written. write_all keeps one writer for the whole area, so sensor entries
 * replaced by an earlier record affect later ones; write_one starts from an all-zero sensor table.
 */
#include "ascii/ascii_writer.h"

#include <gtest/gtest.h>

#include "ascii/test_scenarios.h"

namespace qvr::ascii {
namespace {

using test::build_area;
using test::crlf;
using test::record_bytes;

// Every record of the area written in chain order, starting from the area's sensor table.
std::string write_all(const qvrsim::DataAreaImage& image) {
  // One writer serves the whole area because it holds the state that passes between records: the
  // sensor table, which an RMS record may update, and the block counter. A new writer per record
  // would decode later sensor records with the area's starting entries.
  AsciiWriter writer(SensorTable::from_data_area(image.bytes));
  std::string out;
  for (std::size_t i = 0; i < image.record_addresses.size(); ++i) {
    writer.write_event(record_bytes(image, i), out);
  }
  return out;
}

std::string write_one(const std::vector<std::uint8_t>& record) {
  // The braces are needed: with parentheses the line would declare a function named writer. With
  // the zero table, units and full scales of a scenario's sensors do not reach the text, so tests
  // of sensor values use write_all or build their own writer.
  AsciiWriter writer{SensorTable()};
  std::string out;
  writer.write_event(record, out);
  return out;
}

// The site field is 40 characters wide, filled with blanks on the right. The text must not be
// longer than 40, because 40 - text.size() is unsigned and would wrap to a huge count.
std::string site(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

TEST(AsciiFile, FirstLineHasNoBreakEveryLaterLineOneCrLfAndNoFinalBreak) {
  // Events 2 to 4 give no date and are expected with event 1's. Times come out as eight digits
  // without separators: 00:00:01.50 becomes 00000150.
  auto image = build_area(R"({"site": "POWER TEST", "events": [
    {"number": 1, "date": "01/02/95", "time": "00:00:00", "kind": "power", "state": "on"},
    {"number": 2, "time": "00:00:01.50", "kind": "monitor", "state": "on"},
    {"number": 3, "time": "12:00:00", "kind": "monitor", "state": "off"},
    {"number": 4, "time": "23:59:59.99", "kind": "power", "state": "off", "site": ""}]})");
  const std::string s = "\"SITE_ID\",\"" + site("POWER TEST") + "\"";
  // Comparing the whole text is what fixes both ends: a break before the first key or after the
  // last END_OF_BLOCK makes it differ, which a search for fragments would not show.
  EXPECT_EQ(write_all(image), crlf({"\"EVENT#\",1",
                                    "\"DATE\",010295",
                                    "\"TIME\",00000000",
                                    "\"TYPE\",\"POWERON\"",
                                    s,
                                    "\"END_OF_BLOCK\",",  //
                                    "\"EVENT#\",2",
                                    "\"DATE\",010295",
                                    "\"TIME\",00000150",
                                    "\"TYPE\",\"MONITORON\"",
                                    s,
                                    "\"END_OF_BLOCK\",",  //
                                    "\"EVENT#\",3",
                                    "\"DATE\",010295",
                                    "\"TIME\",12000000",
                                    "\"TYPE\",\"MONITOROFF\"",
                                    s,
                                    "\"END_OF_BLOCK\",",  //
                                    "\"EVENT#\",4",
                                    "\"DATE\",010295",
                                    "\"TIME\",23595999",
                                    "\"TYPE\",\"POWEROFF\"",
                                    "\"SITE_ID\",\"NOSITE\"",
                                    "\"END_OF_BLOCK\","}));
}

TEST(AsciiFile, BlockCounterCountsBlockHeadersNotRecords) {
  auto image = build_area(R"({"site": "S", "events": [
    {"number": 1, "date": "01/01/90", "time": "00:00:00", "kind": "rms",
     "channels": {"A": {"transition": 1, "rms": 1}, "B": {"transition": 2, "rms": 1}, "C": {"rms": 1}}},
    {"number": 2, "time": "00:00:00", "kind": "power", "state": "on"}]})");
  AsciiWriter writer(SensorTable::from_data_area(image.bytes));
  std::string out;
  // Channels A and B have a transition and C has none, so this one record gives two blocks and
  // moves the counter from 1 to 3. The power record below adds one more.
  writer.write_event(record_bytes(image, 0), out);
  EXPECT_EQ(writer.block_counter(), 3);
  writer.write_event(record_bytes(image, 1), out);
  EXPECT_EQ(writer.block_counter(), 4);
  // The last header must show 2, the record's own event number, although the block counter stood
  // at 3 when that header was written. The 2 subtracted is the CR LF that the left-hand search
  // includes and the right-hand one does not.
  EXPECT_EQ(out.find("\r\n\"EVENT#\",2"), out.rfind("\"EVENT#\",") - 2);
}

TEST(AsciiFields, DatesTimesAndSites) {
  struct Case {
    std::uint32_t day;
    const char* date;
  };
  // Days at the edges of the calendar. 1986 to 1999 hold 14 x 365 + 3 = 5113 days, so 5112 is the
  // last day of 1999 and 5113 gives year 00. For the leap day of 1988, 730 days of two full years
  // plus 31 plus 28 make 789.
  for (Case c : {Case{0, "010186"}, Case{31, "020186"}, Case{5112, "123199"}, Case{5113, "010100"},
                 Case{789, "022988"}, Case{790, "030188"}}) {
    EXPECT_EQ(ascii_date(c.day), c.date) << c.day;
  }
  EXPECT_EQ(ascii_time(0), "00000000");
  // 12:34:56 is 45296 seconds, so with 78 hundredths the argument is 4529678.
  EXPECT_EQ(ascii_time(((12 * 60 + 34) * 60 + 56) * 100 + 78), "12345678");

  auto image = build_area(R"({"site": "ABC", "events": [
    {"number": 7, "date": "12/31/99", "time": "12:34:56.78", "kind": "power", "state": "on"},
    {"number": 8, "date": "01/01/00", "time": "00:00:00", "kind": "power", "state": "on",
     "site": "0123456789012345678901234567890123456789XY"}]})");
  const std::string out = write_all(image);
  // Event 7 opens the file, so the fragment starts at its key and has no CR LF in front.
  EXPECT_NE(out.find("\"EVENT#\",7\r\n\"DATE\",123199\r\n\"TIME\",12345678\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("\"SITE_ID\",\"" + site("ABC") + "\"\r\n"), std::string::npos);
  EXPECT_NE(out.find("\"DATE\",010100"), std::string::npos);
  // Only the first 40 of the record's 42 site characters are the site.
  EXPECT_NE(out.find("\"SITE_ID\",\"0123456789012345678901234567890123456789\"\r\n"),
            std::string::npos);
}

TEST(AsciiPowerMonitor, CodeIsWordThreePlusTwiceWordOne) {
  auto image = build_area(R"({"site": "", "events": [
    {"number": 1, "date": "01/01/86", "time": "00:00:00", "kind": "power", "state": "on"}]})");
  struct Case {
    std::uint16_t word1, word3;
    const char* type;
  };
  // Word 3 plus twice word 1 gives 2, 3, 4 and 5 for the four named types. The last three cases
  // give sums outside that range (6, 1 and a large one) and expect the TYPE line to stay, with
  // nothing after its comma.
  for (Case c :
       {Case{1, 0, "\"POWERON\""}, Case{1, 1, "\"MONITORON\""}, Case{2, 0, "\"POWEROFF\""},
        Case{2, 1, "\"MONITOROFF\""}, Case{3, 0, ""}, Case{0, 1, ""}, Case{0xFFFF, 0xFFFF, ""}}) {
    auto record = record_bytes(image, 0);
    // Word 1 lies at record byte 20 and word 3 at byte 24; both are stored high byte first.
    put_be16(record, 20, c.word1);
    put_be16(record, 24, c.word3);
    // The fragment runs from the break before TYPE to the SITE_ID key, so an empty type cannot
    // match a line that has some text after the comma.
    EXPECT_NE(write_one(record).find("\r\n\"TYPE\"," + std::string(c.type) + "\r\n\"SITE_ID\""),
              std::string::npos)
        << c.word1 << " " << c.word3;
  }
}

TEST(AsciiFrequency, FromToAndTheDivisorOfFlagsBitThree) {
  auto image = build_area(R"({"site": "F", "events": [
    {"number": 1, "date": "03/01/96", "time": "08:00:00", "kind": "frequency", "from": "initial", "to_count": 2400}]})");
  struct Case {
    std::uint8_t extra_flags;
    std::uint16_t from, to;
    const char* from_text;
    const char* to_text;
  };
  // The expected values fit 144000 / count, or 1008000 / count (seven times as much) with flag 08h
  // set. So 144000 / 2401 is 59.97 and is cut to 59, 144000 / 2399 gives 60, and 1008000 / 3000
  // gives 336. On the FROM side both FFFFh and 0 are written as INITIAL.
  const Case cases[] = {
      {0, 0xFFFF, 2400, "\"INITIAL\"", "60"},
      {0, 2400, 2880, "60", "50"},
      {0, 2401, 2399, "59", "60"},  // integer division, no rounding
      {0x08, 2400, 3000, "420", "336"},
      {0, 0, 2400, "\"INITIAL\"", "60"},  // 0 is no period count either
      {0, 2400, 0, "60", "0"},            // and gives no division by zero
  };
  for (const Case& c : cases) {
    auto record = record_bytes(image, 0);
    // The bit is added with OR because the same byte also decides the block kind; a plain
    // assignment could turn the record into something other than a frequency event.
    record[2] = static_cast<std::uint8_t>(record[2] | c.extra_flags);
    put_be16(record, 20, c.from);
    put_be16(record, 22, c.to);
    EXPECT_NE(write_one(record).find("\"TYPE\",\"FREQUENCY\"\r\n\"UNITS\",\"HERTZ\"\r\n\"FROM\"," +
                                     std::string(c.from_text) + "\r\n\"TO\"," + c.to_text +
                                     "\r\n\"SITE_ID\""),
              std::string::npos)
        << c.from << " " << c.to;
  }
}

TEST(AsciiSensor, ChannelUnitsAndValuesFromTheSensorsOwnEntry) {
  // Sensor 1 has different units and scale, so reading a wrong entry would show in the text. A raw
  // value runs linearly from low at 0 to high at 4095: for sensor 3, -100 + 2559 x 200 / 4095 =
  // 24.982.
  auto image = build_area(R"({"site": "SENSOR TEST",
    "sensors": [{"sensor": 1, "high": 10, "low": 0, "units": "ONE"},
                {"sensor": 3, "high": 100, "low": -100, "units": "DEG C"}],
    "events": [
      {"number": 1, "date": "05/05/97", "time": "10:00:00", "kind": "sensor", "sensor": 3, "before": "initial", "after_raw": 2559},
      {"number": 2, "time": "10:30:00", "kind": "sensor", "sensor": 3, "before_raw": 4095, "after_raw": 0},
      {"number": 3, "time": "10:31:00", "kind": "sensor", "sensor": 8, "before_raw": 0, "after_raw": 4095}]})");
  const std::string out = write_all(image);
  EXPECT_NE(out.find("\"TYPE\",\"SENSOR\"\r\n\"CHANNEL\",\"S3\"\r\n\"UNITS\",\"DEG C \"\r\n"
                     "\"FROM\",\"INITIAL\"\r\n\"TO\",24.982\r\n"),
            std::string::npos)
      << out;
  // The two ends of the raw range must give the full-scale limits exactly: 4095 is 100.000 and 0
  // is -100.000.
  EXPECT_NE(out.find("\"FROM\",100.000\r\n\"TO\",-100.000\r\n"), std::string::npos);
  // Sensor 8 has an empty entry: blank units, full scale 0 to 0.
  EXPECT_NE(
      out.find("\"CHANNEL\",\"S8\"\r\n\"UNITS\",\"      \"\r\n\"FROM\",0.000\r\n\"TO\",0.000\r\n"),
      std::string::npos);
}

TEST(AsciiSensor, ChannelNumberOutsideOneToEightReadsNoTable) {
  auto image = build_area(R"({"site": "", "events": [
    {"number": 1, "date": "05/05/97", "time": "10:00:00", "kind": "sensor", "sensor": 1, "before": "initial", "after_raw": 1}]})");
  struct Case {
    std::uint16_t word1;
    const char* channel;
  };
  // The number is the position of the highest set bit plus one, or 0 when no bit is set: 0005h has
  // bits 0 and 2 and gives S3. S9 would start at table byte 4 + 12 x 8 = 100, just past the
  // 100-byte table, so the entry must come back empty and the units as six blanks.
  for (Case c : {Case{0, "S0"}, Case{0x0100, "S9"}, Case{0x8000, "S16"}, Case{0x0005, "S3"}}) {
    auto record = record_bytes(image, 0);
    put_be16(record, 20, c.word1);
    AsciiWriter writer(SensorTable::from_data_area(image.bytes));
    std::string out;
    writer.write_event(record, out);
    EXPECT_NE(out.find("\"CHANNEL\",\"" + std::string(c.channel) + "\"\r\n\"UNITS\",\"      \""),
              std::string::npos)
        << c.channel;
  }
}

// The INITIAL_RMS record carries new entries for sensors 2 and 5. Each replaces its sensor's
// whole entry (full scale and units); sensor 3 between them keeps its own.
TEST(AsciiSensor, InitialRmsReplacesTheEntriesItCarriesAndNoOther) {
  // The record lists sensor 5 before sensor 2 in the scenario, but entries are packed in ascending
  // sensor order: sensor 2's at record offset 252 and sensor 5's directly behind it at 264.
  // Placing them by sensor number instead would miss the second one.
  auto image = build_area(R"({"site": "INITIAL RMS TEST",
    "sensors": [{"sensor": 2, "high": 10, "low": 0, "units": "OLD"},
                {"sensor": 3, "high": 100, "low": -100, "units": "DEG C"},
                {"sensor": 5, "high": 10, "low": 0, "units": "OLD"}],
    "events": [
      {"number": 1, "date": "12/31/99", "time": "23:59:59", "kind": "rms", "initial": true,
       "channels": {"A": {"rms": 240.0}},
       "sensor_updates": [{"sensor": 5, "high": 500, "low": -500, "units": "KPA"},
                          {"sensor": 2, "high": 150, "low": 50, "units": "RPM"}]},
      {"number": 2, "time": "00:00:01", "kind": "sensor", "sensor": 2, "before": "initial", "after_raw": 2048},
      {"number": 3, "time": "00:00:02", "kind": "sensor", "sensor": 3, "before": "initial", "after_raw": 4095},
      {"number": 4, "time": "00:00:03", "kind": "sensor", "sensor": 5, "before": "initial", "after_raw": 2048}]})");
  // The update in record 1 must take effect before records 2 to 4 are decoded. Sensor 2 then runs
  // from 50 to 150, so raw 2048 is 50 + 2048 x 100 / 4095 = 100.012; sensor 5 runs from -500 to
  // 500 and gives 0.122.
  const std::string out = write_all(image);
  EXPECT_NE(
      out.find("\"S2\"\r\n\"UNITS\",\"RPM   \"\r\n\"FROM\",\"INITIAL\"\r\n\"TO\",100.012\r\n"),
      std::string::npos)
      << out;
  EXPECT_NE(
      out.find("\"S3\"\r\n\"UNITS\",\"DEG C \"\r\n\"FROM\",\"INITIAL\"\r\n\"TO\",100.000\r\n"),
      std::string::npos);
  EXPECT_NE(out.find("\"S5\"\r\n\"UNITS\",\"KPA   \"\r\n\"FROM\",\"INITIAL\"\r\n\"TO\",0.122\r\n"),
            std::string::npos);

  // A record that is not written still updates the table.
  AsciiWriter writer(SensorTable::from_data_area(image.bytes));
  // A caller that leaves out records has to pass them here, in their place in the order; otherwise
  // later sensor events would be scaled with entries that are no longer valid.
  writer.skip_event(record_bytes(image, 0));
  EXPECT_EQ(writer.sensor_table().entry(2).units, "RPM   ");
  EXPECT_EQ(writer.sensor_table().entry(2).full_scale_low, 50);
  EXPECT_EQ(writer.sensor_table().entry(3).full_scale_high, 100);
  EXPECT_EQ(writer.sensor_table().entry(5).full_scale_low, -500);
}

TEST(AsciiSensor, UpdatesAreTakenOnlyFromRecordsThatCarryThem) {
  auto image =
      build_area(R"({"site": "", "sensors": [{"sensor": 1, "high": 10, "low": 0, "units": "OLD"}],
    "events": [{"number": 1, "date": "12/31/99", "time": "23:59:59", "kind": "rms", "initial": true,
       "channels": {"A": {"rms": 240.0}},
       "sensor_updates": [{"sensor": 1, "high": 500, "low": -500, "units": "NEW"}]}]})");
  auto record = record_bytes(image, 0);
  SensorTable table = SensorTable::from_data_area(image.bytes);
  // The first check works on a copy, so the second one starts from the area's own table again.
  SensorTable cut = table;
  // The entry needs bytes 252 to 263, and 260 bytes hold just the first eight of them. It must be
  // dropped as a whole, not completed with the zeros that the view gives past its end.
  cut.apply_updates(ByteView(record).sub(0, 260));  // the entry runs past the record
  EXPECT_EQ(cut.entry(1).units, "OLD   ");
  // The word holds four bits per channel, channel A lowest, and 8 is INITIAL_RMS. The mask and the
  // entry are still in the record, so this shows that nothing short of 8888h in the word makes
  // them count.
  put_be16(record, 34, 0x0008);  // INITIAL_RMS on channel A only: no update block
  table.apply_updates(record);
  EXPECT_EQ(table.entry(1).units, "OLD   ");
}

TEST(AsciiRms, OneBlockPerChangedChannelWithTheLinesOfItsTransition) {
  // The four channels of event 1 cover the four forms of an RMS block: both limits and
  // sensitivity, sensitivity alone, value alone, and an unknown code. In event 3 the word 0043h
  // gives A code 3 and B code 4, but only A is among the recorded channels.
  auto image = build_area(R"({"site": "RMS TEST",
    "setups": [{"setup": 2, "ranges": {"A": 4, "B": 5, "C": 2, "D": 1},
                "limits": {"A": {"high": 132, "low": 108, "sensitivity": 3},
                           "B": {"high": 13.2, "low": 10.8, "sensitivity": 0.3}}}],
    "events": [
      {"number": 1, "date": "07/04/98", "time": "12:00:00", "kind": "rms", "setup": 2,
       "channels": {"A": {"range": 4, "transition": "NORMAL_TO_HI", "rms": 133.5},
                    "B": {"range": 5, "transition": "INC", "rms": 12.34},
                    "C": {"range": 2, "transition": "PSEUDO", "rms": 7},
                    "D": {"range": 1, "transition": 12, "rms": 0.5}}},
      {"number": 2, "time": "12:00:10", "kind": "rms", "setup": 2,
       "channels": {"A": {"rms": 120.0}, "B": {"rms": 12.0}}},
      {"number": 3, "time": "12:00:20", "kind": "rms", "setup": 2,
       "channels": {"A": {"range": 4, "transition": "HI_TO_NORMAL", "rms": 120.0}},
       "transition_word": "0x0043"}]})");
  const std::string s = "\"SITE_ID\",\"" + site("RMS TEST") + "\"";
  const std::vector<std::string> head = {"\"DATE\",070498", "\"TIME\",12000000"};
  auto block = [&](int event, std::vector<std::string> lines) {
    std::vector<std::string> all = {"\"EVENT#\"," + std::to_string(event)};
    all.insert(all.end(), head.begin(), head.end());
    // Replaces event 1's time, which is the last line at this point; it has to happen before the
    // channel's lines are appended.
    if (event == 3) all.back() = "\"TIME\",12002000";
    all.insert(all.end(), lines.begin(), lines.end());
    all.push_back(s);
    all.push_back("\"END_OF_BLOCK\",");
    return all;
  };
  std::vector<std::string> expected;
  for (auto& b : {block(1, {"\"TYPE\",\"NORMAL_TO_HI\"", "\"UNITS\",\"VRMS\"", "\"CHANNEL\",\"A\"",
                            "\"VALUE\",133.500", "\"HI_LIMIT\",132.000", "\"LO_LIMIT\",108.000",
                            "\"RMS_SENSITIVITY\",3.000"}),
                  block(1, {"\"TYPE\",\"INC\"", "\"UNITS\",\"VRMS\"", "\"CHANNEL\",\"B\"",
                            "\"VALUE\",12.340", "\"RMS_SENSITIVITY\",0.300"}),
                  block(1, {"\"TYPE\",\"PSEUDO\"", "\"UNITS\",\"ARMS\"", "\"CHANNEL\",\"C\"",
                            "\"VALUE\",7.000"}),
                  block(1, {"\"Unknown RMS Configuration\", 12"}),
                  // Event 2: four codes 0 write nothing. Event 3: channel B's code 4 is not in
                  // the channel mask.
                  block(3, {"\"TYPE\",\"HI_TO_NORMAL\"", "\"UNITS\",\"VRMS\"", "\"CHANNEL\",\"A\"",
                            "\"VALUE\",120.000", "\"HI_LIMIT\",132.000", "\"LO_LIMIT\",108.000",
                            "\"RMS_SENSITIVITY\",3.000"})}) {
    expected.insert(expected.end(), b.begin(), b.end());
  }
  EXPECT_EQ(write_all(image), crlf(expected));
}

TEST(AsciiRms, EveryTransitionNameAndItsLines) {
  auto image = build_area(R"({"site": "", "events": [
    {"number": 1, "date": "07/04/98", "time": "12:00:00", "kind": "rms",
     "channels": {"A": {"range": 0, "transition": 1, "rms": 1}}}]})");
  struct Case {
    int code;
    const char* type;
    int extra_lines;  // after VALUE
  };
  // Codes that involve a limit, and INITIAL_RMS, are followed by HI_LIMIT, LO_LIMIT and
  // RMS_SENSITIVITY; DEC and INC by RMS_SENSITIVITY alone; the two PSEUDO codes by none.
  const Case cases[] = {{1, "NORMAL_TO_HI", 3}, {2, "NORMAL_TO_LO", 3}, {3, "HI_TO_NORMAL", 3},
                        {4, "LO_TO_NORMAL", 3}, {5, "DEC", 1},          {6, "INC", 1},
                        {7, "PSEUDOPRIME", 0},  {8, "INITIAL_RMS", 3},  {9, "PSEUDO", 0},
                        {10, "HI_TO_LO", 3},    {11, "LO_TO_HI", 3}};
  for (const Case& c : cases) {
    auto record = record_bytes(image, 0);
    // Puts the code in the lowest four bits and clears the rest, so channel A alone has a
    // transition and the record gives one block.
    put_be16(record, 34, static_cast<std::uint16_t>(c.code));
    const std::string out = write_one(record);
    EXPECT_NE(out.find("\"TYPE\",\"" + std::string(c.type) + "\"\r\n\"UNITS\",\"ARMS\""),
              std::string::npos)
        << c.code;
    const std::size_t value = out.find("\"VALUE\"");
    const std::size_t site_at = out.find("\"SITE_ID\"");
    ASSERT_NE(value, std::string::npos);
    // Counts the breaks from VALUE up to SITE_ID: one ends the VALUE line itself, hence the + 1,
    // and one ends each extra line.
    EXPECT_EQ(std::count(out.begin() + static_cast<std::ptrdiff_t>(value),
                         out.begin() + static_cast<std::ptrdiff_t>(site_at), '\n'),
              c.extra_lines + 1)
        << c.code;
  }
}

// Waveform stream words: channel in bits 13-14, bit 15 impulse, 12-bit value.
std::string wave_event(const std::string& channels, const std::string& samples,
                       int firmware = 0xE3) {
  // The firmware number goes in as decimal, since JSON has no hexadecimal numbers; E3h becomes
  // 227. The sample words are hexadecimal too, and are therefore passed as quoted strings.
  return R"({"site": "", "firmware": )" + std::to_string(firmware) + R"(, "events": [
    {"number": 9, "date": "01/01/86", "time": "00:00:00", "kind": "waveform", "channels": {)" +
         channels + R"(}, "raw_samples": [)" + samples + "]}]}";
}

// The data lines of a block: everything between SITE_ID and END_OF_DATA.
std::vector<std::string> data_lines(const std::string& out, char channel) {
  std::vector<std::string> lines;
  // The channel must have a block in out. Each search starts where the one before it ended, so
  // SITE_ID and END_OF_DATA are those of this channel and not of an earlier block.
  std::size_t at = out.find("\"CHANNEL\",\"" + std::string(1, channel) + "\"");
  at = out.find("\"SITE_ID\"", at);
  at = out.find("\r\n", at) + 2;
  const std::size_t end = out.find("\"END_OF_DATA\",", at);
  // Each pass steps over the CR LF behind a line, so after the last data line at equals end. A
  // block without data lines gives an empty list.
  while (at < end) {
    std::size_t next = out.find("\r\n", at);
    lines.push_back(out.substr(at, next - at));
    at = next + 2;
  }
  return lines;
}

TEST(AsciiWaveform, WaveBlockWithPointTimesAndTheChannelSummary) {
  // Words of both channels are mixed in one stream, and the values are signed 12-bit: 0FFFh is
  // channel A with -1, and 2800h is channel B with -2048. At range 4 a unit is 0.5 and at range 5
  // it is 0.05, which gives -0.500 and -102.400.
  auto image = build_area(wave_event(
      R"("A": {"range": 4, "rms": 1, "summary": {"rms_max": 1.5, "rms_min": 1.0, "impulse_count": 0,
              "positive_peak": 12, "negative_peak": -3, "phase": 270}},
         "B": {"range": 5, "rms": 1, "summary": {"impulse_count": 2, "phase": 45}})",
      R"("0x000A", "0x2014", "0x0FFF", "0x2800", "0x0001")"));
  const std::string out = write_all(image);
  // The search finds the second header, because the first has no CR LF in front; what is cut out
  // is channel A's block without a trailing break. A's summary has phase 270 but an impulse count
  // of 0, so the phase is written as 0, with a blank before it. B, with two impulses, gets its own
  // 45.
  EXPECT_EQ(out.substr(0, out.find("\r\n\"EVENT#\"")),
            crlf({"\"EVENT#\",9", "\"DATE\",010186", "\"TIME\",00000000", "\"TYPE\",\"WAVE\"",
                  "\"UNITS\",\"VPK\"", "\"CHANNEL\",\"A\"", "\"SITE_ID\",\"NOSITE\"", "0.0,5.000",
                  "138.9,-0.500", "277.8,0.500", "\"END_OF_DATA\",", "\"RMS_MAX\",1.500",
                  "\"RMS_MIN\",1.000", "\"HF_MAX\",12.000", "\"HF_MIN\",-3.000", "\"HF_COUNT\",0",
                  "\"HF_PHASE\", 0", "\"END_OF_BLOCK\","}));
  // Channel B: a quarter tick per step late, and its own (second) summary.
  EXPECT_EQ(data_lines(out, 'B'), (std::vector<std::string>{"-104.2,1.000", "34.7,-102.400"}));
  EXPECT_NE(out.find("\"HF_COUNT\",2\r\n\"HF_PHASE\",45\r\n\"END_OF_BLOCK\","), std::string::npos);
}

TEST(AsciiWaveform, ImpulseRunTimes) {
  struct Case {
    const char* name;
    const char* channels;
    const char* samples;
    std::vector<std::string> lines;
    char channel = 'A';
  };
  // Points of a channel are 138.9 apart, and that step has 256 ticks of about 0.54. A run of n
  // impulses before a point normally takes the last n ticks, so two of them fall on 254 and 255,
  // at 137.8 and 138.3. In the second case a single point stands between two runs: its own value,
  // 10.000, is not written, and the next run starts on its tick, at 138.9 and 139.4, instead of
  // lying at the end of the step.
  const Case cases[] = {
      {"a run fills the ticks before the point that ends it",
       R"("A": {"range": 4})",
       R"("0x000A", "0x8001", "0x8002", "0x0014", "0x001E")",
       {"0.0,5.000", "137.8,12.000", "138.3,24.000", "138.9,10.000", "277.8,15.000"}},
      {"a run that goes on after one point continues in the next block",
       R"("A": {"range": 4})",
       R"("0x000A", "0x8001", "0x0014", "0x8003", "0x8004", "0x001E")",
       {"0.0,5.000", "138.3,12.000", "138.9,36.000", "139.4,48.000", "277.8,15.000"}},
      {"a run reaching the end marker ends the data",
       R"("A": {"range": 5})",
       R"("0x000A", "0x8001", "0x8002")",
       {"0.0,0.500", "137.8,1.200", "138.3,2.400"}},
      {"words of other channels are skipped inside a run",
       R"("A": {"range": 3}, "B": {"range": 4})",
       R"("0x0001", "0x8001", "0x2005", "0xA001", "0x8001", "0x0002")",
       {"0.0,5.000", "137.8,84.853", "138.3,84.853", "138.9,10.000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = write_all(build_area(wave_event(c.channels, c.samples)));
    // With impulses in the stream the type is IMPULSE, where the test above expects WAVE.
    EXPECT_NE(out.find("\"TYPE\",\"IMPULSE\""), std::string::npos);
    EXPECT_EQ(data_lines(out, c.channel), c.lines);
  }
}

TEST(AsciiWaveform, ChannelDRunsStartFourTicksEarlyAndSkipTheTickBeforeEvery64th) {
  std::string samples = R"("0x6000")";
  // With 62 impulses the run starts at tick 190, directly before the skipped tick 191, so the gap
  // shows between its first two lines. The times 68.2 and 69.3 are two ticks apart, not one.
  for (int i = 0; i < 62; ++i) samples += R"(, "0xE001")";
  const std::string out = write_all(build_area(wave_event(R"("D": {"range": 4})", samples)));
  auto lines = data_lines(out, 'D');
  ASSERT_EQ(lines.size(), 63u);
  EXPECT_EQ(lines[0], "-34.7,0.000");
  EXPECT_EQ(lines[1], "68.2,12.000");  // tick 190 = 256 - 62 - 4
  EXPECT_EQ(lines[2], "69.3,12.000");  // tick 191 skipped
}

TEST(AsciiWaveform, NotRecordedChannelsOldVersionsAndUnknownKinds) {
  // Range codes 6 and 7 are channels that were not recorded.
  auto image = build_area(wave_event(R"("C": {"range": 1})", R"("0x4001")"));
  auto record = record_bytes(image, 0);
  // Byte 36 is set to 7, after which no block may appear for channel A, while channel C's block is
  // still written.
  record[36] = 7;
  std::string out = write_one(record);
  EXPECT_EQ(out.find("\"CHANNEL\",\"A\""), std::string::npos);
  EXPECT_NE(out.find("\"UNITS\",\"APK\"\r\n\"CHANNEL\",\"C\""), std::string::npos);

  // E2h is one below the version that the other waveform tests use. The whole record then gives
  // one block, which has neither channel nor site line.
  auto old = build_area(wave_event(R"("A": {"range": 4})", R"("0x0001")", 0xE2));
  EXPECT_EQ(write_all(old), crlf({"\"EVENT#\",9", "\"DATE\",010186", "\"TIME\",00000000",
                                  "\"TYPE\",\"INCOMPATIBLE VERSION\"", "\"END_OF_BLOCK\","}));

  auto unknown = build_area(R"({"site": "", "events": [
    {"number": 4, "date": "01/01/86", "time": "00:00:00", "kind": "raw", "kind_code": 8}]})");
  // In this line the quotes enclose both TYPE and UNKNOWN, unlike in the other TYPE lines, and the
  // comparison is exact.
  EXPECT_EQ(write_all(unknown), crlf({"\"EVENT#\",4", "\"DATE\",010186", "\"TIME\",00000000",
                                      "\"TYPE,UNKNOWN\"", "\"END_OF_BLOCK\","}));
}

TEST(AsciiWaveform, DamagedRecordsStayInsideTheirBytes) {
  auto image =
      build_area(wave_event(R"("A": {"range": 4}, "B": {"range": 4})", R"("0x0001", "0x8001")"));
  auto record = record_bytes(image, 0);
  // No end marker and no summaries: the stream ends with the bytes.
  for (std::size_t cut : {91u, 92u, 95u, 96u, 100u}) {
    // The bytes are copied into a vector of just that length, so a read past the cut would leave
    // the vector instead of finding the rest of the full record.
    std::vector<std::uint8_t> part(record.begin(),
                                   record.begin() + static_cast<std::ptrdiff_t>(cut));
    const std::string out = write_one(part);
    // However the data ends, the block must still be closed, since a reader of the file relies on
    // END_OF_BLOCK to find its end.
    EXPECT_NE(out.find("\"END_OF_BLOCK\","), std::string::npos) << cut;
  }
  // The flags byte is record byte 2, so lengths 0 to 2 do not contain it and it reads as zero; 3
  // is the first length that does. Even an empty record must give some text.
  for (std::size_t cut : {0u, 1u, 2u, 3u, 40u}) {
    std::vector<std::uint8_t> part(record.begin(),
                                   record.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(write_one(part).empty());
  }
}

}  // namespace
}  // namespace qvr::ascii
