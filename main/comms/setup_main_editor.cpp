/*
 * Runs a window over the main setups in the caller's data, one shown at a time, and reports how
 * the user left it. Keys and arrow buttons page through one lambda that changes the shown number,
 * the caller's setup_number and the screen together. Channel letters and buttons open the channel
 * editor on the shown setup, and a true result from it is remembered until the window closes. The
 * loop ends on Esc, Activate or Exit, and each settles setup_number in its own way before the help
 * topic is put back.
 */
#include "main/comms/setup_main_editor.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <string>

#include "main/comms/setup_channel_editor.h"
#include "main/ui/canvas.h"
#include "main/ui/push_button.h"
#include "main/ui/window.h"
#include "platform/key_codes.h"

namespace qvr::comms {

namespace keys = platform::keys;

namespace {

constexpr ui::Rect kWindow{11, 42, 20, 75};
constexpr std::array<const char*, 8> kLabels{"Setup Number", "Channel", "Range",   "Hi Limit",
                                             "Lo Limit",     "Sensit.", "Impulse", "Wave"};

int next_setup(int number) { return number >= kMainSetupCount ? 1 : number + 1; }
int previous_setup(int number) { return number <= 1 ? kMainSetupCount : number - 1; }

void show_setup(ui::Window& window, const MainSetup& setup, int number) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", number);
  window.text(1, 15, digits);
  window.text(3, 11, range_names_text(setup));
  for (int v = 0; v < kSetupValueCount; ++v) {
    // Value 0 goes to row 4, beside "Hi Limit", so the SetupValue order must match the labels from
    // there down.
    window.text(4 + v, 11, channel_values_text(setup, static_cast<SetupValue>(v)));
  }
  window.text(9, 13, frequency_text(setup.frequency_tenths / 10.0));
}

}  // namespace

EditorOutcome run_main_setups_editor(SetupEditorContext& editor, SetupsData& data,
                                     int& setup_number) {
  const int kept_topic = editor.help_topic;
  const int active_number = setup_number;
  // A number outside the range opens setup 1, but setup_number itself is untouched until the user
  // pages or activates.
  int shown = setup_number >= 1 && setup_number <= kMainSetupCount ? setup_number : 1;
  EditorOutcome outcome;

  ui::Window window(editor.ui, kWindow, "Remote " + editor.unit_type + " Main Setups");
  for (std::size_t i = 0; i < kLabels.size(); ++i)
    window.text(static_cast<int>(i) + 1, 2, kLabels[i]);
  window.text(9, 2, "Frequency");
  window.text(9, 17, "(All Channels)");
  ui::PushButton& activate = window.button(10, 2, "Activate");
  ui::PushButton& print = window.button(10, 15, "Print");
  ui::PushButton& exit = window.button(10, 25, "Exit");
  ui::PushButton& down =
      window.button(1, 18, std::string(1, static_cast<char>(ui::box::kArrowDown)));
  ui::PushButton& up = window.button(1, 24, std::string(1, static_cast<char>(ui::box::kArrowUp)));
  std::array<ui::PushButton*, kMainChannelCount> channels{};
  for (int c = 0; c < kMainChannelCount; ++c) {
    // Columns 11, 17, 23 and 29 put each letter at the start of its channel's six-column slot in
    // the rows below.
    channels[static_cast<std::size_t>(c)] =
        &window.button(2, 11 + 6 * c, std::string(1, static_cast<char>('A' + c)));
  }
  window.set_default(exit);
  window.set_focus(exit);
  window.set_cursor_always_shown(true);

  auto edit_channel = [&](int channel) {
    // The flag is only ever set here, so leaving a later channel unsaved does not lose an earlier
    // save.
    if (run_channel_editor(editor, data.main_setup(shown), shown, channel))
      outcome.send_needed = true;
    editor.help_topic = kMainSetupsHelpTopic;
    show_setup(window, data.main_setup(shown), shown);
  };
  auto page = [&](int number) {
    shown = number;
    // The caller's number follows every page turn, which is why Exit has to restore it and Esc can
    // leave it alone.
    setup_number = shown;
    show_setup(window, data.main_setup(shown), shown);
  };
  window.on_key = [&](int key) {
    const int letter = key < 128 ? std::toupper(key) : 0;
    if (letter >= 'A' && letter <= 'D') {
      edit_channel(letter - 'A');
      return true;
    }
    if (key == keys::kUp || key == keys::kPageUp) {
      page(next_setup(shown));
      return true;
    }
    if (key == keys::kDown || key == keys::kPageDown) {
      page(previous_setup(shown));
      return true;
    }
    return false;
  };

  editor.help_topic = kMainSetupsHelpTopic;
  show_setup(window, data.main_setup(shown), shown);
  for (;;) {
    const ui::RunResult result = window.run();
    if (result.cancelled()) {
      outcome.end = EditorEnd::Escape;
      break;
    }
    if (result.is(activate)) {
      outcome.end = EditorEnd::Activate;
      outcome.activate = true;
      // Needed when the window opened on 1 for an out-of-range number and the user never paged.
      setup_number = shown;
      break;
    }
    if (result.is(exit)) {
      outcome.end = EditorEnd::Exit;
      setup_number = active_number;
      break;
    }
    if (result.is(print)) {
      print_setup_lines(editor, main_setup_lines(data.main_setup(shown), shown));
    } else if (result.is(up)) {
      page(next_setup(shown));
    } else if (result.is(down)) {
      page(previous_setup(shown));
    } else {
      for (int c = 0; c < kMainChannelCount; ++c) {
        if (result.is(*channels[static_cast<std::size_t>(c)])) edit_channel(c);
      }
    }
  }
  editor.help_topic = kept_topic;
  // Nothing in data is rolled back here; only the request to send is dropped.
  if (outcome.end != EditorEnd::Activate) outcome.send_needed = false;
  return outcome;
}

}  // namespace qvr::comms
