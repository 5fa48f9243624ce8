/*
 * Runs a window that edits one sensor channel at a time directly in the caller's data. The show
 * lambda loads the channel's entry into the controls; leaving a field writes all four back and
 * shows them again, and the option group is written back after events. The Tab position is kept
 * apart from the window's focus, because two stops share one control, and is brought back in line
 * when the focus moves by other means. Activate compares the status word with its value at opening
 * to decide whether the setup must be activated again.
 */
#include "main/comms/setup_sensor_editor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/basic_text.h"
#include "main/ui/canvas.h"
#include "main/ui/edit_field.h"
#include "main/ui/option_group.h"
#include "main/ui/push_button.h"
#include "main/ui/window.h"
#include "platform/key_codes.h"

namespace qvr::comms {

namespace keys = platform::keys;

namespace {

constexpr ui::Rect kWindow{11, 42, 20, 74};
constexpr int kFieldCount = 4;

// Span, zero and sensitivity go into signed 16-bit words; typed values beyond them are pulled
// to the nearest end rather than wrapped into a different number.
int word_value(double value) {
  // Clamping comes before the cast, since converting a double beyond the int range is undefined:
  // 40000 becomes 32767, and 2.5 rounds away from zero to 3.
  return static_cast<int>(std::clamp(std::round(value), -32768.0, 32767.0));
}

std::string trimmed_right(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The Tab stops, in order: the three buttons, the arrows, "On" and "Off" (both on the option
// group) and the four fields.
enum class Stop { Activate, Print, Exit, Up, Down, On, Off, Field1, Field2, Field3, Field4 };
// Must equal the number of Stop enumerators, as Tab wraps by it and after_event searches up to it.
constexpr int kStopCount = 11;

}  // namespace

EditorOutcome run_sensor_setups_editor(SetupEditorContext& editor, SetupsData& data) {
  const int kept_topic = editor.help_topic;
  const std::uint16_t status_at_open = data.sensor_status;
  int channel = 1;
  EditorOutcome outcome;

  ui::Window window(editor.ui, kWindow, "Remote " + editor.unit_type + " Sensor Setups");
  window.text(1, 2, "Sensor Channel S");
  window.text(3, 2, "Status");
  window.text(5, 2, "Span Value......");
  window.text(6, 2, "Zero Value......");
  window.text(7, 2, "Units...........");
  window.text(8, 2, "Sensitivity.....");
  window.text(9, 2, "    -Tab Key Selects Field-");
  ui::PushButton& activate = window.button(10, 2, "Activate");
  ui::PushButton& print = window.button(10, 15, "Print");
  ui::PushButton& exit = window.button(10, 25, "Exit");
  ui::PushButton& up = window.button(1, 21, std::string(1, static_cast<char>(ui::box::kArrowUp)));
  ui::PushButton& down =
      window.button(2, 21, std::string(1, static_cast<char>(ui::box::kArrowDown)));
  ui::OptionGroup& status = window.option_group();
  status.add(3, 10, "On");
  status.add(4, 10, "Off");
  const std::array<int, kFieldCount> lengths{5, 5, 6, 5};
  std::array<ui::EditField*, kFieldCount> fields{};
  for (int i = 0; i < kFieldCount; ++i) {
    fields[static_cast<std::size_t>(i)] =
        &window.edit_field(5 + i, 19, 7, lengths[static_cast<std::size_t>(i)]);
  }
  window.set_default(exit);
  window.set_focus(exit);

  Stop stop = Stop::Exit;
  auto control_of = [&](Stop s) -> ui::Control& {
    switch (s) {
      case Stop::Activate:
        return activate;
      case Stop::Print:
        return print;
      case Stop::Exit:
        return exit;
      case Stop::Up:
        return up;
      case Stop::Down:
        return down;
      case Stop::On:
      case Stop::Off:
        return status;
      default:
        return *fields[static_cast<std::size_t>(static_cast<int>(s) -
                                                static_cast<int>(Stop::Field1))];
    }
  };
  auto field_number = [&](const ui::Control* control) {
    for (int i = 0; i < kFieldCount; ++i) {
      if (fields[static_cast<std::size_t>(i)] == control) return i + 1;
    }
    return 0;
  };
  auto go_to = [&](Stop s) {
    stop = s;
    window.set_focus(control_of(s));
  };
  auto field_stop = [](int number) {
    return static_cast<Stop>(static_cast<int>(Stop::Field1) + number - 1);
  };

  auto show = [&] {
    window.text(1, 18, std::to_string(channel));
    const SensorEntry& entry = data.sensor(channel);
    status.select(data.sensor_on(channel) ? 1 : 2);
    fields[0]->set_text(std::to_string(entry.span));
    fields[1]->set_text(std::to_string(entry.zero));
    fields[2]->set_text(trimmed_right(entry.units));
    fields[3]->set_text(tenths_text(entry.sensitivity_tenths) + "%");
  };
  auto store_fields = [&] {
    SensorEntry& entry = data.sensor(channel);
    entry.span = word_value(basic_val(fields[0]->text()));
    entry.zero = word_value(basic_val(fields[1]->text()));
    entry.units = fields[2]->text();
    // The entry keeps its units at a fixed width, so the blanks trimmed for the field are put
    // back.
    entry.units.resize(kSensorUnitsWidth, ' ');
    // A typed 2.54 becomes 25.4, is stored as 25 and comes back from show() as "2.5%".
    entry.sensitivity_tenths = word_value(basic_val(fields[3]->text()) * 10);
    outcome.send_needed = true;
    show();
  };
  auto change_channel = [&](int step) {
    // Adding the count keeps the remainder from going negative: from channel 1 of 8, step -1 gives
    // (0 - 1 + 8) % 8 + 1 = 8.
    channel = (channel - 1 + step + kSensorChannelCount) % kSensorChannelCount + 1;
    show();
  };

  window.on_focus_left = [&](ui::Control& left) {
    if (field_number(&left) != 0) store_fields();
  };
  window.on_key = [&](int key) {
    if (key == keys::kTab) {
      // From On to Off the focus stays on the same option group and only the stop changes; Field4,
      // the last, wraps to Activate.
      go_to(static_cast<Stop>((static_cast<int>(stop) + 1) % kStopCount));
      return true;
    }
    const bool up_key = key == keys::kUp || key == keys::kPageUp;
    const bool down_key = key == keys::kDown || key == keys::kPageDown;
    const int field = field_number(window.focus());
    if (field != 0) {
      // Here the arrows circle through the four fields, while Tab leads on to the buttons.
      if (up_key) go_to(field_stop(field == 1 ? kFieldCount : field - 1));
      if (down_key || key == keys::kEnter) go_to(field_stop(field == kFieldCount ? 1 : field + 1));
      return up_key || down_key || key == keys::kEnter;
    }
    if (!up_key && !down_key) return false;
    if (window.focus() == &status) {
      status.select(up_key ? 1 : 2);
    } else if (window.focus() == &up || window.focus() == &down) {
      change_channel(up_key ? 1 : -1);
    }
    return true;
  };
  window.after_event = [&] {
    // When a key has just changed the channel, show() has already selected the new channel's
    // status, so this does not carry the old one over.
    data.set_sensor_on(channel, status.selected() == 1);
    // A click may have moved the focus: the Tab order goes on from there.
    ui::Control* focus = window.focus();
    // Comparing controls and not stops keeps Off from being turned into On, since the search below
    // would find On first.
    if (focus != &control_of(stop)) {
      for (int s = 0; s < kStopCount; ++s) {
        if (&control_of(static_cast<Stop>(s)) == focus) {
          stop = static_cast<Stop>(s);
          break;
        }
      }
    }
    editor.help_topic = field_number(focus) != 0 ? kSensorFieldHelpTopic : kSensorSetupsHelpTopic;
  };

  editor.help_topic = kSensorSetupsHelpTopic;
  show();
  for (;;) {
    const ui::RunResult result = window.run();
    if (result.cancelled()) {
      outcome.end = EditorEnd::Escape;
      break;
    }
    if (result.is(activate)) {
      outcome.end = EditorEnd::Activate;
      // Switching a sensor on and off again leaves the word equal and asks for no activation; a
      // stored field still asks for sending on its own.
      if (data.sensor_status != status_at_open) {
        outcome.activate = true;
        outcome.send_needed = true;
      }
      break;
    }
    if (result.is(exit)) {
      outcome.end = EditorEnd::Exit;
      break;
    }
    if (result.is(print)) {
      print_setup_lines(editor, sensor_lines(data, channel));
    } else if (result.is(up)) {
      change_channel(1);
    } else if (result.is(down)) {
      change_channel(-1);
    }
    // Tab goes on from the button just pressed, so after Print it reaches Exit.
    stop = result.is(print) ? Stop::Print : result.is(up) ? Stop::Up : Stop::Down;
  }
  editor.help_topic = kept_topic;
  // Field and status changes are already in data and stay there; only the send request is dropped.
  if (outcome.end != EditorEnd::Activate) outcome.send_needed = false;
  return outcome;
}

}  // namespace qvr::comms
