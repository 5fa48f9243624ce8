/*
 * Edits one ConfigRecord in place through a modal window. The record is copied first, then frames,
 * option groups, edit fields and buttons are built from its values, and run() blocks until a
 * control or Esc ends it. Texts and options reach the record by two routes: texts during the run,
 * through the focus handler, and option choices after it, when Ok or Save closed the window. Every
 * other ending writes the first copy back. Save also writes the record to disk once the window is
 * closed.
 */
#include "main/comms/change_parameters_dialog.h"

#include <array>
#include <cctype>
#include <string>

#include "main/ui/alert.h"
#include "main/ui/edit_field.h"
#include "main/ui/option_group.h"
#include "main/ui/push_button.h"
#include "main/ui/window.h"
#include "platform/key_codes.h"

namespace qvr::comms {

namespace {

constexpr ui::Rect kWindow{4, 4, 21, 75};

// Each char goes through unsigned char because toupper is undefined for negative values other than
// EOF, which bytes above 127 give where char is signed.
std::string upper_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The pointers refer to controls made by the window, so a Fields must not be used after that
// window is gone.
struct Fields {
  ui::EditField* direct_string;
  ui::EditField* direct_file;
  ui::EditField* modem_string;
  ui::EditField* modem_file;
  ui::EditField* prefix;
  ui::EditField* number;

  // Compares addresses, not contents: two fields with the same text are still different controls.
  bool holds(const ui::Control& control) const {
    for (const ui::EditField* f :
         {direct_string, direct_file, modem_string, modem_file, prefix, number}) {
      if (f == &control) return true;
    }
    return false;
  }

