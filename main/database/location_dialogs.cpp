#include "main/database/location_dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "main/ui/alert.h"
#include "main/ui/edit_field.h"
#include "main/ui/list_dialog.h"
#include "main/ui/push_button.h"
#include "main/ui/window.h"

namespace qvr::database {

namespace {

constexpr ui::Rect kCreateRect{10, 16, 14, 63};
constexpr ui::Rect kBackupRect{10, 19, 14, 61};
constexpr ui::Rect kRestoreRect{10, 21, 14, 58};
constexpr ui::Rect kRenameRect{10, 19, 14, 61};
constexpr ui::Rect kDeleteRect{10, 19, 14, 60};

constexpr int kNameFieldShown = 28;
constexpr int kStatusLine = 5;  // the dialogs' last line: progress and working texts
constexpr int kCreateStatusWidth = 46;
constexpr double kPresentInterval = 0.05;  // seconds between screen updates of the progress
constexpr const char* kTransferKept = "The received data are kept in TEMP.$$$.";

// Longest alert line before it is broken at a blank, and the screen area an alert may take:
// its frame and shadow (two columns right, one row down) stay on the screen, row 25 for the
// status line.
constexpr int kLongestAlertLine = 70;
constexpr int kFirstAlertColumn = 2;
constexpr int kLastAlertColumn = 77;
constexpr int kFirstAlertRow = 2;
constexpr int kLastAlertRow = 22;

bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// Breaks a line longer than kLongestAlertLine at blanks.
std::vector<std::string> broken_line(const std::string& line) {
  std::vector<std::string> out;
  std::string rest = line;
  while (static_cast<int>(rest.size()) > kLongestAlertLine) {
    std::size_t cut = rest.rfind(' ', kLongestAlertLine);
    if (cut == std::string::npos || cut == 0) cut = kLongestAlertLine;
    out.push_back(rest.substr(0, cut));
    rest.erase(0, rest[cut] == ' ' ? cut + 1 : cut);
  }
  out.push_back(rest);
  return out;
}

// The alert's own window, grown (about its middle, staying on the screen) when the text has
// more or longer lines than it holds. The fixed messages fit their windows and keep them
// exactly; file errors and the like carry texts of any length.
struct FittedAlert {
  std::string text;
  ui::Rect where;
};

FittedAlert fitted(const Alert& alert, const std::vector<std::string>& buttons) {
  std::vector<std::string> lines;
  for (const std::string& line : ui::alert_lines(alert.text)) {
    for (std::string& part : broken_line(line)) lines.push_back(std::move(part));
  }
  FittedAlert out;
  for (std::size_t i = 0; i < lines.size(); ++i) out.text += (i == 0 ? "" : "|") + lines[i];

  // Every line and the button row with at least one blank on either side.
  int wanted_width = -2;
  for (const std::string& b :
       buttons.empty() ? std::vector<std::string>{std::string(ui::kPressSpaceBar)} : buttons) {
    wanted_width += static_cast<int>(b.size()) + 4 + 2;
  }
  for (const std::string& line : lines)
    wanted_width = std::max(wanted_width, static_cast<int>(line.size()));
  wanted_width += 2;
  ui::Rect where{alert.top, alert.left, alert.bottom, alert.right};
  if (where.width() < wanted_width) {
    const int extra = wanted_width - where.width();
    where.column1 -= extra / 2;
    where.column2 += extra - extra / 2;
  }
  if (where.column1 < kFirstAlertColumn) {
    where.column2 += kFirstAlertColumn - where.column1;
    where.column1 = kFirstAlertColumn;
  }
  if (where.column2 > kLastAlertColumn) {
    where.column1 = std::max(kFirstAlertColumn, where.column1 - (where.column2 - kLastAlertColumn));
    where.column2 = kLastAlertColumn;
  }
  // The text lines, a blank line and the button line.
  const int rows = static_cast<int>(lines.size()) + 2;
  if (where.height() < rows) where.row2 = where.row1 + rows - 1;
  if (where.row2 > kLastAlertRow) {
    where.row1 = std::max(kFirstAlertRow, where.row1 - (where.row2 - kLastAlertRow));
    where.row2 = kLastAlertRow;
  }
  out.where = where;
  return out;
}

void show_alert(ui::Context& ui, const Alert& alert, bool beep = true,
                std::vector<std::string> buttons = {}) {
  const FittedAlert shown = fitted(alert, buttons);
  ui::alert(ui, shown.text, {.where = shown.where, .buttons = std::move(buttons), .beep = beep});
}

// Every change and every pick, even of the location already active, makes the shell reload
// the plot data and rewrite the status line.
void set_active(LocationScreens& s, const ActiveLocation& active) {
  s.active = active;
  if (s.on_active_changed) s.on_active_changed();
}

// The screens that work on the active location offer Select first when there is none.
bool have_active_location(LocationScreens& s) {
  if (!s.active.present()) run_select_location(s);
  return s.active.present();
}

// Shows what a dialog's operation asks for and takes its new active location.
void apply(LocationScreens& s, const DialogOutcome& outcome) {
  if (outcome.alert) {
    show_alert(s.ui, *outcome.alert, outcome.beep);
  } else if (outcome.beep) {
    s.ui.beep();
  }
  if (outcome.new_active) set_active(s, *outcome.new_active);
}

// The drive letter dialog of Backup and Restore: a one-character field preset to "A". The
// operation runs on each press of the first button until it closes the dialog.
using DriveOperation = std::function<DialogOutcome(
    const std::string& field, const std::function<void(const std::string&)>& working)>;

void run_drive_dialog(LocationScreens& s, const ui::Rect& rect, std::string_view label,
                      std::string_view action, int field_column, int action_column,
                      int cancel_column, const DriveOperation& operation) {
  ui::Window dialog(s.ui, rect);
  dialog.text(2, 3, label);
  // One character; the field shows a second cell so the cursor can stand after the letter.
  ui::EditField& field = dialog.edit_field(2, field_column, 2, 1, "A");
  ui::PushButton& go = dialog.button(4, action_column, action);
  ui::PushButton& cancel = dialog.button(4, cancel_column, "Cancel");
  dialog.set_default(go);
  dialog.set_focus(field);
  for (;;) {
    const ui::RunResult result = dialog.run();
    if (result.cancelled() || result.is(cancel)) return;
    const DialogOutcome outcome = operation(field.text(), [&](const std::string& text) {
      go.set_enabled(false);
      cancel.set_enabled(false);
      dialog.clear_line(kStatusLine);
      dialog.centred_text(kStatusLine, text);
      if (s.present) s.present();
    });
    if (outcome.action == DialogAction::close) {
      dialog.close();
      apply(s, outcome);
      return;
    }
    apply(s, outcome);
    // Staying: the letter is preselected again, so the next one typed replaces it.
    field.set_text(field.text());
  }
}

}  // namespace

void run_select_location(LocationScreens& s) {
  const SelectList select = s.db.select_list();
  if (select.alert) {
    show_alert(s.ui, *select.alert);
    return;
  }
  const int picked = ui::choose_from_list(
      s.ui, {.title = SelectList::kTitle, .items = select.lines, .width = SelectList::kWidth});
  if (picked < 1 || picked > static_cast<int>(select.entries.size())) return;
  set_active(s, ActiveLocation::of(select.entries[static_cast<std::size_t>(picked - 1)]));
}

void run_create_location(LocationScreens& s) {
  ui::Window dialog(s.ui, kCreateRect);
  dialog.text(2, 3, "Location name");
  ui::EditField& name = dialog.edit_field(2, 18, kNameFieldShown, kLocationNameWidth);
  ui::PushButton& create = dialog.button(4, 10, "Create");
  ui::PushButton& cancel = dialog.button(4, 29, "Cancel");
  dialog.set_default(create);
  dialog.set_focus(name);
  // The received data exist only in TEMP.$$$: Esc must not throw them away.
  dialog.set_escape_cancels(false);

  for (;;) {
    const ui::RunResult result = dialog.run();
    // Closing the program keeps TEMP.$$$ as it is.
    if (s.ui.quit_requested() || result.cancelled()) return;
    if (result.is(cancel)) {
      const Alert warning = LocationDatabase::cancel_warning();
      const int chosen = ui::alert(
          s.ui, warning.text,
          {.where = ui::Rect{warning.top, warning.left, warning.bottom, warning.right},
           .buttons = {LocationDatabase::kRetryButton, LocationDatabase::kDiscardButton}});
      if (chosen != 2) continue;  // RETRY, or Esc: back to the name
      dialog.close();
      if (Status discarded = s.db.discard_transfer_file(); !discarded) {
        show_alert(s.ui, Alert{discarded.error(), 11, 13, 20, 60});
      }
      return;
    }
    if (blank(name.text())) {
      s.ui.beep();
      continue;
    }
    break;
  }

  create.set_enabled(false);
  cancel.set_enabled(false);
  double last_present = s.ui.now_seconds();
  bool presented = false;
  const CreateOutcome outcome = s.db.create(name.text(), [&](const std::string& text) {
    dialog.clear(kStatusLine, 2, kCreateStatusWidth);
    dialog.centred_text(kStatusLine, text);
    // Without a clock every text is shown; with one, no more than kPresentInterval apart.
    const double now = s.ui.now_seconds();
    if (s.present && (!s.ui.has_clock() || !presented || now - last_present >= kPresentInterval)) {
      s.present();
      presented = true;
      last_present = now;
    }
  });

  if (outcome.result != CreateResult::created) {
    dialog.close();
    if (outcome.result == CreateResult::conversion_failed) set_active(s, ActiveLocation::none());
    if (outcome.result == CreateResult::already_listed) set_active(s, outcome.active);
    if (outcome.alert) {
      Alert alert = *outcome.alert;
      if (outcome.transfer_file_kept) alert.text += std::string("|") + kTransferKept;
      show_alert(s.ui, alert, outcome.beep);
    }
    return;
  }

  set_active(s, outcome.active);
  s.ui.beep();
  dialog.clear(kStatusLine, 2, kCreateStatusWidth);
  dialog.centred_text(kStatusLine, LocationDatabase::kCreatedMessage);
  s.ui.screen().show_cursor(false);
  ui::wait_for_any_action(s.ui);
}

void run_backup_location(LocationScreens& s) {
  if (!have_active_location(s)) return;
  run_drive_dialog(
      s, kBackupRect, "Enter destination drive letter", "Backup", 35, 8, 26,
      [&](const std::string& field, const std::function<void(const std::string&)>& working) {
        return s.db.backup(s.active, field, s.drives, working);
      });
}

void run_restore_location(LocationScreens& s) {
  run_drive_dialog(
      s, kRestoreRect, "Enter source drive letter", "Restore", 30, 6, 23,
      [&](const std::string& field, const std::function<void(const std::string&)>& working) {
        return s.db.restore(field, s.drives, working);
      });
}

void run_rename_location(LocationScreens& s) {
  if (!have_active_location(s)) return;
  ui::Window dialog(s.ui, kRenameRect);
  dialog.text(2, 3, "New name");
  ui::EditField& name = dialog.edit_field(2, 13, kNameFieldShown, kLocationNameWidth);
  ui::PushButton& rename = dialog.button(4, 8, "Rename");
  ui::PushButton& cancel = dialog.button(4, 26, "Cancel");
  dialog.set_default(rename);
  dialog.set_focus(name);
  const ui::RunResult result = dialog.run();
  if (result.cancelled() || result.is(cancel)) return;
  const DialogOutcome outcome = s.db.rename(s.active, name.text());
  dialog.close();
  apply(s, outcome);
}

void run_delete_location(LocationScreens& s) {
  if (!have_active_location(s)) return;
  DialogOutcome outcome;
  {
    ui::Window dialog(s.ui, kDeleteRect);
    dialog.centred_text(2, LocationDatabase::kDeleteQuestion);
    ui::PushButton& remove = dialog.button(4, 8, "Delete");
    ui::PushButton& cancel = dialog.button(4, 25, "Cancel");
    dialog.set_default(remove);
    s.ui.beep();
    const ui::RunResult result = dialog.run();
    if (result.cancelled() || result.is(cancel)) return;
    outcome = s.db.remove(s.active);
  }
  apply(s, outcome);
  if (outcome.run_select) run_select_location(s);
}

void run_location_size(LocationScreens& s) {
  if (!have_active_location(s)) return;
  const Result<SizeReport> report = s.db.size_report(s.active);
  if (!report) {
    show_alert(s.ui, Alert{report.error(), 11, 13, 20, 60});
    return;
  }
  show_alert(s.ui, report->alert, false, {SizeReport::kButton});
}

}  // namespace qvr::database
