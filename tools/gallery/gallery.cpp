/*
 * Shows the toolkit's menus, dialogs, lists, alerts and drawing calls in one interactive program.
 * run_gallery() loops over the menu bar, turns each choice into a number and calls the function
 * that shows that part, then redraws the desktop for the next round. The demonstrations work on
 * the ui and display passed in and hand nothing back, apart from the colour set, which stays
 * changed for what is drawn later.
 */
#include "tools/gallery/gallery.h"

#include <cstdio>
#include <string>
#include <vector>

#include "main/ui/ui.h"
#include "platform/key_codes.h"
#include "platform/painter.h"

namespace qvr::gallery {
namespace {

namespace keys = platform::keys;
using ui::Menu;

// run_gallery() picks its action by the position of menu and item, counted from 1 with the
// separators included: "Status Window" is item 5 of menu 1. Moving or inserting a line here means
// changing the case numbers there.
std::vector<Menu> gallery_menus() {
  return {
      {"Controls",
       1,
       {{"Dialog With Every Control", 1},
        {"List Window", 1},
        {"-"},
        {"Disabled Item", 1, false},
        {"Status Window", 1}}},
      {"Alerts", 1, {{"One Button", 1}, {"Two Buttons", 1}, {"-"}, {"Report Of Several Lines", 1}}},
      {"Pictures", 1, {{"Graphics Test Picture", 1}}},
      {"Colours", 2, {{"Colour Set", 1}, {"Monochrome Set", 1}}},
      {"Exit", 1, {{"Yes: Confirm", 1}, {"No: Cancel", 1}}},
  };
}

// The theme is read anew on each call, so a changed colour set shows at the next redraw. Rows 2 to
// 25 are filled here, and the bar is drawn last.
void draw_desktop(ui::Context& ui, ui::MenuBar& bar) {
  platform::TextBuffer& s = ui.screen();
  s.fill(2, 1, 24, 80, 0xB1, ui.theme().desktop);
  s.fill(25, 1, 25, 80, ' ', ui.theme().menu_bar);
  s.write(25, 23, "Toolkit gallery: Alt + hot letter, F10 or a click", ui.theme().menu_bar);
  bar.draw();
}

void show_help(ui::Context& ui) {
  const std::vector<std::string> lines = {
      "Menus: Alt + highlighted letter, F10, click.",
      "In a menu: arrows, Enter, a hot letter, Esc.",
      "Dialogs: Tab / Shift-Tab between controls,",
      "Enter chooses, Esc cancels; Up / Down move",
      "inside option groups and lists.",
  };
  int h = static_cast<int>(lines.size());
  // The length of the longest lines above; a longer one needs a larger w. With five lines the
  // window spans rows 9 to 15 and columns 19 to 62.
  int w = 44;
  int top = (24 - h) / 2;
  int left = (80 - w) / 2 + 1;
  ui::Window window(ui, {top, left, top + h + 1, left + w - 1}, "HELP");
  for (int k = 1; k <= h; ++k) window.text(k, 1, lines[static_cast<std::size_t>(k - 1)]);
  ui::PushButton& resume = window.button(h + 2, 3, "Resume");
  window.set_default(resume);
  window.set_click_anywhere_chooses_default(true);
  window.run();
}

void every_control_dialog(ui::Context& ui) {
  ui::Window w(ui, {4, 6, 20, 73}, "Every Control");
  w.frame(1, 1, 6, 20, " Baud ", 3);
  ui::OptionGroup& baud = w.option_group();
  // The row follows from the options already in the group, so the four rates land on rows 2 to 5,
  // inside the frame.
  for (const char* b : {"1200", "2400", "4800", "9600"}) baud.add(2 + baud.size(), 3, b);
  baud.select(4);
  w.frame(1, 22, 4, 34, " Port ", 24);
  ui::OptionGroup& port = w.option_group();
  port.add(2, 23, "COM1");
  port.add(3, 23, "COM2");
  ui::CheckBox& save = w.check_box(5, 23, "Save", true);

  w.text(8, 2, "Number:");
  w.frame(7, 10, 9, 15);
  ui::EditField& number = w.edit_field(8, 11, 4, 30, "120");
  w.text(11, 2, "Name:");
  ui::EditField& name = w.edit_field(11, 10, 24, 42, "Plant substation B");

  std::vector<std::string> sites;
  for (int i = 1; i <= 12; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "Site %04d  12/%02d/94 14:30", i, i + 1);
    sites.emplace_back(line);
  }
  ui::ListBox& list = w.list_box(1, 37, 12, 31, sites, "Locations");
  list.select(3);

