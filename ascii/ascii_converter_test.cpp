/*
 * These tests drive the whole converter from scripted keys to the finished file. Each fixture test
 * puts a transfer file or an in-memory diskette in place, types all keys ahead, calls run, and
 * then looks at the exit code, the files written and the screens recorded. The keys must match the
 * prompts one for one, since run reports keys left over. Tests that loop over cases share one
 * temporary directory, so they replace the console and clear or rewrite the output files before
 * each pass. Two tests need no fixture and check the destination path and the source mode
 * directly.
 */
#include "ascii/ascii_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "ascii/destination.h"
#include "ascii/test_console.h"
#include "ascii/test_scenarios.h"
#include "platform/disk_image.h"
#include "testkit/temp_directory.h"

namespace qvr::ascii {
namespace {

namespace fs = std::filesystem;
using test::build_area;
using test::expected_ascii;
using test::read_file;
using test::ScriptedConsole;
using test::write_file;

// Drives A to D over images in memory; a read of one cylinder and head can be made to fail.
class MemoryDiskette final : public platform::Diskette {
 public:
  // ASSERT_TRUE returns from this function only, so after a bad image the test goes on with the
  // drive's slot as it was before. The drive counts from 0, which is A.
  void insert(int drive, std::vector<std::uint8_t> bytes) {
    auto image = platform::disk_image_from_bytes(std::move(bytes));
    ASSERT_TRUE(image.ok()) << image.error();
    images_[static_cast<std::size_t>(drive)] = std::move(*image);
  }
  // The order matters: the call is counted first, so failed attempts show up in reads, and the set
  // failure comes before the image lookup.
  int read_sectors(int drive, const platform::SectorRequest& request,
                   std::span<std::uint8_t> out) override {
    ++reads;
    // Drive and sector are not compared, so retries of the same cylinder and head fail too for as
    // long as the failure is set.
    if (failing && failing->cylinder == request.cylinder && failing->head == request.head)
      return failing->status;
    const auto& image = images_[static_cast<std::size_t>(drive)];
    // An empty drive answers with the seek error, the status behind the message expected in the
    // case without a disk.
    if (!image) return platform::drive_status::kSeekFailed;
    return image->read(request, out);
  }
  struct Failure {
    int cylinder, head, status;
  };
  std::optional<Failure> failing;
  // Counts calls, not sectors, and starts again at 0 only when the whole object is replaced.
  int reads = 0;

 private:
  // A null slot means that no disk is in that drive.
  std::array<std::unique_ptr<platform::DiskImage>, platform::kDisketteDrives> images_;
};

class ConverterTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a test may change the diskette, the console
  // or the directory without touching the next one.
  ConverterTest() : image_(build_area(test::kTenEvents)) {}

  fs::path dir() const { return temp_.path(); }
  // The default name is the one most scripts type at the filename prompt; the two have to agree.
  void put_transfer_file(const std::vector<std::uint8_t>& area,
                         const std::string& name = "TEMP.$$$") {
    write_file(dir() / name, test::transfer_file(area));
  }
  int run(SourceMode mode) {
    // Each run gets a new converter, so only the console, the diskette and the directory carry
    // anything from one run to the next.
    AsciiConverter converter(console_, diskette_, mode, dir());
    const int code = converter.run();
    // Without this check a prompt that was skipped could go unnoticed, because its key would
    // simply stay in the queue. It does not stop the test, so the exit code is still returned and
    // compared.
    EXPECT_FALSE(console_.keys_left()) << "the program ended before all keys were read";
    return code;
  }
  // The screen at the last key read that showed text, or a failure naming the text.
  std::string screen_with(std::string_view text) const {
    const std::string* s = console_.screen_with(text);
    if (s == nullptr) {
      // The failure is recorded here and an empty string goes back, so callers can take rows from
      // the result without testing for null.
      ADD_FAILURE() << "no screen showed \"" << text << "\"";
      return {};
    }
    return *s;
  }
  // Rows count from 1. In "a\nb\nc", row 2 starts at index 2 and ends before index 3, giving "b".
  // A last row without a line break runs to the end of the string, because substr clips the
  // length.
  static std::string row(const std::string& screen, int r) {
    std::size_t at = 0;
    for (int i = 1; i < r && at != std::string::npos; ++i) at = screen.find('\n', at) + 1;
    return screen.substr(at, screen.find('\n', at) - at);
  }

