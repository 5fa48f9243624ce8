// Communications -> Printer Setup: the printer description files (*.PDF) of the program
// directory listed by the printer names written in them, the one in use marked; the choice is
// recorded in 433QVR.PRN and loaded by the resident driver (print_output.h).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "main/ui/context.h"

namespace qvr::output {

inline constexpr std::string_view kNoPdfFilesText = "PDF-files not found.";
inline constexpr std::string_view kPrinterTypeTitle = "Printer Type";
inline constexpr std::string_view kDescriptionNotFoundText = "Description not found in ";
inline constexpr int kPrinterListWidth = 59;
inline constexpr int kDescriptionSearchLines = 100;

// The printer description files of a directory: regular files whose names, read without
// regard to case, are 8.3 names ending in ".PDF", sorted by name (the order the list shows).
std::vector<std::string> find_pdf_files(const std::filesystem::path& directory);

// The printer name written in a description file: in the first 100 lines, the first whose
// first field (up to a comma, leading blanks skipped) begins with "DESCRIPTION" in any case;
// the text after its "=" (the whole field without one) up to the first comma. Without such
// a line "Description not found in " and the file name.
std::string pdf_description(const std::filesystem::path& file);

// The active description file named in 433QVR.PRN: the first field of its first line (up to
// the first comma, leading blanks skipped); empty when there is no such file.
std::string active_pdf_name(const std::filesystem::path& directory);

struct PrinterSetupList {
  std::string title;
  std::vector<std::string> entries;
  int preselected = 1;  // 1-based
};

// The list for the files (in order) and their descriptions: " m.description" for each file,
// "\x10 m.description \x11" for the active one, whose number the title then names.
PrinterSetupList printer_setup_list(const std::vector<std::string>& files,
                                    const std::vector<std::string>& descriptions,
                                    std::string_view active_name);

// Runs the Printer Setup item: the "PDF-files not found." alert when there are none, else
// the list; a chosen file goes to `save` (save_printer_setup).
void run_printer_setup(ui::Context& ui, const std::filesystem::path& directory,
                       const std::function<void(std::string_view pdf_file_name)>& save);

}  // namespace qvr::output
