// The report opened in a real browser: Debian's chromium, headless, from file:// with no
// network. The page must load without a console message, its chart must hold one point per
// voltage disturbance at the place its duration and magnitude give, its tables the expected
// rows, and its script must have sorted the disturbance table as the address asked. Skipped
// where chromium is not installed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <regex>

#include "tools/qvrtool/report_test_support.h"

extern char** environ;

namespace qvr::qvrtool {
namespace {

namespace fs = std::filesystem;
using testing::read_text;

std::optional<fs::path> find_chromium() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const fs::path candidate = fs::path(dir) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return std::nullopt;
}

// Runs the browser on url with the extra arguments; its standard output and error go to
// files. Returns its exit status (or -1 when it could not be started).
int run_browser(const fs::path& chromium, const fs::path& profile, const std::string& url,
                const std::vector<std::string>& extra, const fs::path& out, const fs::path& err) {
  std::vector<std::string> args = {"timeout",
                                   "90",
                                   chromium.string(),
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--disable-dev-shm-usage",
                                   "--enable-logging=stderr",
                                   "--v=0",
                                   "--user-data-dir=" + profile.string()};
  if (::geteuid() == 0) args.push_back("--no-sandbox");  // the sandbox refuses to run as root
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(url);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "timeout", &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::smatch> all_matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::smatch> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    out.push_back(*it);
  }
  return out;
}

// The rows of the table with this id in the dumped page, each as the texts of its cells.
std::vector<std::vector<std::string>> table_rows(const std::string& dom, const std::string& id) {
  const auto start = dom.find("id=\"" + id + "\"");
  if (start == std::string::npos) return {};
  const auto body = dom.find("<tbody>", start);
  const auto end = dom.find("</tbody>", body);
  const std::string rows = dom.substr(body, end - body);
  std::vector<std::vector<std::string>> out;
  static const std::regex row("<tr>(.*?)</tr>");
  static const std::regex cell("<t[dh][^>]*>(.*?)</t[dh]>");
  for (const std::smatch& r : all_matches(rows, row)) {
    std::vector<std::string> cells;
    const std::string inside = r[1].str();
    for (const std::smatch& c : all_matches(inside, cell)) cells.push_back(c[1].str());
    out.push_back(cells);
  }
  return out;
}

class ReportBrowserTest : public testing::ReportTestBed {};

TEST_F(ReportBrowserTest, OpensFromDiskWithoutErrorsAndShowsEveryDisturbance) {
  const auto chromium = find_chromium();
  if (!chromium) GTEST_SKIP() << "chromium is not installed (tools/setup/install-deps adds it)";
  ASSERT_EQ(run_tool({"report", "0001", "rep"}), 0) << err_.str();
  const fs::path page = root_ / "rep" / "index.html";

  // Nothing in the page points outside its directory.
  const std::string html = read_text(page);
  static const std::regex external("(src|href)=\"(https?:|//)");
  EXPECT_FALSE(std::regex_search(html, external));

  const int status =
      run_browser(*chromium, root_ / "profile", "file://" + page.string() + "#sort=duration-desc",
                  {"--dump-dom"}, root_ / "dom.html", root_ / "browser.log");
  if (status != 0) {
    // A browser that cannot open even an empty page cannot run on this machine at all.
    std::ofstream(root_ / "empty.html") << "<!DOCTYPE html><title>empty</title>";
    if (run_browser(*chromium, root_ / "probe", "file://" + (root_ / "empty.html").string(),
                    {"--dump-dom"}, root_ / "probe.html", root_ / "probe.log") != 0) {
      GTEST_SKIP() << "chromium cannot run here: " << read_text(root_ / "probe.log");
    }
  }
  ASSERT_EQ(status, 0) << read_text(root_ / "browser.log");
  const std::string dom = read_text(root_ / "dom.html");
  const std::string log = read_text(root_ / "browser.log");
  EXPECT_EQ(log.find(":CONSOLE"), std::string::npos) << log;  // console messages and errors

  // One point per disturbance (all seven of sags.json are on voltage channels), where the
  // chart's axes put it: x over 6 decades from 100 us, y over 0-300 %.
  struct Point {
    int event;
    double seconds, percent;
  };
  const Point expected[] = {{6, 0.12, 65.0},  {8, 1.5, 80.0}, {9, 0.8, 50.0},  {12, 0.4, 85.0},
                            {13, 0.6, 117.4}, {15, 2.5, 5.0}, {19, 30.0, 87.0}};
  static const std::regex point(
      "<circle class=\"point\" data-event=\"(\\d+)\"[^>]*cx=\"([0-9.]+)\" cy=\"([0-9.]+)\"");
  const auto points = all_matches(dom, point);
  ASSERT_EQ(points.size(), std::size(expected));
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(std::stoi(points[i][1].str()), expected[i].event);
    const double x = 64 + 676 * std::log10(expected[i].seconds / 1e-4) / 6;
    const double y = 392 - 376 * expected[i].percent / 300;
    EXPECT_NEAR(std::stod(points[i][2].str()), x, 0.06) << "event " << expected[i].event;
    EXPECT_NEAR(std::stod(points[i][3].str()), y, 0.06) << "event " << expected[i].event;
  }

  // The script sorted the disturbance table by duration, longest first, and marked the column.
  const auto disturbances = table_rows(dom, "disturbance-table");
  ASSERT_EQ(disturbances.size(), 7u);
  std::vector<std::string> order;
  for (const auto& row : disturbances) order.push_back(row.at(0));
  EXPECT_EQ(order, (std::vector<std::string>{"19", "15", "8", "9", "13", "12", "6"}));
  EXPECT_NE(dom.find("data-key=\"duration\" aria-sort=\"descending\""), std::string::npos);

  const auto sags = table_rows(dom, "sag-table");
  ASSERT_EQ(sags.size(), 9u);
  EXPECT_EQ(sags[3].at(0), "60-50 %");
  EXPECT_EQ(sags[3].at(4), "1");  // C: 50.0 % for 0.80 s
  const auto sarfi = table_rows(dom, "sarfi");
  ASSERT_EQ(sarfi.size(), 5u);
  EXPECT_EQ(sarfi[4], (std::vector<std::string>{"all", "6", "3", "1", "4"}));
  EXPECT_EQ(table_rows(dom, "event-counts").size(), 10u);

  // The pictures the page names are there.
  static const std::regex image("<img src=\"([^\"]+)\"");
  const auto images = all_matches(dom, image);
  // The waveform event 5, the RMS/Impulse Plot of A to D and the Frequency Plot.
  EXPECT_EQ(images.size(), 6u);
  for (const std::smatch& m : images) EXPECT_TRUE(fs::is_regular_file(root_ / "rep" / m[1].str()));

  // A screenshot for a person to look at, kept in the build directory.
  const fs::path shot = fs::path(QVR_BINARY_DIR) / "report-browser.png";
  ASSERT_EQ(run_browser(*chromium, root_ / "profile", "file://" + page.string(),
                        {"--window-size=1200,2600", "--screenshot=" + shot.string()},
                        root_ / "shot.out", root_ / "shot.log"),
            0)
      << read_text(root_ / "shot.log");
  EXPECT_GT(fs::file_size(shot), 10000u);
}

}  // namespace
}  // namespace qvr::qvrtool
