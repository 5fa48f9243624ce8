/*
 * Runs the disturbances and report commands on a location imported from a simulated scenario and
 * checks exit codes, messages and the files left on disk. The base fixture does the import before
 * each test, into the test's own root_, and relative names given to a command are read back from
 * there. run_tool empties out_ and err_ before it runs a command, so a test has to check or copy
 * their text before the next call. kPlaced is the expected answer for both the CSV list and the
 * report. The replacement test is one sequence in which later steps rely on what earlier ones left
 * in root_.
 */
#include "tools/qvrtool/report_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "main/database/file_store.h"
#include "main/export/export_location.h"
#include "main/export/report.h"
#include "main/export/report_directory.h"
#include "testkit/scenarios/scenario_locations.h"
#include "tools/qvrtool/report_test_support.h"

namespace qvr::qvrtool {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::ReportTestBed;

// The disturbances placed in tools/qvrsim/scenarios/sags.json (230 V, limits 207-253 V).
struct PlacedDisturbance {
  // The fields are text because they are compared with the CSV cells character by character: a
  // duration of "1.5" would not match "1.50".
  const char* event;
  const char* end_event;
  const char* channel;
  const char* start;
  // In seconds: the sag from event 12 starts at 09:00:00.00 and lasts 0.40, and the swell that
  // ends it starts at 09:00:00.40.
  const char* duration;
  const char* ended_by;
  const char* kind;
  // Percent of the nominal voltage, so 65.0 at 230 V stands for 149.5 V.
  const char* magnitude;
  const char* itic;
  const char* f47;
};
// The order is that of the CSV rows, by starting event. Events 8 to 11 and 9 to 10 overlap on
// different channels and stay two disturbances, while event 13 both ends the sag on channel A and
// starts the swell.
constexpr PlacedDisturbance kPlaced[] = {
    {"6", "7", "A", "1996-03-01T07:00:00.04", "0.12", "normal", "sag", "65.0", "outside", "inside"},
    {"8", "11", "B", "1996-03-01T08:15:30.00", "1.50", "normal", "sag", "80.0", "inside", "n/a"},
    {"9", "10", "C", "1996-03-01T08:15:30.05", "0.80", "normal", "sag", "50.0", "outside",
     "outside"},
    {"12", "13", "A", "1996-03-01T09:00:00.00", "0.40", "swell", "sag", "85.0", "inside", "inside"},
    {"13", "14", "A", "1996-03-01T09:00:00.40", "0.60", "normal", "swell", "117.4", "outside",
     "n/a"},
    {"15", "16", "C", "1996-03-01T10:00:00.00", "2.50", "power off", "interruption", "5.0",
     "outside", "n/a"},
    {"19", "20", "A", "1996-03-01T23:59:00.00", "30.00", "end of data", "sag", "87.0", "outside",
     "n/a"},
};

// Adds nothing to the base. GoogleTest builds a new fixture object for each test, so files damaged
// or added by one test are not seen by the next.
class ReportCommandsTest : public ReportTestBed {};

TEST_F(ReportCommandsTest, DisturbancesOfTheSagScenario) {
  ASSERT_EQ(run_tool({"disturbances", "0001", "--csv", "sags.csv"}), 0) << err_.str();
  const std::string out = out_.str();
  EXPECT_NE(out.find("Riverside (site ID 0001): 7 disturbances"), std::string::npos) << out;
  // The middle of the limits is (207 + 253) / 2 = 230 V, which is itself the nominal expected
  // here.
  EXPECT_NE(out.find("nominal A, B, C: 230 V, the standard value nearest the middle of the "
                     "limits "
                     "207-253 V"),
            std::string::npos)
      << out;

  const auto rows = testing::parse_csv(read_text(root_ / "sags.csv"));
  // One heading row and seven disturbances make 8 rows. A mismatch has to end the test here,
  // because the loop below indexes rows by the length of kPlaced.
  ASSERT_EQ(rows.size(), std::size(kPlaced) + 1);
  EXPECT_EQ(rows[0][0], "event");
  EXPECT_EQ(rows[0][11], "magnitude %");
  for (std::size_t i = 0; i < std::size(kPlaced); ++i) {
    const PlacedDisturbance& p = kPlaced[i];
    const std::vector<std::string> expected = {p.event,    p.end_event, p.channel, p.start,
                                               p.duration, p.ended_by,  p.kind,    p.magnitude,
                                               p.itic,     p.f47};
    // Row 0 holds the headings, so disturbance i is in row i + 1. Columns 7 to 10 are not
    // compared, which is why the magnitude comes from column 11.
    const std::vector<std::string> got = {
        rows[i + 1][0], rows[i + 1][1], rows[i + 1][2],  rows[i + 1][3],  rows[i + 1][4],
        rows[i + 1][5], rows[i + 1][6], rows[i + 1][11], rows[i + 1][12], rows[i + 1][13]};
    EXPECT_EQ(got, expected) << "disturbance " << i + 1;
  }

  // A nominal given: every magnitude is measured against it, and the notes say so.
  ASSERT_EQ(run_tool({"disturbances", "0001", "--nominal", "240V", "--csv", "sags.csv"}), 0);
  EXPECT_NE(out_.str().find("nominal A, B, C: 240 V, given with --nominal"), std::string::npos);
  // Row 1 is the first sag: 149.5 / 240 = 62.29 %, written as 62.3, where the derived nominal of
  // 230 V gave 65.0.
  EXPECT_EQ(testing::parse_csv(read_text(root_ / "sags.csv"))[1][11], "62.3");  // 149.5 V
}

TEST_F(ReportCommandsTest, BadInputIsOneLineAndLeavesNothing) {
  struct Case {
    std::vector<std::string> args;
    // In these cases 1 goes with a site that is malformed or not found, and 2 with a command line
    // that is answered by the usage text.
    int code;
    const char* message;
  };
  const Case cases[] = {
      {{"disturbances", "0002", "--csv", "x.csv"}, 1, "no location with site ID 0002"},
      {{"disturbances", "12345"}, 1, "is not a site ID"},
      {{"report", "0009", "out"}, 1, "no location with site ID 0009"},
      {{"disturbances"}, 2, "usage: qvrtool disturbances SITE"},
      {{"disturbances", "0001", "--colour"}, 2, "usage: qvrtool disturbances"},
      {{"report", "0001"}, 2, "usage: qvrtool report SITE DIR"},
  };
  for (const Case& c : cases) {
    // With a single argument 1 % 1 is 0, so the trace repeats the command name instead of reading
    // past the end of args.
    SCOPED_TRACE(c.args[0] + " " + c.args[1 % c.args.size()]);
    EXPECT_EQ(run_tool(c.args), c.code);
    const std::string err = err_.str();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  // A --nominal value that is no positive number is a wrong command line: what is wrong with
  // it, then the usage.
  for (const char* value : {"0", "-5", "230X", "nan", "abc"}) {
    // Each value goes through both commands, and args[0] then picks the usage line expected from
    // that command.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"disturbances", "0001", "--nominal", value, "--csv", "x.csv"},
          std::vector<std::string>{"report", "0001", "out", "--nominal", value}}) {
      SCOPED_TRACE(args[0] + " --nominal " + value);
      EXPECT_EQ(run_tool(args), 2);
      const std::string err = err_.str();
      EXPECT_TRUE(err.starts_with("qvrtool: --nominal needs a positive number")) << err;
      EXPECT_NE(err.find("not \"" + std::string(value) + "\"\nusage: qvrtool " + args[0] + " SITE"),
                std::string::npos)
          << err;
    }
  }
  // Checked after all the cases, so one file or directory left by any of the refused commands is
  // enough to fail.
  EXPECT_FALSE(fs::exists(root_ / "x.csv"));
  EXPECT_FALSE(fs::exists(root_ / "out"));

