/*
 * Runs the modal window that edits one channel of a main setup. The channel's raw words are turned
 * into a ShownValues copy in the units of its range; the fields display that copy, leaving a field
 * reads all of them back into it, and picking another range rescales it. The window's handlers
 * work on this shared copy by reference, and the setup is written only after the window has closed
 * through Save.
 */
#include "main/comms/setup_channel_editor.h"

#include <array>
#include <cmath>
#include <string>

#include "common/basic_text.h"
#include "main/ui/edit_field.h"
#include "main/ui/option_group.h"
#include "main/ui/push_button.h"
#include "main/ui/window.h"
#include "platform/key_codes.h"

namespace qvr::comms {

namespace keys = platform::keys;

namespace {

constexpr ui::Rect kWindow{12, 43, 21, 76};
constexpr int kFieldCount = kSetupValueCount + 1;  // the five values and the frequency
constexpr std::array<const char*, kFieldCount> kLabels{"Hi Limit", "Lo Limit", "Sensit.",
                                                       "Impulse",  "Wave",     "Frequency"};

// The channel's values as the window shows them, in the units of its range.
struct ShownValues {
  int range = kRangeOff;
  std::array<double, kSetupValueCount> values{};
  double frequency_hz = 0;

  void limit() {
    for (int v = 0; v < kSetupValueCount; ++v) {
      auto& value = values[static_cast<std::size_t>(v)];
      value = limited_value(static_cast<SetupValue>(v), range, value);
    }
    frequency_hz = limited_frequency(frequency_hz);
  }
  // Another range with the raw values kept.
  void change_range(int new_range) {
    // The factor needs the old range, so it is taken before range is overwritten. From I5 to I30
    // it is 1000 / 100 = 10, and 5.00 becomes 50.0.
    const double factor =
        static_cast<double>(setup_range(range).divisor) / setup_range(new_range).divisor;
    for (double& value : values) value *= factor;
    range = new_range;
    limit();
  }
};

}  // namespace

bool run_channel_editor(SetupEditorContext& editor, MainSetup& setup, int setup_number,
                        int channel) {
  const int kept_topic = editor.help_topic;
  editor.help_topic = kChannelSetupHelpTopic;
  ChannelSetup& chosen = setup.channels[static_cast<std::size_t>(channel)];

  ShownValues shown;
  shown.range = chosen.range_code();
  for (int v = 0; v < kSetupValueCount; ++v) {
    shown.values[static_cast<std::size_t>(v)] = chosen.shown(static_cast<SetupValue>(v));
  }
  shown.frequency_hz = setup.frequency_tenths / 10.0;

  const std::string title = std::string("Channel ") + static_cast<char>('A' + channel) + " Setup";
  ui::Window window(editor.ui, kWindow, title);
  window.frame(2, 2, 10, 11, "Range", 4);
  window.frame(2, 13, 9, 33);
  window.text(1, 2, "Setup Number" + number_text(static_cast<long>(setup_number)));
  for (int i = 0; i < kFieldCount; ++i)
    window.text(3 + i, 14, kLabels[static_cast<std::size_t>(i)]);

  ui::OptionGroup& ranges = window.option_group();
  for (int code = 0; code < kRangeCount; ++code) ranges.add(3 + code, 3, setup_range(code).name);
  // Option numbers start at 1 and range codes at 0, hence the offset here and wherever the
  // selection is read.
  ranges.select(shown.range + 1);
  std::array<ui::EditField*, kFieldCount> fields{};
  for (int i = 0; i < kSetupValueCount; ++i) {
    fields[static_cast<std::size_t>(i)] = &window.edit_field(3 + i, 26, 6, 5);
  }
  fields[kSetupValueCount] = &window.edit_field(8, 26, 4, 3);
  ui::PushButton& save = window.button(10, 14, "Save");
  ui::PushButton& cancel = window.button(10, 23, "Cancel");

  // Gives 1 to 6 for an edit field and 0 for any other control; the Tab order and the help topic
  // are both built on that numbering.
  auto field_number = [&](const ui::Control* control) {
    for (int i = 0; i < kFieldCount; ++i) {
      if (fields[static_cast<std::size_t>(i)] == control) return i + 1;
    }
    return 0;
  };
  auto show = [&] {
    for (int v = 0; v < kSetupValueCount; ++v) {
      fields[static_cast<std::size_t>(v)]->set_text(
          value_text(shown.range, shown.values[static_cast<std::size_t>(v)]));
    }
    fields[kSetupValueCount]->set_text(frequency_text(shown.frequency_hz));
  };
  auto take_fields = [&] {
    for (int v = 0; v < kSetupValueCount; ++v) {
      shown.values[static_cast<std::size_t>(v)] =
          basic_val(fields[static_cast<std::size_t>(v)]->text());
    }
    shown.frequency_hz = basic_val(fields[kSetupValueCount]->text());
    // Limits are applied before the fields are redrawn, so a typed frequency of 12 is replaced on
    // screen by 9.9.
    shown.limit();
    show();
  };
  auto focus_field = [&](int number) {
    window.set_focus(*fields[static_cast<std::size_t>(number - 1)]);
  };

  window.on_focus_left = [&](ui::Control& left) {
    if (field_number(&left) != 0) take_fields();
  };
  window.on_key = [&](int key) {
    const int field = field_number(window.focus());
    if (key == keys::kTab) {
      if (field != 0 && field < kFieldCount) {
        focus_field(field + 1);
      } else if (field == kFieldCount) {
        window.set_focus(save);
      } else if (window.focus() == &save) {
        window.set_focus(cancel);
      } else {
        focus_field(1);
      }
      return true;
    }
    if (field != 0) {
      if (key == keys::kEnter || key == keys::kDown) {
        if (field < kFieldCount) {
          focus_field(field + 1);
        } else {
          window.set_focus(save);
        }
        return true;
      }
      if (key == keys::kUp) {
        if (field > 1) {
          focus_field(field - 1);
        } else {
          window.set_focus(cancel);
        }
        return true;
      }
      return false;
    }
    if (key == keys::kUp || key == keys::kDown) {
      const int next = shown.range + (key == keys::kUp ? -1 : 1);
      // A step past I5 or OFF selects nothing, yet the key still counts as handled. The rescaling
      // is left to after_event, which reacts to the selection however it was changed.
      if (next >= 0 && next < kRangeCount) ranges.select(next + 1);
      return true;
    }
    return false;
  };
  window.after_event = [&] {
    if (ranges.selected() - 1 != shown.range) {
      shown.change_range(ranges.selected() - 1);
      show();
    }
    const int field = field_number(window.focus());
    editor.help_topic = kChannelSetupHelpTopic + field;
  };

  // Stored raw values outside their limits are pulled in before the first display, so Save alone
  // can already change them.
  shown.limit();
  show();
  const ui::RunResult result = window.run();
  // Restored ahead of the return below, so both ways out give the caller its topic back.
  editor.help_topic = kept_topic;
  if (!result.is(save)) return false;

  // The fields were taken when the focus left them for "Save"; the shown values are exact
  // (a range change keeps the raw values, not their pictures).
  for (ChannelSetup& c : setup.channels) c.channel_byte = channel_byte_for(c.range_code());
  chosen.channel_byte = channel_byte_for(shown.range);
  for (int v = 0; v < kSetupValueCount; ++v) {
    chosen.raw[static_cast<std::size_t>(v)] =
        raw_value(shown.values[static_cast<std::size_t>(v)], shown.range);
  }
  // Rounding keeps a product that lands just under a whole tenth from being cut to the one below.
  setup.frequency_tenths = static_cast<int>(std::lround(shown.frequency_hz * 10));
  return true;
}

}  // namespace qvr::comms
