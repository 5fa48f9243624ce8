// The Locations menu screens and the naming of a new location after a transfer or a disk
// read: thin text-mode layers over LocationDatabase. Each screen draws its window, reads the
// user's input through the toolkit, calls the database and shows what the outcome asks for
// (beep, alert, stay or close, the new active location).
#pragma once

#include <functional>

#include "main/database/location_manager.h"
#include "main/ui/context.h"

namespace qvr::database {

// What the screens work with. The shell owns all of it and keeps it alive while a screen runs.
struct LocationScreens {
  ui::Context& ui;
  LocationDatabase& db;
  ActiveLocation& active;
  const DriveMap& drives;
  // Called after the screens changed `active` (to a location or to none): the shell marks the
  // plot data as not valid and writes the name on the status line. May be empty.
  std::function<void()> on_active_changed = {};
  // Puts the screen in front of the user now. The conversion of Create waits for no input, so
  // its progress text would otherwise appear only when it has ended. May be empty.
  std::function<void()> present = {};
};

// Names and converts the received data in TEMP.$$$ into a new location. Returns when the
// location was created, the data were discarded, or the conversion failed.
void run_create_location(LocationScreens&);
// The L O C A T I O N S list: sets the active location, or leaves it unchanged on Esc.
void run_select_location(LocationScreens&);
// Backup, Rename, Delete and Location Size need an active location; without one they run
// Select first, and do nothing when it still leaves none.
void run_backup_location(LocationScreens&);
void run_restore_location(LocationScreens&);
void run_rename_location(LocationScreens&);
void run_delete_location(LocationScreens&);
void run_location_size(LocationScreens&);

}  // namespace qvr::database