  // Writes all six texts whichever field was left, so zero-filled texts turn into blanks as soon
  // as one field is left. For example "chan.ini" is stored as "CHAN.INI" plus four blanks, 12
  // characters.
  void copy_into(shell::ConfigRecord& config) const {
    config.direct.init_string = shell::padded_field(direct_string->text(), shell::kInitStringWidth);
    config.direct.init_file_name =
        shell::padded_field(upper_case(direct_file->text()), shell::kInitFileNameWidth);
    config.modem.init_string = shell::padded_field(modem_string->text(), shell::kInitStringWidth);
    config.modem.init_file_name =
        shell::padded_field(upper_case(modem_file->text()), shell::kInitFileNameWidth);
    config.phone_prefix = shell::padded_field(prefix->text(), shell::kPhoneTextWidth);
    config.phone_number = shell::padded_field(number->text(), shell::kPhoneTextWidth);
  }
};

// A group of option buttons at (line, column) places, showing the stored choice `value`.
ui::OptionGroup& options(ui::Window& window, std::initializer_list<std::pair<int, int>> places,
                         std::initializer_list<const char*> labels, int value) {
  ui::OptionGroup& group = window.option_group();
  // Labels advance in step with the places and their number is not checked, so a caller must pass
  // at least one label per place.
  auto label = labels.begin();
  for (const auto& [line, column] : places) group.add(line, column, *label++);
  // Choices count from 1 in the order of the places: a stored baud_index of 3 marks "4800".
  group.select(value);
  return group;
}

}  // namespace

ParametersOutcome run_change_parameters(ui::Context& ui, shell::ConfigRecord& config,
                                        const std::filesystem::path& program_directory,
                                        int& help_topic) {
  // A full copy is needed because the focus handler changes config while the window is still open.
  const shell::ConfigRecord kept = config;
  const int kept_topic = help_topic;
  help_topic = kChangeParametersHelpTopic;

  ui::Window window(ui, kWindow, {},
                    ui::WindowStyle{ui::WindowKind::Dialog, ui::FrameStyle::Single, true});
  window.frame(0, 0, 14, 36, " DIRECT CONNECT ", 10);
  window.frame(0, 37, 19, 73, " MODEM CONNECT ", 48);
  window.frame(1, 1, 7, 35, " Channel Initialization ", 6);
  window.frame(8, 6, 13, 15, " Baud ", 9);
  window.frame(8, 21, 11, 30, " Port ", 23);
  window.frame(1, 38, 7, 72, " Modem Initialization ", 44);
  window.frame(8, 38, 13, 47, " Baud ", 40);
  window.frame(8, 50, 11, 59, " Port ", 52);
  window.frame(8, 62, 11, 72, " Dial ", 64);
  window.frame(14, 38, 18, 72, " Phone Number ", 48);
  window.text(15, 39, "Prefix:");
  window.text(17, 39, "Number:");
  window.text(18, 11, "< Help = F1 >");
  // The 13 characters of the help text take columns 11 to 23, so 12 to 22 is the part between the
  // angle brackets.
  window.hot_area(18, 12, 22, platform::keys::kF1);

  // Made in the Tab order; the option and command buttons are numbered 1 to 23 that way.
  ui::OptionGroup& direct_init = options(window, {{2, 2}, {4, 2}, {6, 2}},
                                         {"None", "String:", "File:"}, config.direct.init_choice);
  Fields fields{};
  // The field shows 20 cells, but its length limit is the stored width, the same constant that
  // copy_into pads to.
  fields.direct_string = &window.edit_field(4, 14, 20, static_cast<int>(shell::kInitStringWidth),
                                            shell::field_text(config.direct.init_string));
  fields.direct_file = &window.edit_field(6, 14, 13, static_cast<int>(shell::kInitFileNameWidth),
                                          shell::field_text(config.direct.init_file_name));
  ui::OptionGroup& direct_baud =
      options(window, {{9, 7}, {10, 7}, {11, 7}, {12, 7}}, {"1200", "2400", "4800", "9600"},
              config.direct.baud_index);
  ui::OptionGroup& direct_port =
      options(window, {{9, 22}, {10, 22}}, {"COM1", "COM2"}, config.direct.port);
  ui::OptionGroup& modem_init = options(window, {{2, 39}, {4, 39}, {6, 39}},
                                        {"None", "String:", "File:"}, config.modem.init_choice);
  fields.modem_string = &window.edit_field(4, 51, 20, static_cast<int>(shell::kInitStringWidth),
                                           shell::field_text(config.modem.init_string));
  fields.modem_file = &window.edit_field(6, 51, 13, static_cast<int>(shell::kInitFileNameWidth),
                                         shell::field_text(config.modem.init_file_name));
  ui::OptionGroup& modem_baud = options(window, {{9, 39}, {10, 39}, {11, 39}, {12, 39}},
                                        {"1200", "2400", "4800", "9600"}, config.modem.baud_index);
  ui::OptionGroup& modem_port =
      options(window, {{9, 51}, {10, 51}}, {"COM1", "COM2"}, config.modem.port);
  ui::OptionGroup& dial =
      options(window, {{9, 63}, {10, 63}}, {"Tone", "Pulse"}, config.dial_method);
  fields.prefix = &window.edit_field(15, 47, 24, static_cast<int>(shell::kPhoneTextWidth),
                                     shell::field_text(config.phone_prefix));
  fields.number = &window.edit_field(17, 47, 24, static_cast<int>(shell::kPhoneTextWidth),
                                     shell::field_text(config.phone_number));
  ui::PushButton& ok = window.button(16, 2, "Ok");
  ui::PushButton& cancel = window.button(16, 12, "Cancel");
  ui::PushButton& save = window.button(16, 26, "Save");
  (void)cancel;

  // These links are set after all controls exist, since some targets, such as the baud groups and
  // Ok, are made later than the fields that point to them.
  fields.direct_string->set_enter_moves_to(fields.direct_file);
  fields.direct_file->set_enter_moves_to(&direct_baud);
  fields.modem_string->set_enter_moves_to(fields.modem_file);
  fields.modem_file->set_enter_moves_to(&modem_baud);
  fields.prefix->set_enter_moves_to(fields.number);
  fields.number->set_enter_moves_to(&ok);

  // Runs for any control that loses the focus, so the check matters: without it, leaving a button
  // or option group would turn never edited texts into blanks.
  window.on_focus_left = [&](ui::Control& left) {
    if (fields.holds(left)) fields.copy_into(config);
  };
  window.set_default(ok);
  window.set_focus(ok);
  window.set_cursor_always_shown(true);

  const ui::RunResult result = window.run();
  ui.screen().show_cursor(false);

  // Whatever is neither Ok nor Save counts as a cancel, which is why the Cancel button needs no
  // test of its own.
  if (result.cancelled() || (!result.is(ok) && !result.is(save))) {
    config = kept;
    window.close();
    ui.screen().show_cursor(false);
    help_topic = kept_topic;
    return ParametersOutcome::Cancelled;
  }
  // Choices are read before the window closes. Until here config still holds the old ones, while
  // the texts have already been copied.
  config.direct.init_choice = direct_init.selected();
  config.direct.baud_index = direct_baud.selected();
  config.direct.port = direct_port.selected();
  config.modem.init_choice = modem_init.selected();
  config.modem.baud_index = modem_baud.selected();
  config.modem.port = modem_port.selected();
  config.dial_method = dial.selected();
  window.close();
  ui.screen().show_cursor(false);

  ParametersOutcome outcome = ParametersOutcome::Kept;
  if (result.is(save)) {
    // Saving comes after close(), so an alert appears without the dialog behind it. The help topic
    // is still that of the dialog then, and config keeps the edits even if the write fails.
    const Status saved = shell::save_config(program_directory, config);
    outcome = saved ? ParametersOutcome::Saved : ParametersOutcome::SaveFailed;
    if (!saved) ui::alert(ui, saved.error());
  }
  help_topic = kept_topic;
  return outcome;
}

}  // namespace qvr::comms