  // A damaged index file (its count says more records than it holds).
  auto index = read_bytes(root_ / "433DAT" / "INDX0001.DTA");
  // Cuts the last 100 bytes and leaves the rest as it was. The file must be at least that long,
  // since the subtraction is unsigned.
  index.resize(index.size() - 100);
  ASSERT_TRUE(database::write_file_atomic(root_ / "433DAT" / "INDX0001.DTA", index));
  EXPECT_EQ(run_tool({"report", "0001", "out"}), 1);
  EXPECT_NE(err_.str().find("INDX0001.DTA is damaged"), std::string::npos) << err_.str();
  EXPECT_EQ(run_tool({"disturbances", "0001", "--csv", "x.csv"}), 1);
  EXPECT_FALSE(fs::exists(root_ / "x.csv"));
  EXPECT_FALSE(fs::exists(root_ / "out"));
  // Looks for leftovers of unfinished output directly in root_; the iterator does not go down into
  // subdirectories.
  for (const auto& entry : fs::directory_iterator(root_)) {
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
  }
}

// An event whose samples lie outside the graph file gets no picture (the display would draw
// them as a flat line): the page and one line on stderr say why; the rest of the report is
// made from the index file.
TEST_F(ReportCommandsTest, DamagedSamplesAreLeftOutAndSaidSo) {
  // An empty graph file still exists and can be opened, but no sample range fits inside it.
  ASSERT_TRUE(database::write_file_atomic(root_ / "433DAT" / "GRAF0001.DTA", {}));
  // Missing pictures only cost a warning, so the exit code stays 0, whereas a damaged index file
  // gives 1.
  ASSERT_EQ(run_tool({"report", "0001", "out"}), 0) << err_.str();
  const std::string err = err_.str();
  EXPECT_TRUE(err.starts_with("qvrtool: warning: ")) << err;
  EXPECT_NE(err.find("left without a picture: GRAF0001.DTA is damaged: the samples of event 5 "),
            std::string::npos)
      << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  const std::string page = read_text(root_ / "out" / "index.html");
  EXPECT_NE(page.find(": no picture: GRAF0001.DTA is damaged: the samples of event 5 "),
            std::string::npos);
  EXPECT_EQ(page.find("event-00005.png"), std::string::npos);
  EXPECT_FALSE(fs::exists(root_ / "out" / "pictures" / "event-00005.png"));
  // The list keeps its full length of 7 rows and the heading, as it does not depend on the
  // samples.
  EXPECT_EQ(testing::parse_csv(read_text(root_ / "out" / "disturbances.csv")).size(),
            std::size(kPlaced) + 1);
}

