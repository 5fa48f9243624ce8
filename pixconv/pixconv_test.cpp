/*
 * Tests the whole run, from the launcher command to the deleted PCX files, in a scratch tree with
 * real child processes. Shell scripts play the launcher and the converter and append their
 * arguments to log files under the root, so a test can check what was started, with which
 * arguments and in what order. Most tests call run_pixconv in this process and compare its exit
 * code, its output and the files left behind. The last one spawns the built program instead.
 * Relative names resolve in the work directory, which the fixture makes current before each test.
 */
#include "pixconv/pixconv.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "pixconv/converter_search.h"
#include "pixconv/picture_files.h"
#include "testkit/temp_directory.h"

extern char** environ;

namespace qvr::pixconv {
namespace {

namespace fs = std::filesystem;

TEST(PackageCommand, EachArgumentFollowsABlank) {
  struct Case {
    std::vector<std::string> arguments;
    std::string expected;
  };
  const Case cases[] = {
      {{}, ".\\433qvr"},
      {{"/B"}, ".\\433qvr /B"},
      {{"/B", "/F:50"}, ".\\433qvr /B /F:50"},
  };
  for (const Case& c : cases) EXPECT_EQ(package_command(c.arguments), c.expected);
}

// A scratch directory: work/ is the current directory during the test, the others hold tools.
class PixconvTest : public ::testing::Test {
 protected:
  // The work directory must exist before it can become the current one. The old directory and any
  // COMSPEC value are kept for TearDown, as both belong to the whole process and would leak into
  // later tests.
  void SetUp() override {
    fs::create_directories(work_);
    saved_directory_ = fs::current_path();
    fs::current_path(work_);
    if (const char* comspec = std::getenv("COMSPEC")) saved_comspec_ = comspec;
    ::unsetenv("COMSPEC");
  }
  void TearDown() override {
    fs::current_path(saved_directory_);
    // A variable that was not set before stays unset, rather than coming back as an empty one.
    if (saved_comspec_) ::setenv("COMSPEC", saved_comspec_->c_str(), 1);
  }

  static void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static void write_script(const fs::path& path, const std::string& body) {
    write(path, "#!/bin/sh\n" + body);
    // This replaces the mode with read, write and execute for the owner; without the execute bit
    // the script could not be started.
    fs::permissions(path, fs::perms::owner_all);
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // A file that does not exist reads as an empty string, just like an empty file. A comparison
    // with a non-empty log therefore also proves that the script ran.
    text << in.rdbuf();
    return text.str();
  }

  // A converter that logs its arguments, one run a line, each as [argument]. It copies the
  // PCX into the PIX, except for names containing KEEP (nothing written, exit 0); names
  // containing ODD are converted but the exit status is 7.
  fs::path install_converter(const std::string& directory, const std::string& name) {
    const fs::path path = root_ / directory / name;
    // All converters installed in one test share this log, whatever their directory or name.
    const std::string log = (root_ / "converter.log").string();
    // The arguments are logged before any exit, so a KEEP run leaves its line too. The closing
    // echo ends the line, which makes one line stand for one run.
    write_script(path, "for a in \"$@\"; do printf '[%s]' \"$a\" >> '" + log +
                           "'; done\n"
                           "echo >> '" +
                           log +
                           "'\n"
                           "case \"$1\" in *KEEP*) exit 0;; esac\n"
                           "cp -- \"$1\" \"$2\"\n"
                           "case \"$1\" in *ODD*) exit 7;; esac\n"
                           "exit 0\n");
    return path;
  }

  // A stand-in launcher in the current directory: logs its arguments and, like a user saving
  // a picture while the package runs, writes SAVED.PCX.
  void install_package() {
    // Like the converter's log, this one lies outside the work directory, so it is not among the
    // files the conversion looks at.
    const std::string log = (root_ / "package.log").string();
    write_script(work_ / "433qvr", "for a in \"$@\"; do printf '[%s]' \"$a\" >> '" + log +
                                       "'; done\necho >> '" + log +
                                       "'\nprintf 'saved' > SAVED.PCX\n");
  }

  platform::CommandInterpreter interpreter(const std::string& search_path) const {
    platform::InterpreterSettings settings;
    settings.search_path = search_path;
    return platform::CommandInterpreter(settings);
  }

