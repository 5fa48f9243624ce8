/*
 * Asks for a drive letter, runs the disk read inside a progress window and then shows the alerts
 * the read returned. The reader draws nothing itself: it reports lines through one hook, asks
 * about Esc through another and receives the free space probe as a third. drive_field links the
 * two stages, since the dialog stores the accepted text there and read_data_disk takes its letter
 * from it.
 */
#include "main/database/data_disk_dialog.h"

#include <cctype>

#include "main/database/data_disk_reader.h"
#include "main/ui/alert.h"
#include "main/ui/edit_field.h"
#include "main/ui/push_button.h"
#include "main/ui/window.h"
#include "platform/key_codes.h"

namespace qvr::database {

namespace {

constexpr ui::Rect kDialogRect{10, 19, 14, 61};
constexpr ui::Rect kProgressRect{8, 28, 16, 51};
constexpr const char* kDriveLabel = "Enter source drive letter (A - D)";

// Looks at the input without waiting: true when Esc (or a right click, which stands for Esc)
// is waiting, or the program is being closed. Everything else typed meanwhile is dropped.
bool escape_waiting(ui::Context& ui) {
  while (std::optional<platform::InputEvent> event = ui.wait_event(0)) {
    if (event->kind == platform::InputKind::Quit || event->kind == platform::InputKind::RightPress)
      return true;
    if (event->kind == platform::InputKind::Key && event->key == platform::keys::kEsc) return true;
  }
  return ui.quit_requested();
}

// The drive dialog; false after Cancel or Esc. drive_field holds the accepted letter.
bool ask_for_drive(ui::Context& ui, std::string& drive_field) {
  ui::Window dialog(ui, kDialogRect);
  dialog.text(2, 3, kDriveLabel);
  ui::EditField& field = dialog.edit_field(2, 38, 2, 2, drive_field.substr(0, 2));
  ui::PushButton& read = dialog.button(4, 9, "Read");
  ui::PushButton& cancel = dialog.button(4, 26, "Cancel");
  dialog.set_default(read);
  dialog.set_focus(field);
  for (;;) {
    const ui::RunResult result = dialog.run();
    if (result.cancelled() || result.is(cancel)) return false;
    DriveFieldCheck check = check_drive_field(field.text());
    if (check.drive) {
      drive_field = check.field;
      return true;
    }
    // The caller's string is reset too, so Cancel after a refused letter leaves A there and not
    // the earlier drive.
    drive_field.assign(1, 'A');
    field.set_text(drive_field);
    ui.beep();
  }
}

}  // namespace

// Blanks are removed in front but kept behind, and the first remaining character alone decides: "d
// " gives field "D " and drive 3.
DriveFieldCheck check_drive_field(std::string_view typed) {
  while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
  DriveFieldCheck check;
  for (char c : typed)
    check.field.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  if (!check.field.empty() && check.field[0] >= 'A' && check.field[0] <= 'D') {
    check.drive = check.field[0] - 'A';
  }
  return check;
}

bool run_read_data_disk(ui::Context& ui, platform::Diskette& diskette, const LocationPaths& paths,
                        std::string& drive_field, const FreeSpaceProbe& free_space) {
  if (!ask_for_drive(ui, drive_field)) return false;

  DiskReadOutcome outcome;
  {
    // The inner block closes the progress window before the alerts are shown.
    ui::Window progress(ui, kProgressRect);
    DiskReadHooks hooks;
    hooks.show = [&](const ProgressLine& line) {
      // Clearing first keeps a shorter text from leaving the end of a longer one on the line.
      progress.clear_line(line.line);
      // Column 0 stands for a centred line; other values are literal columns.
      if (line.column == 0) {
        progress.centred_text(line.line, line.text);
      } else {
        progress.text(line.line, line.column, line.text);
      }
    };
    hooks.escape_pressed = [&] { return escape_waiting(ui); };
    hooks.free_space = free_space;
    outcome = read_data_disk(diskette, drive_field, paths, hooks);
  }
  for (const Alert& alert : outcome.alerts) {
    ui::alert(ui, alert.text,
              {.where = ui::Rect{alert.top, alert.left, alert.bottom, alert.right}});
  }
  return outcome.ok() && outcome.transfer_file_written;
}

}  // namespace qvr::database
