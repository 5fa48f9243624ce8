// The main menu bar and the main loop: wait for a menu choice, run the item's handler, set
// the help topic back to 1, until "Yes: Confirm" sets the quit flag.
//
// The handlers are a table of (menu, item) -> function, so that every subsystem plugs its
// screens into the menu without the shell knowing them. Items without a handler do nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/shell/shell_state.h"
#include "main/ui/menu_bar.h"

namespace qvr::shell {

// Menu numbers, 1-based as the menu bar counts them.
enum MenuNumber : int {
  kLocationsMenu = 1,
  kSummariesMenu = 2,
  kEventsMenu = 3,
  kDiskMenu = 4,
  kCommunicationsMenu = 5,
  kExitMenu = 6,
};

// Item numbers within their menus; separators take a number too.
namespace items {
inline constexpr int kSelectActiveLocation = 1;
inline constexpr int kBackupLocation = 3;
inline constexpr int kRestoreLocation = 4;
inline constexpr int kRenameLocation = 5;
inline constexpr int kDeleteLocation = 6;
inline constexpr int kLocationSize = 8;
inline constexpr int kRmsImpulsePlot = 1;
inline constexpr int kFrequencyPlot = 2;
inline constexpr int kSensorPlot = 3;
inline constexpr int kViewByNumber = 1;
inline constexpr int kViewByDateAndTime = 2;
inline constexpr int kChangeDefaultFrequency = 4;
inline constexpr int kReadDataDisk = 1;
inline constexpr int kDiskFreeSpace = 3;
inline constexpr int kModemConnection = 1;
inline constexpr int kDirectConnection = 2;
inline constexpr int kChangeParameters = 4;
inline constexpr int kPrinterSetup = 6;
inline constexpr int kYesConfirm = 1;
inline constexpr int kNoCancel = 2;
}  // namespace items

inline constexpr int kHelpTextColumn = 70;
inline constexpr const char* kHelpText = "Help = F1";

// The six menus with their items, separators and hot letters.
std::vector<ui::Menu> main_menus();

using MenuHandler = std::function<void(ShellState&)>;

struct MenuAction {
  int menu = 0;
  int item = 0;
  MenuHandler handler;
};

class MenuTable {
 public:
  // Replaces the handler of (menu, item).
  void set(int menu, int item, MenuHandler handler);
  // The handler of (menu, item); nullptr when the item does nothing.
  const MenuHandler* find(int menu, int item) const;

 private:
  std::vector<MenuAction> actions_;
};

// The shell's own items: Events "View By Number" and "View By Date And Time", Disk "Disk
// Free Space" and Exit "Yes: Confirm" / "No: Cancel". free_memory_bytes is the figure the
// Disk Free Space report gives as free RAM.
MenuTable shell_menu_table(std::function<std::uint64_t()> free_memory_bytes);

// Runs one choice: the preparation every item of its menu needs (Summaries and Events: scale
// choices back to automatic, F1 suspended; Events: the plot data made invalid), the handler,
// then F1 resumed and the help topic set back to 1.
void dispatch(ShellState& state, const MenuTable& table, ui::MenuChoice choice);

// The main loop: until the quit flag is set (or the window is closed, or the input script
// ends), wait for a menu choice through the menu bar and dispatch it.
void run_main_loop(ShellState& state, ui::MenuBar& bar, const MenuTable& table);

// The Disk Free Space report for the program directory's drive.
void show_disk_free_space(ShellState& state, std::uint64_t free_memory_bytes);

}  // namespace qvr::shell