  // The order of these members matters: root_ is initialised from temp_, and work_ from root_.
  testkit::TempDirectory temp_{"pixconv"};
  fs::path root_ = temp_.path();
  fs::path work_ = root_ / "work";
  fs::path saved_directory_;
  std::optional<std::string> saved_comspec_;
};

TEST_F(PixconvTest, ConverterIsConvertExeAnywhereOnPathBeforeHjExe) {
  install_converter("hj", "HJ.EXE");
  install_converter("hijaak", "CONVERT.EXE");
  install_converter("lower", "convert.exe");
  install_converter("bare", "convert");  // another program of that name: never taken
  install_converter("hj.2", "CONVERT.EXE");
  // write() sets no execute bit, so this file has the right name but cannot be run.
  write(root_ / "plain" / "CONVERT.EXE", "not executable");
  const std::string r = root_.string();
  struct Case {
    std::string path;
    std::optional<fs::path> expected;
  };
  // The first row puts HJ.EXE in the earlier directory and still expects CONVERT.EXE, so the whole
  // path is searched for the one name before the other is tried. The second uses ';' as the
  // separator and a name in lower case. In the third, neither "convert" nor the file without
  // execute permission counts, which leaves HJ.EXE.
  const Case cases[] = {
      {r + "/hj:" + r + "/hijaak", root_ / "hijaak" / "CONVERT.EXE"},
      {r + "/hj;" + r + "/lower", root_ / "lower" / "convert.exe"},
      {r + "/bare:" + r + "/plain:" + r + "/hj", root_ / "hj" / "HJ.EXE"},
      {r + "/bare:" + r + "/plain", std::nullopt},
      {r + "/hj.2", root_ / "hj.2" / "CONVERT.EXE"},  // a '.' in a directory name is kept
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(find_converter(c.path), c.expected) << c.path;
}

TEST_F(PixconvTest, PicturesAreTheOrdinaryPcxFilesByName) {
  // Three of these seven names qualify. "A.PCXX" fails because its last four characters are
  // "PCXX", and the two names with a leading '.' are passed over.
  for (const char* name :
       {"b.pcx", "A.PCX", "plot.v2.Pcx", ".hidden.PCX", "notes.txt", "A.PCXX", ".PCX"}) {
    write(work_ / name, "x");
  }
  // The name passes the extension check, so only the file type keeps this directory out.
  fs::create_directories(work_ / "DIR.PCX");
  const std::vector<Picture> pictures = list_pictures(".");
  // The size must be right before the elements are indexed, hence the ASSERT. Capitals sort before
  // small letters, which gives 'A', 'b', 'p'.
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0].pcx_name, "A.PCX");
  EXPECT_EQ(pictures[0].pix_name, "A.PIX");
  EXPECT_EQ(pictures[1].pcx_name, "b.pcx");
  EXPECT_EQ(pictures[1].pix_name, "b.PIX");
  EXPECT_EQ(pictures[2].pcx_name, "plot.v2.Pcx");
  EXPECT_EQ(pictures[2].pix_name, "plot.v2.PIX");
}

TEST_F(PixconvTest, RunsThePackageThenConvertsAndDeletesEveryPicture) {
  install_package();
  install_converter("hijaak", "CONVERT.EXE");
  write(work_ / "B.PCX", "b");
  write(work_ / "LONGNAME_X.PCX", "long");
  // The converter exits with 7 for this name, yet the run is expected to end with kExitConverted,
  // because the PIX file is there.
  write(work_ / "ODD.PCX", "odd");
  std::ostringstream out;
  std::ostringstream err;
  const std::vector<std::string> arguments{"/B"};
  EXPECT_EQ(run_pixconv(arguments, interpreter((root_ / "hijaak").string()), out, err),
            kExitConverted);

  EXPECT_EQ(read(root_ / "package.log"), "[/B]\n");
  // SAVED.PCX was written by the package, so the conversion came after it.
  EXPECT_EQ(read(root_ / "converter.log"),
            "[B.PCX][B.PIX][-i]\n"
            "[LONGNAME_X.PCX][LONGNAME_X.PIX][-i][-#TEIUQ]\n"
            "[ODD.PCX][ODD.PIX][-i][-#TEIUQ]\n"
            "[SAVED.PCX][SAVED.PIX][-i][-#TEIUQ]\n");
  // B.PCX sorts first and so has no line. The names are padded to 12 characters and followed by
  // two blanks: "ODD.PCX" is followed by 5 + 2 = 7 blanks, and the 14-character LONGNAME_X.PCX by
  // just the two.
  EXPECT_EQ(out.str(),
            "Hijaaking LONGNAME_X.PCX  to LONGNAME_X.PIX\n"
            "Hijaaking ODD.PCX       to ODD.PIX\n"
            "Hijaaking SAVED.PCX     to SAVED.PIX\n"
            "\nConversion completed.\n");
  EXPECT_EQ(err.str(), "");
  // The PCX files are gone for all four pictures, including the one the package itself saved.
  for (const char* stem : {"B", "LONGNAME_X", "ODD", "SAVED"}) {
    EXPECT_FALSE(fs::exists(work_ / (std::string(stem) + ".PCX"))) << stem;
  }
  EXPECT_EQ(read(work_ / "B.PIX"), "b");
  EXPECT_EQ(read(work_ / "SAVED.PIX"), "saved");
}

// No launcher is installed here, so the run also covers a package that cannot be started.
TEST_F(PixconvTest, PictureWithoutANewPixFileIsKept) {
  install_converter("hijaak", "CONVERT.EXE");
  write(work_ / "A.PCX", "a");
  write(work_ / "KEEP1.PCX", "k1");
  write(work_ / "KEEP2.PCX", "k2");
  // This PIX file is not empty, but the converter leaves it alone. Its size and write time are
  // equal before and after the run, so it must not cost KEEP2.PCX its life.
  write(work_ / "KEEP2.PIX", "from an earlier run");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(run_pixconv({}, interpreter((root_ / "hijaak").string()), out, err), kExitPicturesKept);
  // A.PCX comes first and is converted without a line of its own. Two kept pictures select the
  // plural form of the closing line.
  EXPECT_EQ(out.str(),
            "Hijaaking KEEP1.PCX     to KEEP1.PIX\n"
            "KEEP1.PCX was not converted and is kept.\n"
            "Hijaaking KEEP2.PCX     to KEEP2.PIX\n"
            "KEEP2.PCX was not converted and is kept.\n"
            "\nConversion completed.\n"
            "2 pictures were not converted and are kept.\n");
  EXPECT_FALSE(fs::exists(work_ / "A.PCX"));
  EXPECT_EQ(read(work_ / "KEEP1.PCX"), "k1");
  EXPECT_EQ(read(work_ / "KEEP2.PCX"), "k2");
  EXPECT_EQ(read(work_ / "KEEP2.PIX"), "from an earlier run");
  // The package could not be started; that is said, and the conversion still runs.
  EXPECT_NE(err.str().find("Bad command or file name: 433qvr"), std::string::npos);
}

TEST_F(PixconvTest, LauncherIsTheCurrentDirectorysElseTheOneBesideTheProgram) {
  install_converter("hijaak", "CONVERT.EXE");
  const std::string log = (root_ / "package.log").string();
  struct Case {
    bool in_current_directory;
    bool beside_program;
    bool comspec;
    std::string expected_log;
  };
  // With both launchers present the one in the current directory wins. In the second row it is
  // absent, so the command loses its leading ".\" and the launcher in the program directory is
  // found. In the third, comspec is set, so the prefix stays and the whole command arrives as one
  // argument after "/C".
  const Case cases[] = {
      {true, true, false, "here [/B]\n"},
      {false, true, false, "beside [/B]\n"},
      // The user's interpreter gets the command text as it stands, whatever it finds.
      {false, true, true, "comspec [/C][.\\433qvr /B]\n"},
  };
  // The cases share one scratch tree, so the log and both launchers of the case before are removed
  // first; a leftover launcher would change which one is found.
  for (const Case& c : cases) {
    fs::remove(log);
    fs::remove(work_ / "433qvr");
    fs::remove_all(root_ / "bin");
    // The common end of the three scripts; each prints its own word first, so the log tells which
    // one ran.
    const std::string record =
        "for a in \"$@\"; do printf '[%s]' \"$a\" >> '" + log + "'; done\necho >> '" + log + "'\n";
    if (c.in_current_directory)
      write_script(work_ / "433qvr", "printf 'here ' >> '" + log + "'\n" + record);
    if (c.beside_program)
      write_script(root_ / "bin" / "433qvr", "printf 'beside ' >> '" + log + "'\n" + record);
    platform::InterpreterSettings settings;
    settings.search_path = (root_ / "hijaak").string();
    settings.program_directory = root_ / "bin";
    if (c.comspec) {
      write_script(root_ / "cmd" / "mycmd", "printf 'comspec ' >> '" + log + "'\n" + record);
      settings.comspec = (root_ / "cmd" / "mycmd").string();
    }
    // The conversion deletes A.PCX, so each case writes it anew. From the second case on, A.PIX is
    // still there with the same size of one byte, and the picture counts as converted through its
    // changed write time.
    write(work_ / "A.PCX", "a");
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<std::string> arguments{"/B"};
    EXPECT_EQ(run_pixconv(arguments, platform::CommandInterpreter(settings), out, err),
              kExitConverted);
    EXPECT_EQ(read(log), c.expected_log);
    EXPECT_FALSE(fs::exists(work_ / "A.PCX"));  // the converter ran directly, not by COMSPEC
  }
}

TEST_F(PixconvTest, FileNamesReachTheConverterAsSingleArgumentsWithoutAShell) {
  install_converter("hijaak", "CONVERT.EXE");
  // The name starts like an option and holds blanks and a ';', which a shell would split into two
  // commands.
  write(work_ / "-x; touch HACKED.PCX", "1");
  write(work_ / "a b.PCX", "2");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(run_pixconv({}, interpreter((root_ / "hijaak").string()), out, err), kExitConverted);
  // Each pair of brackets holds one argument, so the blanks inside them show that the names
  // arrived whole. '-' sorts before 'a', so the odd name is the first picture and gets no fourth
  // argument; its "./" appears in the PIX name as well.
  EXPECT_EQ(read(root_ / "converter.log"),
            "[./-x; touch HACKED.PCX][./-x; touch HACKED.PIX][-i]\n"
            "[a b.PCX][a b.PIX][-i][-#TEIUQ]\n");
  EXPECT_FALSE(fs::exists(work_ / "HACKED"));
  EXPECT_EQ(read(work_ / "a b.PIX"), "2");
}

TEST_F(PixconvTest, MissingConverterOrPicturesEndWithTheirMessageAndCode) {
  struct Case {
    bool converter;
    bool picture;
    int expected_code;
    std::string expected_out;
  };
  // The second row lacks both converter and picture and still expects the converter's message,
  // since the converter search comes before the listing of pictures.
  const Case cases[] = {
      {false, true, kExitNoConverter, std::string(kConverterNotFound)},
      {false, false, kExitNoConverter, std::string(kConverterNotFound)},
      {true, false, kExitNoPictures, "No files.\a\n"},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_ / "hijaak");
    fs::remove(root_ / "package.log");
    // A case without a converter leaves its picture in place, so it has to be cleared before the
    // next one.
    fs::remove(work_ / "PLOT1.PCX");
    if (c.converter) install_converter("hijaak", "HJ.EXE");
    // This time the package saves no picture: one is there from before, or none is.
    write_script(work_ / "433qvr", "echo >> '" + (root_ / "package.log").string() + "'\n");
    if (c.picture) write(work_ / "PLOT1.PCX", "p");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run_pixconv({}, interpreter((root_ / "hijaak").string()), out, err), c.expected_code);
    EXPECT_EQ(out.str(), c.expected_out);
    EXPECT_EQ(read(root_ / "package.log"), "\n");  // the package ran first in every case
    // None of these cases converts anything, so a picture that was there must still be there.
    EXPECT_EQ(fs::exists(work_ / "PLOT1.PCX"), c.picture);
  }
}

