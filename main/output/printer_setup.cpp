/*
 * Lists the printer description files of a directory and passes the chosen one to the caller's
 * save function. run_printer_setup() finds the files, reads a description from each, looks up the
 * active name and shows the list built from them. File names, descriptions and list entries share
 * one order, so the 1-based number picked leads straight back to its file. Nothing is kept between
 * runs: the directory and the setup file are read afresh each time.
 */
#include "main/output/printer_setup.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "common/basic_text.h"
#include "main/output/print_output.h"
#include "main/ui/alert.h"
#include "main/ui/list_dialog.h"

namespace qvr::output {
namespace {

namespace fs = std::filesystem;

// Longer lines are cut to this length before they are parsed, so a comma or "=" beyond it is not
// seen.
constexpr std::size_t kLineLimit = 255;
constexpr char kLeftMark = '\x10';
constexpr char kRightMark = '\x11';
constexpr ui::Rect kNoPdfFilesWhere{10, 20, 12, 59};

std::string upper(std::string_view text) {
  std::string out(text);
  // std::toupper is undefined for negative values other than EOF, which a plain char above 127 may
  // be, hence the cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool is_pdf_name(std::string_view name) {
  const std::string u = upper(name);
  // The first dot must be followed by exactly "PDF". "A.PDF.BAK" fails because ".PDF.BAK" is left,
  // and "TOOLONGNAME.PDF" because its dot is at index 11, past the limit of 8.
  const std::size_t dot = u.find('.');
  if (dot == std::string::npos || dot == 0 || dot > 8) return false;
  return std::string_view(u).substr(dot) == ".PDF";
}

// The result is a view into the caller's text and is valid only as long as that text is unchanged.
std::string_view strip_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

// The first field of a line: from its first non-blank character up to the first comma.
std::string_view first_field(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  // Without a comma find() gives npos and substr() takes the rest of the line. Blanks before the
  // comma stay, so callers trim them.
  return line.substr(0, line.find(','));
}

std::string_view trim_right(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::string> find_pdf_files(const fs::path& directory) {
  std::vector<std::string> names;
  std::error_code ec;
  // A directory that cannot be opened gives an empty list. An error on the way ends the loop and
  // keeps the names found so far.
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate code, so that one entry whose type cannot be read is skipped without ending the
    // scan.
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    const std::string name = it->path().filename().string();
    if (is_pdf_name(name)) names.push_back(name);
  }
  // Compares bytes, so capitals come first: "HPLJ.PDF" before "lower.pdf".
  std::sort(names.begin(), names.end());
  return names;
}

std::string pdf_description(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  for (int n = 0; in && n < kDescriptionSearchLines && std::getline(in, line); ++n) {
    if (line.size() > kLineLimit) line.resize(kLineLimit);
    const std::string_view field = first_field(strip_line_end(line));
    if (!upper(field).starts_with("DESCRIPTION")) continue;
    // The field already ends at the comma: "description=LaserJet, 150 dpi" leaves
    // "description=LaserJet" and gives "LaserJet".
    const std::size_t equals = field.find('=');
    return std::string(
        trim_right(equals == std::string_view::npos ? field : field.substr(equals + 1)));
  }
  return std::string(kDescriptionNotFoundText) + file.filename().string();
}

std::string active_pdf_name(const fs::path& directory) {
  std::ifstream in(directory / kPrinterSetupFileName, std::ios::binary);
  // An empty name equals no listed file, so the list then has no active entry.
  if (!in) return {};
  std::string line;
  std::getline(in, line);
  if (line.size() > kLineLimit) line.resize(kLineLimit);
  return std::string(trim_right(first_field(strip_line_end(line))));
}

PrinterSetupList printer_setup_list(const std::vector<std::string>& files,
                                    const std::vector<std::string>& descriptions,
                                    std::string_view active_name) {
  PrinterSetupList list;
  list.title = std::string(kPrinterTypeTitle);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const long m = static_cast<long>(i) + 1;
    // A missing description counts as empty. The conditional yields a temporary, which the
    // reference keeps alive.
    const std::string& description = i < descriptions.size() ? descriptions[i] : std::string{};
    if (files[i] == active_name) {
      // number_text() puts a blank before the number, which is why "No" has none: "No 2 is
      // active".
      list.title = "Printer Setup, No" + number_text(m) + " is active";
      list.entries.push_back(std::string(1, kLeftMark) + number_text(m) + "." + description + " " +
                             kRightMark);
      list.preselected = static_cast<int>(m);
    } else {
      // The leading blank takes the place of the mark, which keeps the numbers in line.
      list.entries.push_back(" " + number_text(m) + "." + description);
    }
  }
  return list;
}

void run_printer_setup(ui::Context& ui, const fs::path& directory,
                       const std::function<void(std::string_view)>& save) {
  const std::vector<std::string> files = find_pdf_files(directory);
  if (files.empty()) {
    ui::alert(ui, kNoPdfFilesText, {.where = kNoPdfFilesWhere});
    return;
  }
  const std::string active = active_pdf_name(directory);
  std::vector<std::string> descriptions;
  for (const std::string& file : files) descriptions.push_back(pdf_description(directory / file));
  const PrinterSetupList list = printer_setup_list(files, descriptions, active);
  const int picked = ui::choose_from_list(ui, ui::ListDialog{
                                                  .title = list.title,
                                                  .items = list.entries,
                                                  .width = kPrinterListWidth,
                                                  .preselected = list.preselected,
                                              });
  // A result outside the list, as when the user leaves with Esc, saves nothing.
  if (picked >= 1 && picked <= static_cast<int>(files.size()) && save) {
    save(files[static_cast<std::size_t>(picked) - 1]);
  }
}

}  // namespace qvr::output
