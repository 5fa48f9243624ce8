/*
 * Checks the settings layer by layer: the defaults alone, then a text parsed over them, then a
 * file and a made-up environment together through load(). The last test also hands the lookup
 * function to the diskette drives, to show that they see the same resolved paths.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/diskette.h"
#include "testkit/temp_directory.h"

namespace qvr::platform {
namespace {

namespace fs = std::filesystem;

// The lambda keeps a reference to the map and returns pointers into its strings, so the map must
// outlive the lookup; pass a named variable if the lookup is kept.
EnvironmentLookup environment_of(const std::map<std::string, std::string>& variables) {
  return [&variables](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

// The system's own names of the first serial ports, and an absolute path on this system.
#ifdef _WIN32
constexpr const char* kFirstPorts[] = {"COM1", "COM2"};
// The drive letter is needed because Windows counts "/media/d" as relative, and
// resolve_drive_paths() would then change it.
const fs::path kMediaD = "D:/media/d";
#else
constexpr const char* kFirstPorts[] = {"/dev/ttyS0", "/dev/ttyS1"};
const fs::path kMediaD = "/media/d";
#endif

TEST(Settings, DefaultsWithoutAFile) {
  const Settings settings;
  EXPECT_EQ(settings.value("COM1"), kFirstPorts[0]);
  EXPECT_EQ(settings.value("COM2"), kFirstPorts[1]);
  EXPECT_EQ(settings.value("LPT1"), "");
  EXPECT_EQ(settings.current_drive(), 'C');
  EXPECT_EQ(settings.value("E:"), std::nullopt);
  EXPECT_EQ(settings.lookup_variable("QVR_LPT1"), nullptr) << "an empty value reads as unset";
  EXPECT_EQ(settings.drive_path('D'), std::nullopt);
}

TEST(Settings, FileLinesCommentsCaseAndProblems) {
  // The nine lines mix CR LF and LF endings, and the last has no newline at all, so it also tests
  // the end of the loop.
  const Settings settings = Settings::parse(
      "; serial line of the analyzer\r\n"
      "  com1 = /dev/ttyUSB0  \r\n"
      "a:=disk.img\n"
      "Lpt1=command:lpr -P office\n"
      "\n"
      "COM3=/dev/ttyS2\n"
      "this line has no equals sign\n"
      "CURRENT=7\n"
      "current=d:");
  EXPECT_EQ(settings.value("COM1"), "/dev/ttyUSB0");
  EXPECT_EQ(settings.value("A:"), "disk.img");
  EXPECT_EQ(settings.value("LPT1"), "command:lpr -P office");
  EXPECT_EQ(settings.current_drive(), 'D');
  ASSERT_EQ(settings.problems().size(), 3u);
  EXPECT_NE(settings.problems()[0].find("line 6: unknown name COM3"), std::string::npos);
  EXPECT_NE(settings.problems()[1].find("line 7"), std::string::npos);
  EXPECT_NE(settings.problems()[2].find("line 8: CURRENT"), std::string::npos);
}

TEST(Settings, EnvironmentOverridesTheFileAndDrivePathsResolveFromTheProgramDirectory) {
  const testkit::TempDirectory temp("settings");
  const fs::path directory = temp.path();
  std::ofstream(directory / kSettingsFileName)
      << "COM1=/dev/ttyS4\nB:=backup\nD:=" << kMediaD.string() << "\nLPT1=out.prn\n";
  const std::map<std::string, std::string> variables = {
      {"QVR_COM1", "/dev/pts/7"}, {"QVR_DRIVE_A", "images/a.img"}, {"QVR_LPT1", ""}};
  // COM1 and LPT1 are set in both sources, B: and D: only in the file, A: only in the environment,
  // and C: keeps its default.
  const Settings settings = Settings::load(directory, environment_of(variables));

  EXPECT_EQ(settings.value("COM1"), "/dev/pts/7");
  EXPECT_EQ(settings.value("LPT1"), "") << "a set but empty variable empties the value";
  EXPECT_EQ(settings.drive_path('a'), directory / "images/a.img");
  EXPECT_EQ(settings.drive_path('B'), directory / "backup");
  // An absolute path must come through unchanged.
  EXPECT_EQ(settings.drive_path('D'), kMediaD);
  // The default "." normalizes to the directory with a trailing separator. Paths compare element
  // by element, so the expected value needs the empty last element that / "" adds.
  EXPECT_EQ(settings.drive_path('C'), directory / "");

  // The diskette drives read their images through the same lookup.
  const std::string a_path = settings.lookup_variable("QVR_DRIVE_A");
  EXPECT_EQ(fs::path(a_path), directory / "images/a.img");
  const ImageDiskette drives = ImageDiskette::from_settings(settings.lookup());
  // Index 0 is drive A and index 3 is drive D.
  EXPECT_EQ(drives.image_path(0), directory / "images/a.img");
  EXPECT_EQ(drives.image_path(3), kMediaD);
}

}  // namespace
}  // namespace qvr::platform