// The built program, started in the current directory with the environment's PATH.
TEST_F(PixconvTest, ProgramPassesItsArgumentsOnAndConverts) {
  install_package();
  install_converter("hijaak", "CONVERT.EXE");
  write(work_ / "PLOT1.PCX", "p");
  const std::string program = (fs::path(QVR_BINARY_DIR) / "bin" / "pixconv").string();
  std::vector<std::string> words{program, "/B", "/F:50"};
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change or go away before the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string path_variable = "PATH=" + (root_ / "hijaak").string() + ":/usr/bin:/bin";
  // The child gets PATH and nothing else. The system directories are needed besides the
  // converter's, because the converter script calls cp.
  std::vector<char*> env{const_cast<char*>(path_variable.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output goes to a file; standard error stays that of the test.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (root_ / "stdout.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  // The exit status has a meaning only when the program ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitConverted);
  // The package's own interpreter hands the command tail on as one argument.
  EXPECT_EQ(read(root_ / "package.log"), "[/B /F:50]\n");
  // PLOT1.PCX sorts before SAVED.PCX and is therefore converted without being announced.
  EXPECT_EQ(read(root_ / "stdout.txt"),
            "Hijaaking SAVED.PCX     to SAVED.PIX\n\nConversion completed.\n");
  EXPECT_FALSE(fs::exists(work_ / "PLOT1.PCX"));
  EXPECT_FALSE(fs::exists(work_ / "SAVED.PCX"));
  EXPECT_EQ(read(work_ / "PLOT1.PIX"), "p");
}

}  // namespace
}  // namespace qvr::pixconv