  ui::PushButton& ok = w.button(15, 3, "Ok");
  ui::PushButton& cancel = w.button(15, 14, "Cancel");
  ui::PushButton& later = w.button(15, 27, "Later");
  later.set_enabled(false);
  // The help entry is plain text with a hot area for F1 over it, not a button. The text takes
  // columns 42 to 54, the area the 11 between its brackets.
  w.text(15, 42, "< Help = F1 >");
  w.hot_area(15, 43, 53, keys::kF1);
  w.set_default(ok);
  w.set_focus(number);

  ui::RunResult result = w.run();
  std::string summary;
  // Leaving the dialog by cancelling and choosing the Cancel button count as the same; otherwise a
  // list line or Ok ended it.
  if (result.cancelled() || result.is(cancel)) {
    summary = "The dialog was cancelled.";
  } else {
    // The port's position in its group is printed as its COM number, so COM1 must stay the first
    // option.
    summary = std::string(result.is(list) ? "A list line was picked." : "Ok was chosen.") +
              "|Baud button" + std::to_string(baud.selected()) + ", port COM" +
              std::to_string(port.selected()) + (save.checked() ? ", save" : ", no save") +
              "|Number " + number.text() + ", name " + name.text() + "|Line" + " " +
              std::to_string(list.selected()) + " of the list";
  }
  // The summary is complete before this, as it reads the controls through references the window
  // handed out.
  w.close();
  ui::AlertOptions options;
  options.beep = false;
  ui::alert(ui, summary, options);
}

void list_window(ui::Context& ui) {
  ui::ListDialog dialog;
  dialog.title = "L O C A T I O N S";
  for (int i = 1; i <= 30; ++i) {
    char line[80];
    // The name is padded to 42 characters so that the dates line up. A line comes to 42 + 1 + 8 +
    // 1 + 8 = 60 characters, within the buffer.
    std::snprintf(line, sizeof line, "%-42s %s %s",
                  ("Location number " + std::to_string(i)).c_str(), "12/06/94", "12:00:00");
    dialog.items.emplace_back(line);
  }
  dialog.preselected = 5;
  int picked = ui::choose_from_list(ui, dialog);
  // Without a positive line number nothing was picked, and no alert follows.
  if (picked > 0) {
    ui::AlertOptions options;
    options.beep = false;
    ui::alert(ui, "You picked line" + std::string(" ") + std::to_string(picked) + ".", options);
  }
}

// Neither window is run as a dialog: both are only filled with text and stay until the wait below
// returns.
void status_window(ui::Context& ui) {
  ui::Window w(ui, {11, 3, 20, 36}, "REMOTE 433's STATUS");
  w.text(2, 2, "Monitoring: On  Active Setup: 1");
  w.text(3, 2, "Main Channels Active:   A B C D");
  w.text(4, 2, "Memory:  57 Events ( 12% Full)");
  w.text(5, 2, "Auto Transfer Mode: Multiple");
  w.text(6, 2, "Last Auto Transfer: None.");
  w.text(8, 2, "Unit Type: 433    Version: 3.10");
  w.text(9, 2, "Site I.D.: Substation B, feeder 4");
  ui::Window note(ui, {15, 50, 16, 70});
  note.wrapped_text(1, 2, "Timeout in 30 seconds...");
  ui::wait_for_any_action(ui);
}

void show_picture(ui::Context& ui, platform::DisplayAdapter& display) {
  // A copy, taken before the switch to graphics and put back only after the return to text mode,
  // so the text screen does not depend on what the mode changes leave in the buffer.
  platform::TextBuffer saved = display.text();
  display.set_mode(platform::VideoMode::Graphics);
  draw_test_picture(display);
  ui::wait_for_any_action(ui);
  display.set_mode(platform::VideoMode::Text);
  display.text() = saved;
}

}  // namespace

