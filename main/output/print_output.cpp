/*
 * Turns one key press into a request to the resident driver and keeps the driver's printer setup
 * file in step with the user's choice. Every request goes through call(), which drops it when
 * there is no driver. print_screen() runs in a fixed order: prompt, key, cleared row, optional
 * name entry, request, and lastly the status line put back. The setup functions use the same
 * helper, with the description file's name as the argument.
 */
#include "main/output/print_output.h"

#include <cstdint>
#include <fstream>
#include <span>
#include <string>

#include "main/output/graphics_line_input.h"
#include "platform/durable_file.h"

namespace qvr::output {
namespace {

namespace fs = std::filesystem;

constexpr int kPromptColumn = 3;
constexpr int kFileNamePromptColumn = 23;
constexpr int kFileNameFieldColumn = 40;
constexpr int kStatusColumns = 79;
constexpr int kEsc = 27;
constexpr char kVerticalBar = '\xB3';  // "│" in code page 437

// The words take columns 23 to 38, so the entry field at column 40 starts after one blank.
constexpr std::string_view kFileNamePrompt = "Enter file name:                           ";

// What a file name may hold: the characters of a DOS file name, so that a typed name can
// neither leave the program directory (no "\", "/" or ":") nor hold wildcards.
constexpr std::string_view kFileNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    " .!#$%&'()-@^_`{}~";

// Calling an empty std::function would throw, so a missing callback is treated like a missing
// driver.
void call(const PrintOutput& output, std::uint16_t ax, std::uint16_t bx, std::string name = {}) {
  if (!output.driver_present || !output.call_driver) return;
  output.call_driver(DriverRequest{ax, bx, std::move(name)});
}

// The destination prompt: its pieces alternate between the status and the highlight colour.
void draw_destination_prompt(GraphicsScreen& screen) {
  static constexpr std::string_view kPieces[] = {
      " Destination : [",        "ENTER", "]=Printer, [", "B", "]=B/W PCX file, [", "C",
      "]=Color PCX file       ",
  };
  int column = kPromptColumn;
  bool highlighted = false;
  for (std::string_view piece : kPieces) {
    screen.print(kStatusRow, column, piece,
                 highlighted ? screen.colours().highlight : screen.colours().status);
    // The first piece is 16 characters long and starts at column 3, so "ENTER" lands at column 19
    // and the next piece at 24.
    column += static_cast<int>(piece.size());
    highlighted = !highlighted;
  }
}

// Blanking the row also wipes the two vertical bars, so they have to be drawn again afterwards.
void clear_status_row(GraphicsScreen& screen) {
  screen.blank(kStatusRow, 1, kStatusColumns);
  screen.print(kStatusRow, kStatusBarColumn1, std::string(1, kVerticalBar),
               screen.colours().status);
  screen.print(kStatusRow, kStatusBarColumn2, std::string(1, kVerticalBar),
               screen.colours().status);
}

// An empty file, or one that cannot be opened, gives an empty string.
std::string first_line(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

}  // namespace

std::string pcx_file_name(std::string_view typed) {
  const std::size_t first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = typed.find_last_not_of(' ');
  std::string name(typed.substr(first, last - first + 1));
  // The first dot decides, so "a..b" becomes "a" and a typed extension is replaced: " x.y " ends
  // as "x.PCX".
  if (const std::size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  if (name.empty()) return {};
  return name + std::string(kPcxExtension);
}

void print_screen(GraphicsScreen& screen, const PrintOutput& output) {
  platform::Console& console = screen.console();
  draw_destination_prompt(screen);
  const int key = console.keys().wait_for_key(platform::kForever);
  clear_status_row(screen);

  if (key == 'B' || key == 'b' || key == 'C' || key == 'c') {
    screen.print(kStatusRow, kFileNamePromptColumn, kFileNamePrompt, screen.colours().prompt);
    // Text columns count from 1 and pixels from 0, hence the "- 1": column 40 starts at 39 cell
    // widths. The two colours are swapped against the screen's, which makes the field a reversed
    // block.
    const LineInputField field{
        .top_left = {(kFileNameFieldColumn - 1) * platform::kCellWidth,
                     (kStatusRow - 1) * kCharHeight},
        .width = kPcxNameWidth,
        .allowed = kFileNameCharacters,
        .foreground = screen.colours().background,
        .background = screen.colours().text,
    };
    const std::optional<std::string> typed =
        read_graphics_line(console, screen.painter(), field, {});
    // An entry without a value and an empty one both give an empty name and save nothing. The test
    // below tells them from text that was typed but holds no name.
    const std::string name = typed ? pcx_file_name(*typed) : std::string{};
    if (!name.empty()) {
      const bool colour = key == 'C' || key == 'c';
      call(output, kSavePcxCall, colour ? kColourPcx : kBlackAndWhitePcx, name);
    } else if (typed && !typed->empty()) {
      // Something was typed, but no name: say so rather than save nothing in silence.
      console.speaker().beep();
      show_output_error(screen, kNoFileNameText);
      // show_output_error() has already restored the status line.
      return;
    }
  } else if (key != kEsc) {
    // Any key not handled above prints, not only Enter.
    call(output, kPrintScreenCall, kPrintPicture);
  }
  screen.restore_status_line();
}

void load_printer_setup(const PrintOutput& output) {
  if (!output.driver_present) return;
  const fs::path path = output.directory / kPrinterSetupFileName;
  // With an error code a missing or unreadable path counts as "no file" instead of throwing.
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return;
  call(output, kLoadDescriptionCall, 0, first_line(path));
}

void save_printer_setup(const PrintOutput& output, std::string_view pdf_file_name) {
  if (!output.driver_present) return;
  // Written beside and renamed over the old setup, so that a kill or a full disk never leaves
  // an empty 433QVR.PRN (the choice of printer would be lost without a word).
  const std::string line = std::string(pdf_file_name) + "\r\n";
  (void)platform::replace_file(
      output.directory / kPrinterSetupFileName,
      std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
  // Made whether or not the file could be written, so the driver gets the new description for this
  // run in either case.
  call(output, kLoadDescriptionCall, 0, std::string(pdf_file_name));
}

// Blocks for the whole delay. The reports are 43 characters wide, columns 23 to 65, so they cover
// the name prompt and its field completely.
void show_output_error(GraphicsScreen& screen, std::string_view report) {
  screen.print(kStatusRow, kFileNamePromptColumn, report, screen.colours().status);
  screen.console().delay(kOutputErrorSeconds);
  screen.restore_status_line();
}

}  // namespace qvr::output
