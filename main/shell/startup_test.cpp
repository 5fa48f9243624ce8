/*
 * Runs the whole program through ProgramRun and checks what it leaves behind: files, screen rows,
 * outside commands and the exit status. Checks queued with script.then() run while the program
 * waits for input, so they can see the live screen; the wire_state hook reads the shell state once
 * start-up has built it. What they capture goes into locals declared before run() and is compared
 * after it returns. The last test calls drive_map_from directly, without a program run.
 */
#include "main/shell/startup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "main/shell/shell_test_support.h"
#include "main/ui/colours.h"
#include "testkit/temp_directory.h"

namespace qvr::shell {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using testing::ProgramRun;
namespace keys = platform::keys;

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Gives the raw characters of the field, leading blank included, so 50 Hz reads as " 500" in
// tenths. The file must be long enough to hold the whole field.
std::string frequency_field_of(const fs::path& help_file) {
  const std::vector<std::uint8_t> bytes = file_bytes(help_file);
  return std::string(bytes.begin() + kFrequencyFieldOffset,
                     bytes.begin() + kFrequencyFieldOffset + kFrequencyFieldWidth);
}

TEST(StartUp, WithoutPdloadOnlyTheMessageAndThePlotCacheRemoved) {
  ProgramRun run("no_pdload");
  write_bytes(run.directory / "CACHE.DAT", "old");
  write_bytes(run.directory / "CACHE.ID", "old");
  int drivers_installed = 0;
  run.environment.install_driver = [&] { ++drivers_installed; };

  // Both switches are valid by themselves, so an unchanged help file shows that the missing
  // /PDLOAD stopped the start before they were applied.
  EXPECT_EQ(run.run("/B /F:50"), 0);

  EXPECT_EQ(run.text_screen.str(), "Please run 433QVR.EXE instead !\n");
  EXPECT_EQ(run.console, nullptr) << "no window opens";
  EXPECT_EQ(drivers_installed, 0);
  EXPECT_TRUE(run.commands.empty());
  EXPECT_FALSE(fs::exists(run.directory / "433QVR.CNF"));
  EXPECT_FALSE(fs::exists(run.directory / "CACHE.DAT"));
  EXPECT_FALSE(fs::exists(run.directory / "CACHE.ID"));
  EXPECT_EQ(frequency_field_of(run.directory / "433QVR.HLP"), " 600") << "/F: is not applied";
}

TEST(StartUp, FirstStartCreatesTheConfigFileRunsPxAndExitRemovesThePlotCache) {
  ProgramRun run("first_start");
  // Left by a run that was killed: never trusted, gone before the menu shows.
  write_bytes(run.directory / "CACHE.DAT", "killed run");
  write_bytes(run.directory / "CACHE.ID", "killed run");
  bool menu_shown = false;
  bool cache_left_at_start = true;
  run.script.then([&] {
    menu_shown = contains(run.row(1), "Locations") && contains(run.row(1), "Help = F1");
    // Read inside the script, when start-up is over but the program has not yet shut down; after
    // run() the files are gone either way.
    cache_left_at_start =
        fs::exists(run.directory / "CACHE.DAT") || fs::exists(run.directory / "CACHE.ID");
    // Written afresh in mid-run, so that their absence after run() proves the removal at exit and
    // not just the one at the start.
    write_bytes(run.directory / "CACHE.DAT", "plot data");
    write_bytes(run.directory / "CACHE.ID", "id");
  });
  std::vector<std::string> driver_events;
  run.environment.install_driver = [&] {
    // run.console is set by make_console, so a null pointer here means the driver was installed
    // before the console was opened.
    driver_events.push_back(run.console == nullptr ? "installed" : "late");
  };
  run.environment.remove_driver = [&] { driver_events.push_back("removed"); };

  EXPECT_EQ(run.run("/PDLOAD"), 0);

  EXPECT_TRUE(menu_shown);
  EXPECT_FALSE(cache_left_at_start);
  EXPECT_EQ(run.commands, std::vector<std::string>{"PX"});
  EXPECT_EQ(driver_events, (std::vector<std::string>{"installed", "removed"}));
  const std::vector<std::uint8_t> config = file_bytes(run.directory / "433QVR.CNF");
  // An assertion, not an expectation: the lines below index as far as byte 275 and must not run on
  // a shorter file.
  ASSERT_EQ(config.size(), 422u);
  EXPECT_EQ(config[0], 1);    // direct link: no initialization
  EXPECT_EQ(config[142], 4);  // 9600 baud
  EXPECT_EQ(config[146], 2);  // modem: initialization string
  // Bytes 148 to 275 are a 128-character field: the 3 characters of ATZ and 125 blanks of padding.
  EXPECT_EQ(std::string(config.begin() + 148, config.begin() + 276), "ATZ" + std::string(125, ' '));
  EXPECT_FALSE(fs::exists(run.directory / "CACHE.DAT"));
  EXPECT_FALSE(fs::exists(run.directory / "CACHE.ID"));
}

TEST(StartUp, FrequencySwitchWritesTheHelpFileOnlyInsideItsRange) {
  struct Case {
    const char* line;
    const char* stored;
  };
  // The field is seeded with 550, which none of the accepted values produces, so a refused switch
  // shows as 550 left in place. 59.95 gives 599 and not 600: the tenths are cut off, not rounded.
  const Case cases[] = {
      {"/PDLOAD /F:50", " 500"},   {"/PDLOAD /F:60", " 600"},   {"/PDLOAD /F:59.95", " 599"},
      {"/PDLOAD /F:44.9", " 550"}, {"/PDLOAD /F:65.1", " 550"}, {"/PDLOAD /F:abc", " 550"},
  };
  for (const Case& c : cases) {
    ProgramRun run("frequency");
    std::fstream help(run.directory / "433QVR.HLP",
                      std::ios::binary | std::ios::in | std::ios::out);
    help.seekp(kFrequencyFieldOffset);
    help.write(" 550", 4);
    // Closing flushes the seed to disk before the program opens the same file.
    help.close();
    std::optional<int> in_memory;
    run.environment.wire_state = [&](ShellState& state) {
      in_memory = state.help.default_frequency_tenths();
    };

    run.run(c.line);

    EXPECT_EQ(frequency_field_of(run.directory / "433QVR.HLP"), c.stored) << c.line;
    // std::stoi skips the leading blank, so " 599" compares as 599. A match shows that the switch
    // was stored before HelpFile::load read the file.
    EXPECT_EQ(in_memory, std::stoi(c.stored))
        << c.line << ": the help text is loaded after the switch";
  }
}

TEST(StartUp, LowerCaseSwitchesAreFoundAndGiveTheMonochromeSet) {
  for (const auto& [line, set] : {std::pair{"/pdload /b", ui::ColourSet::Monochrome},
                                  std::pair{"/PDLOAD", ui::ColourSet::Colour}}) {
    ProgramRun run("colours");
    std::optional<std::uint8_t> bar;
    std::optional<ui::ColourSet> table;
    run.environment.wire_state = [&](ShellState& state) { table = state.colours.set(); };
    // Row 1 belongs to the menu bar, so the attribute of its first cell tells which theme was
    // drawn.
    run.script.then([&] { bar = run.cell(1, 1).attribute; });

    run.run(line);

    EXPECT_EQ(bar, ui::theme_for(set).menu_bar) << line;
    EXPECT_EQ(table, set) << line;
  }
  // Guards the loop above: if both sets had the same bar attribute, its check on the bar could not
  // tell them apart.
  EXPECT_NE(ui::theme_for(ui::ColourSet::Monochrome).menu_bar,
            ui::theme_for(ui::ColourSet::Colour).menu_bar);
}

TEST(StartUp, MissingOrDamagedHelpFileShowsItsAlertAndEndsTheProgram) {
  // Three cases: a null pointer means no file at all, then a file with the wrong content, then an
  // empty one.
  for (const char* content : {static_cast<const char*>(nullptr), "XYZ this is no help file", ""}) {
    ProgramRun run("bad_help", false);
    // The second check is meant to stay unrun, which the destructor of ProgramRun would otherwise
    // report as a failure.
    run.script_must_finish = false;
    if (content != nullptr) write_bytes(run.directory / "433QVR.HLP", content);
    std::string alert_row;
    bool waited_after_alert = false;
    // The first check reads the alert while it waits for a key, and the space closes it. The
    // second check would run only if the program asked for input again.
    run.script.then([&] { alert_row = run.row(12); }).key(keys::kSpace).then([&] {
      waited_after_alert = true;
    });

    EXPECT_EQ(run.run("/PDLOAD"), 0);

    EXPECT_TRUE(contains(alert_row, "File 433QVR.HLP damaged/missing.")) << alert_row;
    EXPECT_FALSE(waited_after_alert) << "the program ends after the alert";
    // A missing file must stay missing and a damaged one must stay in place.
    EXPECT_EQ(fs::exists(run.directory / "433QVR.HLP"), content != nullptr)
        << "no empty file left behind";
  }
}

TEST(StartUp, LowMemoryWarnsAndGoesOn) {
  ProgramRun run("low_memory");
  // One unit below the limit: 119 * 1024 / 1024 = 119, which is less than kLowMemoryKilobytes
  // (120).
  run.free_memory_bytes = 119u * 1024u;
  std::string warning;
  bool menu_after = false;
  run.script.then([&] { warning = run.screen(); }).key(keys::kSpace).then([&] {
    menu_after = contains(run.row(1), "Locations");
  });

  run.run("/PDLOAD");

  EXPECT_TRUE(contains(warning, "W A R N I N G  !"));
  // The parts between the bars of kLowMemoryText are looked for one by one, so the check does not
  // depend on the rows and columns the alert uses.
  EXPECT_TRUE(contains(warning, "To less free DOS-memory, some parts of"));
  EXPECT_TRUE(contains(warning, "program may fail to allocate memory !"));
  EXPECT_TRUE(contains(warning, "Press space bar"));
  EXPECT_TRUE(menu_after);
}

TEST(StartUp, ConfigFileOfTheWrongLengthIsReadAndLeftAsItIs) {
  // One length on either side of the 422 bytes of a newly created file.
  for (std::size_t length : {std::size_t{10}, std::size_t{600}}) {
    ProgramRun run("short_config");
    std::string bytes(length, '\0');
    bytes[0] = 3;  // direct link: initialization file
    write_bytes(run.directory / "433QVR.CNF", bytes);
    std::optional<ConfigRecord> live;
    // Copies the record, because the shell state is local to run_main_program and gone when it
    // returns.
    run.environment.wire_state = [&](ShellState& state) { live = state.config; };

    run.run("/PDLOAD");

    ASSERT_TRUE(live);
    EXPECT_EQ(live->direct.init_choice, 3);
    // The 10-byte file ends long before the modem string, yet the record must still hold it at
    // full width.
    EXPECT_EQ(live->modem.init_string.size(), kInitStringWidth);
    EXPECT_EQ(file_bytes(run.directory / "433QVR.CNF").size(), length);
  }
}

TEST(DriveMap, DirectoriesAndMissingPathsAreDrivesImageFilesAreNot) {
  const testkit::TempDirectory temp("drives");
  const fs::path directory = temp.path();
  fs::create_directories(directory / "backup");
  write_bytes(directory / "disk.img", "image");
  // A: names a regular file, B: an existing directory and D: a path that does not exist; C: is not
  // set. The lower-case b is expected back as drive B.
  platform::Settings settings =
      platform::Settings::parse("A:=disk.img\nB:=backup\nD:=not_there\nCURRENT=b");
  // Turns the relative paths into paths below the temporary directory; drive_map_from then tests
  // those on disk.
  settings.resolve_drive_paths(directory);

  const database::DriveMap drives = drive_map_from(settings);

  EXPECT_EQ(drives.current_drive, 'B');
  EXPECT_EQ(drives.directory_of('A'), std::nullopt);
  EXPECT_EQ(drives.directory_of('B'), directory / "backup");
  // Only a regular file rules a drive out, so a path that does not exist stays in the map.
  EXPECT_EQ(drives.directory_of('D'), directory / "not_there");
}

}  // namespace
}  // namespace qvr::shell