void draw_test_picture(platform::DisplayAdapter& display) {
  platform::Painter p(display);
  p.clear_screen(1);
  // Colour bars: the 16 colours with their numbers.
  for (int c = 0; c < 16; ++c) {
    // Bars start 38 pixels apart; the last runs from 590 to 623, inside the 640 columns.
    int x = 20 + c * 38;
    p.filled_box({x, 40}, {x + 33, 120}, c);
    p.box({x, 40}, {x + 33, 120}, 15);
    // Text goes by cells, not pixels: for bar 1, x = 58 gives column 9, which starts at pixel 64.
    // Row 10 starts at y 126, just below the bars.
    p.text(10, x / 8 + 2, std::to_string(c), 15);
  }
  // Line styles.
  const std::uint16_t styles[] = {0xFFFF, 0xF0F0, 0xAAAA, 0xFF18, 0xE4E4};
  for (int i = 0; i < 5; ++i) p.line({20, 150 + i * 12}, {300, 150 + i * 12}, 14, styles[i]);
  // A fan of lines and nested boxes.
  for (int i = 0; i <= 16; ++i) p.line({470, 330}, {340 + i * 17, 150}, i % 15 + 1);
  // Each box lies 10 pixels further in on all sides, down to (60, 260) to (260, 290) in colour 14.
  for (int i = 0; i < 5; ++i)
    p.box({20 + i * 10, 220 + i * 10}, {300 - i * 10, 330 - i * 10}, 10 + i);
  p.text(2, 3, "Graphics test picture: 640 x 350, 16 colours, 8 x 14 text cells", 15, 1);
  p.text(24, 3, "Press any key or click to return", 14);
}

void run_gallery(ui::Context& ui, platform::DisplayAdapter& display) {
  ui::MenuBar bar(ui, gallery_menus());
  bar.set_right_text(70, "Help = F1");
  // The handler refers to the same ui that stores it, and it stays set after the gallery returns.
  ui.on_help = [&ui] { show_help(ui); };
  draw_desktop(ui, bar);
  for (;;) {
    std::optional<ui::MenuChoice> choice = bar.run();
    // No choice does not by itself mean the end: unless a quit was requested, the bar simply runs
    // again.
    if (!choice) {
      if (ui.quit_requested()) return;
      continue;
    }
    // Menu 2, item 4 becomes 24. This is unambiguous only while a menu has fewer than ten lines,
    // as item 10 of menu 1 would give 20.
    switch (choice->menu * 10 + choice->item) {
      case 11:
        every_control_dialog(ui);
        break;
      case 12:
        list_window(ui);
        break;
      case 15:
        status_window(ui);
        break;
      case 21:
        ui::alert(ui, "Invalid Date.");
        break;
      case 22: {
        ui::AlertOptions options;
        options.buttons = {"RETRY", "DISCARD DATA"};
        options.where = ui::Rect{10, 20, 13, 59};
        ui::alert(ui, "WARNING:  DATA IN THE TEMPORARY|FILE WILL BE LOST !!!", options);
        break;
      }
      case 24: {
        ui::AlertOptions options;
        options.buttons = {"Press space bar to continue..."};
        options.where = ui::Rect{9, 17, 15, 64};
        options.beep = false;
        ui::alert(ui,
                  "|There are 57 events in the active location.|They occupied 12% of the 433 "
                  "memory.|The file uses 48.83 kilobytes of disk space.",
                  options);
        break;
      }
      case 31:
        show_picture(ui, display);
        break;
      case 41:
        ui.set_colour_set(ui::ColourSet::Colour);
        break;
      case 42:
        ui.set_colour_set(ui::ColourSet::Monochrome);
        break;
      case 51:
        return;
      // "No: Cancel" (52) arrives here, so the gallery goes on.
      default:
        break;
    }
    draw_desktop(ui, bar);
  }
}

}  // namespace qvr::gallery