  testkit::TempDirectory temp_{"a"};
  qvrsim::DataAreaImage image_;
  ScriptedConsole console_;
  MemoryDiskette diskette_;
};

// An empty path falls back to the current directory and an empty name to out.asc. A trailing slash
// is not doubled, and a relative path such as "sub" stays relative instead of being joined to the
// current directory.
TEST(AsciiDestination, PathAndNameRules) {
  struct Case {
    const char *path, *name, *current, *destination;
  };
  const Case cases[] = {
      {"", "", "/", "/out.asc"},
      {"", "", "/data", "/data/out.asc"},
      {"/data", "x.asc", "/home", "/data/x.asc"},
      {"/data/", "x.asc", "/home", "/data/x.asc"},
      {"sub", "", "/home", "sub/out.asc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(destination_path(c.path, c.name, c.current), c.destination) << c.path;
}

// Only the first argument counts, and it has to match as a whole: "/qvr" in second place or
// "/qvrx" still means diskette mode.
TEST(AsciiSourceMode, SlashQvrInAnyCaseSelectsTheTransferFile) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(source_mode_of(Args{"/qvr"}), SourceMode::transfer_file);
  EXPECT_EQ(source_mode_of(Args{"/QvR", "more"}), SourceMode::transfer_file);
  for (const Args& args : {Args{}, Args{"qvr"}, Args{"/qvrx"}, Args{"-qvr"}, Args{"x", "/qvr"}}) {
    // The message may not touch args[0] for the empty list, where there is no such element.
    EXPECT_EQ(source_mode_of(args), SourceMode::diskette) << (args.empty() ? "" : args[0]);
  }
}

// The first pass takes the default output name and the second types its own. Both files are held
// against the same text, so nothing from the first conversion may leak into the second.
TEST_F(ConverterTest, TransferFileAllEventsTwoPasses) {
  put_transfer_file(image_.bytes);
  // This key leaves the title screen, which waits for any key.
  console_.type("x");
  // The backspace removes the X and the $ completes TEMP.$$$. The five Enters then confirm the
  // filename, the default path, the default name, the destination and the choice of all events.
  console_.type("TEMP.$$X\b$\r\r\r\r\r");  // the name with a typing error mended
  console_.type("y");
  console_.type("TEMP.$$$\r\rsecond.asc\r\r\rn");
  EXPECT_EQ(run(SourceMode::transfer_file), exit_code::kNormal);

  const std::string expected = expected_ascii(image_);
  EXPECT_EQ(read_file(dir() / "out.asc"), expected);
  EXPECT_EQ(read_file(dir() / "second.asc"), expected);

  const std::string title = screen_with("PRESS ANY KEY TO CONTINUE  >");
  EXPECT_NE(title.find("ASCII43X Release V4.0, Mar. 1994"), std::string::npos);
  EXPECT_EQ(row(title, 1), std::string(75, '*'));
  const std::string file = screen_with(" Enter filename:");
  EXPECT_EQ(row(file, 2), " This option converts 433QVR intermediate TEMP.$$$ files.");
  EXPECT_EQ(row(file, 4), " Enter filename:");
  // The lookup returns the last matching screen, which belongs to the second pass; that is why
  // second.asc is expected here and not out.asc.
  const std::string output = screen_with("ASCII output destination:");
  EXPECT_NE(output.find("     Default Path:  " + dir().string() + "\n"), std::string::npos);
  EXPECT_NE(output.find("Source File: TEMP.$$$\nASCII output destination: " +
                        (dir() / "second.asc").string() +
                        "\nPress <ENTER> to Continue, <ESC> to Cancel.\n>"),
            std::string::npos);
  const std::string converting = screen_with("Enter event # to convert");
  EXPECT_EQ(row(converting, 7), "                                10 EVENTS ON DISK");
  EXPECT_EQ(row(converting, 10), "Enter event # to convert, <CR> for all :");
  EXPECT_EQ(row(converting, 15), "Press <ESC> To Abort...");
  const std::string end = screen_with("<Y>es, <N>o to quit:");
  EXPECT_NE(end.find("          END OF JOB:FILE " + (dir() / "second.asc").string() +
                     " CREATED\n"
                     "          Would you like to convert another Event diskette?\n"),
            std::string::npos);
}

TEST_F(ConverterTest, RecordsLongerThan64KAreReadWhole) {
  auto image = build_area(R"({"site": "LONG", "events": [
    {"number": 1, "date": "01/01/95", "time": "00:00:00", "kind": "waveform", "cycles": 220,
     "channels": {"A": {"amplitude": 160}, "B": {"amplitude": 160}}},
    {"number": 2, "time": "00:00:10", "kind": "power", "state": "on"}]})");
  // The distance between the first two records is the length of the first. Without this guard a
  // smaller scenario would let the test pass without ever crossing 64K.
  ASSERT_GT(image.record_addresses[1] - image.record_addresses[0], 0x10000u);
  put_transfer_file(image.bytes);
  console_.type("xTEMP.$$$\r\r\r\r\rn");
  EXPECT_EQ(run(SourceMode::transfer_file), exit_code::kNormal);
  EXPECT_EQ(read_file(dir() / "out.asc"), expected_ascii(image));
}