TEST_F(ReportCommandsTest, ReportDirectoryIsReplacedWholeOrNotAtAll) {
  ASSERT_EQ(run_tool({"report", "0001", "site-report"}), 0) << err_.str();
  const fs::path dir = root_ / "site-report";
  for (const char* name :
       {"index.html", "disturbances.csv", "events.csv", "pictures/event-00005.png"}) {
    EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
  }
  // The report's CSV must equal the command's output byte for byte. The lambda runs the command in
  // the middle of the comparison and leaves list.csv in root_, which the entry count further down
  // includes.
  EXPECT_EQ(read_text(dir / "disturbances.csv"), [&] {
    EXPECT_EQ(run_tool({"disturbances", "0001", "--csv", "list.csv"}), 0);
    return read_text(root_ / "list.csv");
  }());
  const std::string first_page = read_text(dir / "index.html");
  std::size_t points = 0;
  // Searching on from at + 1 finds the next marker; the page should hold one point for each
  // disturbance, 7 in all.
  for (auto at = first_page.find("<circle class=\"point\""); at != std::string::npos;
       at = first_page.find("<circle class=\"point\"", at + 1)) {
    ++points;
  }
  EXPECT_EQ(points, std::size(kPlaced));

  // A second report with another nominal replaces the first one (the name may end in "/").
  ASSERT_EQ(run_tool({"report", "0001", "site-report/", "--nominal", "240"}), 0) << err_.str();
  EXPECT_NE(read_text(dir / "index.html"), first_page);
  EXPECT_NE(read_text(dir / "index.html").find("240 V, given with --nominal"), std::string::npos);

  // A report that fails halfway leaves the previous one as it was, and nothing beside it.
  const std::string second_page = read_text(dir / "index.html");
  // Calls the export code directly, because the failure is injected through an option that takes a
  // function.
  auto location = exports::open_location(root_, "0001");
  ASSERT_TRUE(location.ok()) << location.error();
  exports::ReportOptions failing;
  failing.pictures.waveforms =
      [](const exports::ExportLocation&,
         const fs::path& built) -> Result<std::vector<exports::ReportPicture>> {
    // Writes a file before failing, so that there is a half-built result to get rid of. The
    // temporary stream closes at the end of the statement, before the error is returned.
    std::ofstream(built / "half.png") << "half";
    return make_error("the disk is full");
  };
  const auto failed = exports::write_report(*location, dir, failing);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "the disk is full");
  EXPECT_EQ(read_text(dir / "index.html"), second_page);
  EXPECT_FALSE(fs::exists(dir / "half.png"));
  std::size_t entries = 0;
  // A build directory left beside the report would make this 5. An earlier step that adds a file
  // to root_ changes the expected number too.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root_)) ++entries;
  EXPECT_EQ(entries, 4u);  // 433DAT, received.bin, list.csv, site-report

  // A directory that holds anything a report does not write is never replaced: neither a
  // report the user added files to, nor a directory whose page merely carries the mark.
  fs::create_directories(root_ / "documents");
  std::ofstream(root_ / "documents" / "letter.txt") << "keep me";
  // The page carries the report mark, yet the directory also holds data of its own, so the mark
  // alone must not be enough to replace it.
  fs::create_directories(root_ / "thesis" / "433DAT");
  std::ofstream(root_ / "thesis" / "index.html") << exports::kReportMarkText;
  std::ofstream(root_ / "thesis" / "thesis.docx") << "keep me";
  std::ofstream(root_ / "thesis" / "433DAT" / "INDX0001.DTA") << "keep me";
  struct Refused {
    const char* directory;
    const char* user_file;  // below the directory
    // Can differ from user_file: for pictures/mine/keep.txt the message names the directory
    // pictures/mine, and for thesis it names 433DAT rather than the document. The name event-5.png
    // is refused because the report writes five digits, as in event-00005.png.
    const char* named;      // the entry the message names
  };
  for (const Refused& c : {Refused{"site-report", "notes.txt", "notes.txt"},
                           Refused{"site-report", "pictures/mine/keep.txt", "pictures/mine"},
                           Refused{"site-report", "pictures/event-5.png", "pictures/event-5.png"},
                           Refused{"documents", "letter.txt", "letter.txt"},
                           Refused{"thesis", "thesis.docx", "433DAT"}}) {
    SCOPED_TRACE(c.user_file);
    const fs::path user_file = root_ / c.directory / c.user_file;
    fs::create_directories(user_file.parent_path());
    // The files in documents and thesis are already there; those in site-report are created here,
    // just before the run that must refuse them.
    if (!fs::exists(user_file)) std::ofstream(user_file) << "keep me";
    // Read before the run for the comparison afterwards. In documents there is no page, so
    // read_text gives an empty string both times.
    const std::string page = read_text(root_ / c.directory / "index.html");
    EXPECT_EQ(run_tool({"report", "0001", c.directory}), 1);
    const std::string err = err_.str();
    // The entry is named as the system writes paths (backslashes on Windows).
    const std::string named = fs::path(c.named).make_preferred().string();
    EXPECT_NE(err.find("is not a report: it holds " + named + ","), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(read_text(user_file), "keep me");
    EXPECT_EQ(read_text(root_ / c.directory / "index.html"), page);
    // Takes the foreign entry out again, so that the next case is refused for its own entry and
    // the final run finds a plain report. Removing the named entry also clears the whole of
    // pictures/mine, not just the file in it.
    if (std::string(c.directory) == "site-report") fs::remove_all(root_ / "site-report" / c.named);
  }
  EXPECT_EQ(read_text(root_ / "thesis" / "433DAT" / "INDX0001.DTA"), "keep me");
  // Without the user's files the report is replaced again.
  EXPECT_EQ(run_tool({"report", "0001", "site-report"}), 0) << err_.str();
}

}  // namespace
}  // namespace qvr::qvrtool
