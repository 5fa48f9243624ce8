/*
 * Builds the menu bar's contents, ties menu and item numbers to functions, and runs the loop that
 * joins the two. A choice from the bar goes to dispatch, which prepares the shared RunState, looks
 * the pair up in the MenuTable and calls the handler found with the same ShellState. The item
 * numbers are places in the lists of main_menus, separators included, so moving an item there
 * means changing its constant too.
 */
#include "main/shell/main_menu.h"

#include <utility>

#include "main/shell/event_selection_dialogs.h"
#include "main/shell/status_texts.h"
#include "main/ui/alert.h"

namespace qvr::shell {

// The number beside a title or item is the 1-based place of its hot letter: 3 in "Rename Location"
// gives n, as "Restore Location" already has R, and 2 in "Exit" gives x, as "Events" has E.
std::vector<ui::Menu> main_menus() {
  return {
      {"Locations",
       1,
       {{"Select Active Location", 1},
        {"-"},
        {"Backup Location", 1},
        {"Restore Location", 1},
        {"Rename Location", 3},
        {"Delete Location", 1},
        {"-"},
        {"Location Size", 1}}},
      {"Summaries", 1, {{"RMS/Impulse Plot", 1}, {"Frequency Plot", 1}, {"Sensor Plot", 1}}},
      {"Events",
       1,
       {{"View By Number", 9},
        {"View By Date And Time", 9},
        {"-"},
        {"Change Default Frequency", 1}}},
      {"Disk", 1, {{"Read 433 Data Disk", 6}, {"-"}, {"Disk Free Space", 6}}},
      {"Communications",
       1,
       {{"Modem Connection", 1},
        {"Direct Connection", 1},
        {"-"},
        {"Change Parameters", 1},
        {"-"},
        {"Printer Setup", 1}}},
      {"Exit", 2, {{"Yes: Confirm", 1}, {"No: Cancel", 1}}},
  };
}

void MenuTable::set(int menu, int item, MenuHandler handler) {
  // Overwriting in place keeps one entry per pair, so find can stop at its first match.
  for (MenuAction& action : actions_) {
    if (action.menu == menu && action.item == item) {
      action.handler = std::move(handler);
      return;
    }
  }
  actions_.push_back({menu, item, std::move(handler)});
}

const MenuHandler* MenuTable::find(int menu, int item) const {
  for (const MenuAction& action : actions_) {
    // An entry with an empty handler counts as absent, because calling an empty std::function
    // would throw.
    if (action.menu == menu && action.item == item && action.handler) return &action.handler;
  }
  return nullptr;
}

MenuTable shell_menu_table(std::function<std::uint64_t()> free_memory_bytes) {
  MenuTable table;
  table.set(kEventsMenu, items::kViewByNumber, view_by_number);
  table.set(kEventsMenu, items::kViewByDateAndTime, view_by_date_and_time);
  // The memory figure is asked for at each choice, not when the table is built; without a function
  // it is 0.
  table.set(kDiskMenu, items::kDiskFreeSpace, [free_memory_bytes](ShellState& state) {
    show_disk_free_space(state, free_memory_bytes ? free_memory_bytes() : 0);
  });
  table.set(kExitMenu, items::kYesConfirm, [](ShellState& state) { state.run.quit = true; });
  return table;
}

void dispatch(ShellState& state, const MenuTable& table, ui::MenuChoice choice) {
  const bool graphics_item = choice.menu == kSummariesMenu || choice.menu == kEventsMenu;
  if (graphics_item) {
    state.run.event_display_scale.automatic = true;
    state.run.trend_plot_scale.automatic = true;
    state.run.help_key_suspended = true;
  }
  if (choice.menu == kEventsMenu) state.run.plot_data_valid = false;
  // The flags above come first so that the handler already sees them.
  if (const MenuHandler* handler = table.find(choice.menu, choice.item)) (*handler)(state);
  state.run.help_key_suspended = false;
  state.run.help_topic = 1;
}

void run_main_loop(ShellState& state, ui::MenuBar& bar, const MenuTable& table) {
  while (!state.run.quit && !state.ui.quit_requested()) {
    // An empty result dispatches nothing and the end conditions are tested again.
    const std::optional<ui::MenuChoice> choice = bar.run();
    if (choice) dispatch(state, table, *choice);
  }
}

void show_disk_free_space(ShellState& state, std::uint64_t free_memory_bytes) {
  // A drive whose free space cannot be read reports 0 bytes, as the system call would.
  const std::uint64_t free =
      state.free_space ? state.free_space(state.program_directory).value_or(0) : 0;
  ui::alert(state.ui, disk_free_text(state.drives.current_drive, free, free_memory_bytes),
            {.beep = false});
}

}  // namespace qvr::shell