// The keys start at the event prompt. In the second case 11 is above the ten events and refused, 5
// is taken, 3 is then refused because the range has moved up to 6 to 10, 7 is taken, and an empty
// Enter quits. After event 10 no further prompt comes, so the third case has no closing Enter.
// Both 0 and text that is no number select all events.
TEST_F(ConverterTest, SelectedEventsAndTheirPrompts) {
  struct Case {
    const char* keys;
    std::vector<unsigned> written;  // empty: all
    std::vector<const char*> shown;
  };
  const Case cases[] = {
      {"5\r\r", {5}, {}},
      {"11\r5\r3\r7\r\r", {5, 7}, {"Invalid Entry, Use 1 to 10", "Invalid Entry, Use 6 to 10"}},
      {"9\r10\r", {9, 10}, {"Enter next event # to convert, <CR> to quit :"}},
      {"-1\r0\r", {}, {"Invalid Entry, Use 1 to 10"}},
      {"all\r", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    // A new console drops the screens of the case before, which could otherwise satisfy the search
    // for a message.
    console_ = ScriptedConsole();
    // A file left behind would bring up the overwrite question, and that would swallow a key meant
    // for the event prompt.
    fs::remove(dir() / "out.asc");
    put_transfer_file(image_.bytes);
    console_.type("xTEMP.$$$\r\r\r\r");
    console_.type(c.keys);
    console_.type("n");
    EXPECT_EQ(run(SourceMode::transfer_file), exit_code::kNormal);
    EXPECT_EQ(read_file(dir() / "out.asc"), expected_ascii(image_, c.written));
    for (const char* text : c.shown) EXPECT_NE(console_.screen_with(text), nullptr) << text;
  }
}

// No file is put in the directory. The three tries are TEMP.$$$, "none" and an empty name, and the
// third failure ends the program after one more key.
TEST_F(ConverterTest, TransferFileNotFoundThreeTimes) {
  console_.type("xTEMP.$$$\rnone\r\r");
  console_.type("k");  // Press any key
  EXPECT_EQ(run(SourceMode::transfer_file), exit_code::kFileNotFound);
  const std::string second = row(screen_with("Can't find file TEMP.$$$"), 6);
  EXPECT_EQ(second, " Can't find file TEMP.$$$");
  const std::string message = screen_with("Error: SELECTED FILE NOT FOUND");
  EXPECT_EQ(row(message, 15), "Error: SELECTED FILE NOT FOUND");
  EXPECT_EQ(row(message, 16), "Press any key to Continue...");
  // No key is read on this last screen, so it is not among the recorded screens and has to be
  // taken from the console's current content.
  EXPECT_NE(console_.screen.dump().find("END OF JOB:FILE WAS NOT CREATED"), std::string::npos);
  EXPECT_EQ(console_.screen.dump().find("Would you like"), std::string::npos);
}

// The file is refused only after the destination has been confirmed, yet before any event prompt:
// the key after the fourth Enter already answers the error message. No output file may be left.
TEST_F(ConverterTest, AFileWithoutTheWarningIsNoTransferFile) {
  write_file(dir() / "OTHER.DAT", std::vector<std::uint8_t>(2000, 'W'));
  console_.type("xOTHER.DAT\r\r\r\rk");
  EXPECT_EQ(run(SourceMode::transfer_file), exit_code::kDriveError);
  EXPECT_NE(console_.transcript.find("\n NOT A VALID QVR $$$ FILE \n"), std::string::npos);
  EXPECT_EQ(row(screen_with("Press any key to Continue"), 15), "*** Error: DRIVE ERROR");
  EXPECT_FALSE(fs::exists(dir() / "out.asc"));
  EXPECT_NE(console_.screen.dump().find("END OF JOB:FILE WAS NOT CREATED"), std::string::npos);
}

// Each case damages one place in a copy of the ten events and gives the number of events that must
// still reach the file. A bad link in record 4 leaves three, because the record that holds the
// link is not written either. A bad event number in record 6 leaves five.
TEST_F(ConverterTest, DamagedChainsStopWithExitEight) {
  const std::uint32_t base = analyzer::kDataAreaBaseAddress;
  // Records count from 1 here. The addresses are those in the analyzer's memory, so the base is
  // taken off to get an index into the bytes; the link is the 32-bit word 4 bytes into the record.
  auto link_of = [&](std::vector<std::uint8_t>& area, int record, std::uint32_t link) {
    put_be32(area, image_.record_addresses[static_cast<std::size_t>(record - 1)] - base + 4, link);
  };
  // The event number is the first 16-bit word of the record.
  auto number_of = [&](std::vector<std::uint8_t>& area, int record, std::uint16_t number) {
    put_be16(area, image_.record_addresses[static_cast<std::size_t>(record - 1)] - base, number);
  };
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    int code;
    std::size_t records_written;
  };
  // The cut case keeps 20 bytes of the seventh record, so six events remain. Number 11 fails
  // against a count of ten, and number 4 fails because five events were already processed, while
  // 10001 is accepted and all ten are written.
  const Case cases[] = {
      {"link outside the analyzer's memory", [&](auto& a) { link_of(a, 4, 0xFFFFFFF0); }, 8, 3},
      {"first link outside the analyzer's memory", [&](auto& a) { link_of(a, 1, 0xFFFFFFF0); }, 8,
       0},
      {"link below the data area", [&](auto& a) { link_of(a, 4, 0x004FFFFF); }, 8, 3},
      {"link back to an earlier record",
       [&](auto& a) { link_of(a, 4, image_.record_addresses[1]); }, 8, 3},
      {"link to the record itself", [&](auto& a) { link_of(a, 4, image_.record_addresses[3]); }, 8,
       3},
      {"link past the end of the file", [&](auto& a) { link_of(a, 4, 0x00570000); }, 8, 3},
      {"event number above the count", [&](auto& a) { number_of(a, 6, 11); }, 8, 5},
      {"event number below the events processed", [&](auto& a) { number_of(a, 6, 4); }, 8, 5},
      {"area cut inside a record",
       [&](auto& a) { a.resize(image_.record_addresses[6] - base + 20); }, 8, 6},
      {"event numbers from 10000 on are the analyzer's own",
       [&](auto& a) { number_of(a, 6, 10001); }, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console_ = ScriptedConsole();
    fs::remove(dir() / "out.asc");
    // The damage goes into a copy, so the cases do not add up.
    qvrsim::DataAreaImage damaged = image_;
    c.damage(damaged.bytes);
    put_transfer_file(damaged.bytes);
    console_.type("xTEMP.$$$\r\r\r\r\r");
    // A good run ends with the question about another diskette; a failed one waits for any key.
    console_.type(c.code == 0 ? "n" : "k");
    EXPECT_EQ(run(SourceMode::transfer_file), c.code);
    // The events before the damage are kept in the file.
    AsciiWriter writer(SensorTable::from_data_area(damaged.bytes));
    std::string expected;
    for (std::size_t i = 0; i < c.records_written; ++i)
      writer.write_event(test::record_bytes(damaged, i), expected);
    EXPECT_EQ(read_file(dir() / "out.asc"), expected);
    if (c.code == 8) {
      const std::string message = screen_with("Press any key to Continue");
      EXPECT_EQ(row(message, 15),
                "*** Error: TRANSFERRED DATA CORRUPTED, UNABLE TO COMPLETE CONVERSION");
      // The end screen says what was written: the events before the damage, or no file.
      const std::string end = c.records_written == 0
                                  ? std::string("END OF JOB:FILE WAS NOT CREATED")
                                  : "END OF JOB:FILE " + (dir() / "out.asc").string() +
                                        " INCOMPLETE: " + std::to_string(c.records_written) +
                                        " events written";
      EXPECT_NE(console_.screen.dump().find(end), std::string::npos) << console_.screen.dump();
      // If the very first record fails, no output file may exist at all, not even an empty one.
      EXPECT_EQ(fs::exists(dir() / "out.asc"), c.records_written > 0);
    }
  }
}

// Every case starts with an out.asc that already exists. Answering no leads back to the filename
// prompt in transfer mode, but only to the output screen in diskette mode, so the two scripts
// differ in whether TEMP.$$$ is typed again.
TEST_F(ConverterTest, OverwriteQuestion) {
  struct Case {
    const char* name;
    SourceMode mode;
    const char* keys;  // from the overwrite question on
    int code;
    bool overwritten;
    // Null where the run ends without a second destination; the other cases go on to write
    // new.asc.
    const char* shown_after_no;
  };
  const Case cases[] = {
      {"yes after ignored keys", SourceMode::transfer_file, "qy\rn", 0, true, nullptr},
      {"Esc quits quietly", SourceMode::transfer_file, "\x1b", 9, false, nullptr},
      {"no asks for the transfer file again", SourceMode::transfer_file,
       "NTEMP.$$$\r\rnew.asc\r\r\rn", 0, false, " Enter filename:"},
      {"no in diskette mode goes back to the output screen", SourceMode::diskette,
       "n\rnew.asc\r\r\rn", 0, false, "Specify PATH for output file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console_ = ScriptedConsole();
    put_transfer_file(image_.bytes);
    diskette_.insert(0, test::flat_disk(image_.bytes));
    // Written anew each time, because the first case replaces its content.
    write_file(dir() / "out.asc", {'o', 'l', 'd'});
    fs::remove(dir() / "new.asc");
    // The transfer script names its file, while the diskette script accepts drive A with its first
    // Enter. The three Enters left confirm path, name and destination, after which the overwrite
    // question comes up.
    console_.type(c.mode == SourceMode::transfer_file ? "xTEMP.$$$\r\r\r\r" : "x\r\r\r\r");
    console_.type(c.keys);
    EXPECT_EQ(run(c.mode), c.code);
    // The lookup is itself a check, since screen_with records a failure if the question was never
    // shown.
    const std::string question =
        screen_with("Selected file exists, overwrite? <Y>es, <N>o, <ESC> to quit:");
    // The question sounds one beep; the ignored q in the first case adds none.
    EXPECT_EQ(console_.beeps, 1);
    // After no or Esc the old bytes must still be there, so the file may not be opened for writing
    // before the answer.
    EXPECT_EQ(read_file(dir() / "out.asc"), c.overwritten ? expected_ascii(image_) : "old");
    if (c.shown_after_no != nullptr) {
      EXPECT_EQ(read_file(dir() / "new.asc"), expected_ascii(image_));
      // The drive screen is not shown again.
      const auto drive_screens =
          std::count_if(console_.screens.begin(), console_.screens.end(), [](const std::string& s) {
            return s.find("INSERT 431A/432/433 EVENT DISKETTE") != std::string::npos;
          });
      EXPECT_EQ(drive_screens, c.mode == SourceMode::diskette ? 1 : 0);
    }
    if (c.code == 9) {
      // Esc is the user's own choice, so the run ends without an error message to confirm.
      EXPECT_EQ(console_.transcript.find("Press any key"), std::string::npos);
    }
  }
}

// Answering yes to the overwrite question does not help when the output is the file being read:
// the run ends with the open error.
TEST_F(ConverterTest, AnOutputOverItsOwnSourceIsRefused) {
  put_transfer_file(image_.bytes);
  const std::vector<std::uint8_t> transfer = test::transfer_file(image_.bytes);
  console_.type("xTEMP.$$$\r\rTEMP.$$$\r\ryk");
  EXPECT_EQ(run(SourceMode::transfer_file), exit_code::kCannotOpen);
  EXPECT_EQ(row(screen_with("Press any key"), 15),
            "Error: CANNOT OPEN FILE: " + (dir() / "TEMP.$$$").string() + ".");
  // The source has to survive byte for byte, which shows that it was not truncated before the
  // refusal.
  EXPECT_EQ(read_file(dir() / "TEMP.$$$"), std::string(transfer.begin(), transfer.end()));

  console_ = ScriptedConsole();
  diskette_.insert(0, test::flat_disk(image_.bytes));
  // In diskette mode the name ev__temp is refused without an overwrite question, so the key after
  // the confirming Enter already answers the error.
  console_.type("x\r\rev__temp\r\rk");
  EXPECT_EQ(run(SourceMode::diskette), exit_code::kCannotOpen);
  EXPECT_EQ(row(screen_with("Press any key"), 15),
            "Error: CANNOT OPEN FILE: " + (dir() / "ev__temp").string() + ".");
}

// The same flat content is offered directly, as dumps with 9 and 18 sectors, and in drive B; the
// converted text must be equal in all four cases.
TEST_F(ConverterTest, DiskettesInBothFormatsAndBothDrives) {
  const std::vector<std::uint8_t> flat = test::flat_disk(image_.bytes);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> disk;
    int drive;
    const char* format_line;
    bool resets_table;
  };
  const Case cases[] = {
      {"flat image", flat, 0, "                         DISK FORMAT IS:   9 SECTOR", false},
      {"9-sector dump", test::imd_disk(flat, 9), 0,
       "                         DISK FORMAT IS:   9 SECTOR", false},
      {"18-sector dump", test::imd_disk(flat, 18), 0,
       "                         DISK FORMAT IS:  18 SECTOR", true},
      {"drive B", flat, 1, "                         DISK FORMAT IS:   9 SECTOR", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console_ = ScriptedConsole();
    // A new object empties both drives, so the drive B case cannot be satisfied by a disk left in
    // A.
    diskette_ = MemoryDiskette();
    diskette_.insert(c.drive, c.disk);
    console_.type("x");
    // The space moves the marker from A to B and Enter accepts it.
    console_.type(c.drive == 1 ? " \r" : "\r");
    console_.type("\r\r\r\rn");
    fs::remove(dir() / "out.asc");
    EXPECT_EQ(run(SourceMode::diskette), exit_code::kNormal);
    EXPECT_EQ(read_file(dir() / "out.asc"), expected_ascii(image_));
    // The image file made during the copy has to be gone once the run is over.
    EXPECT_FALSE(fs::exists(dir() / kImageFileName));
    const std::string converting = screen_with("Enter event # to convert");
    EXPECT_EQ(row(converting, 6), c.format_line);
    EXPECT_EQ(row(converting, 7), "                                10 EVENTS ON DISK");
    EXPECT_NE(console_.transcript.find("                         READING TRACK:   1 OF 1\n"),
              std::string::npos);
    EXPECT_EQ(console_.transcript.find("Resetting DBT.") != std::string::npos, c.resets_table);
    EXPECT_NE(screen_with("ASCII output destination")
                  .find(c.drive == 1 ? "Source Drive: B:" : "Source Drive: A:"),
              std::string::npos);
  }
  // The console still holds the screens of the last case, drive B. Screen 0 is the title, screen 1
  // is the drive choice before the space key, and screen 2 the same choice after it, with the star
  // moved down.
  EXPECT_EQ(row(console_.screens[1], 3), "                     CHOOSE SOURCE DRIVE:   *DRIVE A");
  EXPECT_EQ(row(console_.screens[2], 3), "                     CHOOSE SOURCE DRIVE:    DRIVE A");
  EXPECT_EQ(row(console_.screens[2], 4), "                                            *DRIVE B");
}

// Byte 170 of the disk gives the number of cylinders, here 3, but it is used only while the header
// text is intact. Changing byte 150 spoils that text, and 58 is used instead. The events must come
// out the same both ways.
TEST_F(ConverterTest, CylinderCountFromTheHeaderTextOrFiftyEight) {
  for (bool with_text : {true, false}) {
    SCOPED_TRACE(with_text);
    console_ = ScriptedConsole();
    fs::remove(dir() / "out.asc");
    std::vector<std::uint8_t> disk = test::flat_disk(image_.bytes);
    disk[170] = 3;
    if (!with_text) disk[150] = 'X';
    diskette_.insert(0, disk);
    console_.type("x\r\r\r\r\rn");
    EXPECT_EQ(run(SourceMode::diskette), exit_code::kNormal);
    const char* last = with_text ? "READING TRACK:   3 OF 3\n" : "READING TRACK:  58 OF 58\n";
    EXPECT_NE(console_.transcript.find(last), std::string::npos);
    EXPECT_EQ(read_file(dir() / "out.asc"), expected_ascii(image_));
  }
}

// All failures come before the event prompt: after the four Enters for drive, path, name and
// destination, the last key already answers the error message.
TEST_F(ConverterTest, DisketteFailures) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> change;  // on the flat image
    bool no_disk;
    std::optional<MemoryDiskette::Failure> failing;
    int code;
    std::vector<const char*> printed;
  };
  // The version cases change one header byte each and end with code 3. The missing disk fails on
  // track 0, while the last case fails on side 1 of cylinder 1, after the start of the disk has
  // been read.
  const Case cases[] = {
      {"other version family",
       [](auto& d) { d[64] = 0xE2; },
       false,
       {},
       3,
       {"\n\n                                     V2.0       \n",
        "*** Error: INCOMPATIBLE EVENT DISKETTE"}},
      {"third version byte not E3h",
       [](auto& d) { d[66] = 0xE1; },
       false,
       {},
       3,
       {"*** Error: INCOMPATIBLE EVENT DISKETTE"}},
      {"no disk image for the drive",
       [](auto&) {},
       true,
       {},
       5,
       {"\nread_track = 0, sector = 1, side = 0\n*** FLOPPY DRIVE ERROR: Seek failed or non-valid "
        "drive specified. ***\n",
        "Resetting DBT.\n*** Error: DRIVE ERROR"}},
      {"head 1 of a data cylinder",
       [](auto&) {},
       false,
       MemoryDiskette::Failure{1, 1, 0x10},
       5,
       {"\nread_track = 1, sector = 1, side = 1\n*** FLOPPY DRIVE ERROR: See Dos Error Table. "
        "***\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console_ = ScriptedConsole();
    // Replacing the diskette also sets its read counter back to 0, which the count at the end of
    // the loop needs.
    diskette_ = MemoryDiskette();
    std::vector<std::uint8_t> disk = test::flat_disk(image_.bytes);
    c.change(disk);
    if (!c.no_disk) diskette_.insert(0, disk);
    diskette_.failing = c.failing;
    console_.type("x\r\r\r\rk");
    EXPECT_EQ(run(SourceMode::diskette), c.code);
    for (const char* text : c.printed)
      EXPECT_NE(console_.transcript.find(text), std::string::npos) << text;
    // Neither an output file nor the working image may be left after a failure.
    EXPECT_FALSE(fs::exists(dir() / "out.asc"));
    EXPECT_FALSE(fs::exists(dir() / kImageFileName));
    if (c.no_disk) {
      EXPECT_EQ(diskette_.reads,
                2 * kReadTries);  // the probe, then once more with 256-byte sectors
    }
  }
}

// The count of 3 in byte 170 gives the copy further tracks to stop before. Keys typed ahead are
// met while the copy runs: the first is dropped, and Esc stops it after track 1 and before track
// 2.
TEST_F(ConverterTest, EscDuringTheCopyQuitsQuietly) {
  std::vector<std::uint8_t> disk = test::flat_disk(image_.bytes);
  disk[170] = 3;
  diskette_.insert(0, disk);
  console_.type("x\r\r\r\r");
  console_.type_ahead('a');  // other keys are passed over
  console_.type_ahead(27);
  EXPECT_EQ(run(SourceMode::diskette), exit_code::kUserQuit);
  EXPECT_NE(console_.transcript.find("READING TRACK:   1 OF 3"), std::string::npos);
  EXPECT_EQ(console_.transcript.find("READING TRACK:   2 OF 3"), std::string::npos);
  EXPECT_EQ(console_.transcript.find("Press any key"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir() / kImageFileName));
  EXPECT_FALSE(fs::exists(dir() / "out.asc"));
}

// Leaving the drive screen with Esc still leads to the end screen, and the next pass starts at the
// output screen with the drive chosen before.
TEST_F(ConverterTest, EscOnTheDriveScreenThenAnotherPassForTheSameDrive) {
  diskette_.insert(1, test::flat_disk(image_.bytes));
  console_.type("x \x1b");    // drive B, then Esc
  console_.type("y");         // another: the output screen for drive B
  console_.type("\r\r\x1b");  // Esc there goes back to the drive screen
  console_.type("\x1bn");
  EXPECT_EQ(run(SourceMode::diskette), exit_code::kNormal);
  const std::string end = screen_with("END OF JOB:FILE WAS NOT CREATED");
  EXPECT_EQ(row(end, 4), "          END OF JOB:FILE WAS NOT CREATED");
  EXPECT_EQ(row(end, 5), "          Would you like to convert another Event diskette?");
  EXPECT_NE(screen_with("ASCII output destination").find("Source Drive: B:"), std::string::npos);
  // Index 7 is the eighth key read, the second Esc of the other pass. The drive screen it answers
  // must still mark drive B.
  EXPECT_EQ(row(console_.screens.at(7), 4), "                                            *DRIVE B");
}

// With no keys left at the drive screen the program has to stop as if the user had quit, rather
// than wait or loop.
TEST_F(ConverterTest, TheEndOfInputEndsQuietly) {
  console_.type("x");
  EXPECT_EQ(run(SourceMode::diskette), exit_code::kUserQuit);
}

}  // namespace
}  // namespace qvr::ascii
