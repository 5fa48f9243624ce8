/*
 * Runs a modal loop that reads the field after each Change until the text parses to a frequency in
 * range, then closes the window and hands the value to the store. Frequencies are passed as whole
 * tenths of a hertz; hertz appear in the field's text.
 */
#include "main/output/default_frequency_dialog.h"

#include <cctype>
#include <cmath>

#include "common/basic_text.h"
#include "main/ui/ui.h"

namespace qvr::output {

namespace {

constexpr int kLowestTenths = 450;
constexpr int kHighestTenths = 650;
constexpr int kFieldWidth = 5;

bool holds_a_number(std::string_view text) {
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

}  // namespace

std::string frequency_hertz_text(int tenths) {
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(std::abs(tenths % 10));
  return text;
}

std::optional<int> parse_frequency_tenths(std::string_view field_text) {
  if (!holds_a_number(field_text)) return std::nullopt;
  // Rounding comes before the range check, so "65.04" becomes 650 and passes while "65.1" becomes
  // 651 and fails. The check is written negated so that a NaN would be refused too.
  const double tenths = std::nearbyint(basic_val(field_text) * 10.0);
  if (!(tenths >= kLowestTenths && tenths <= kHighestTenths)) return std::nullopt;
  return static_cast<int>(tenths);
}

std::optional<int> run_default_frequency_dialog(ui::Context& ui, int current_tenths,
                                                const FrequencyStore& store) {
  // Declared outside the block because the window must be gone before the store's error is shown
  // in an alert.
  std::optional<int> accepted;
  {
    ui::Window window(ui, {10, 19, 14, 61});
    window.text(2, 2, kFrequencyPromptText);
    window.frame(1, 37, 3, 43);
    ui::EditField& field =
        window.edit_field(2, 38, kFieldWidth, kFieldWidth, frequency_hertz_text(current_tenths));
    ui::PushButton& change = window.button(5, 3, kChangeButtonText);
    window.button(5, 32, kCancelButtonText);
    window.set_default(change);
    for (;;) {
      const ui::RunResult result = window.run();
      if (!result.is(change)) return std::nullopt;
      accepted = parse_frequency_tenths(field.text());
      if (accepted) break;
      ui.beep();
      field.set_text(field.text());  // preselected again, so the next digit starts afresh
    }
  }
  if (store) {
    const Status stored = store(*accepted);
    if (!stored.ok()) ui::alert(ui, stored.error());
  }
  return accepted;
}

}  // namespace qvr::output
