/*
 * Draws the limits box in two layers and edits one limit at a time. The frame carries blanks where
 * the switch mark and the numbers go, so it is drawn first and the fields over it; later changes
 * need just the fields again. run_popup_keys turns clicks into keys and passes them to the popup's
 * handler, which decides what closes it.
 */
#include "main/output/fixed_limits_box.h"

#include <optional>
#include <string>
#include <string_view>

#include "common/basic_text.h"
#include "common/print_picture.h"
#include "main/output/graphics_line_input.h"
#include "platform/cp437_text.h"
#include "platform/event_pump.h"

namespace qvr::output {
namespace {

// Equals the length of the picture "######.#", so the edit field covers the number exactly.
constexpr int kLimitWidth = 8;
constexpr std::string_view kLimitPicture = "######.#";
constexpr std::string_view kLimitCharacters = "0123456789.-";

std::string cp437(std::string_view utf8) { return platform::utf8_to_cp437(utf8); }

std::string limit_text(float value) {
  return print_picture(kLimitPicture, static_cast<double>(value));
}

// The picture pads on the left, so "   120.0" is offered for editing as "120.0"; text of blanks
// alone becomes empty.
std::string without_leading_blanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

void draw_fixed_limits_frame(PopupArea& area, const GraphicsColours& colours,
                             const FixedLimitsBox& box) {
  const int text = colours.text;
  const int hot = colours.highlight;
  const int column = box.box_column;
  area.text({box.fixed_line, column}, cp437("┌ [ ] Fixed Limits ────┐"), text);
  area.text({box.fixed_line, column + 6}, "F", hot);
  area.text({box.high_line(), column}, cp437("│ High Limit:          │"), text);
  area.text({box.high_line(), column + 2}, "H", hot);
  area.text({box.low_line(), column}, cp437("│ Low  Limit:          │"), text);
  area.text({box.low_line(), column + 2}, "L", hot);
  area.text({box.low_line() + 1, column}, cp437("└──────────────────────┘"), text);
}

void draw_fixed_limits_fields(PopupArea& area, const GraphicsColours& colours,
                              const FixedLimitsBox& box, bool fixed_limits, float high_limit,
                              float low_limit) {
  const int limit_column = box.limit_column;
  area.text({box.fixed_line, box.box_column + 3}, fixed_limits ? "X" : " ", colours.highlight);
  area.text({box.high_line(), limit_column}, limit_text(high_limit), colours.text);
  area.text({box.low_line(), limit_column}, limit_text(low_limit), colours.text);
}

// The chosen limit alone changes, corrected against the other one. The screen keeps the text as
// typed, so a corrected value shows once draw_fixed_limits_fields is called again.
void edit_fixed_limit(PopupIo& io, PopupArea& area, const FixedLimitsBox& box, bool high,
                      float& high_limit, float& low_limit) {
  const GraphicsColours& colours = io.screen.colours();
  const int line = high ? box.high_line() : box.low_line();
  float& limit = high ? high_limit : low_limit;
  const LineInputField field{area.pixel_of({line, box.limit_column}), kLimitWidth, kLimitCharacters,
                             colours.background, colours.text};
  const std::optional<std::string> typed = read_graphics_line(
      io.screen.console(), io.screen.painter(), field, without_leading_blanks(limit_text(limit)));
  if (!typed) return;
  const auto value = static_cast<float>(basic_val(*typed));
  limit = high ? corrected_high_limit(value, low_limit) : corrected_low_limit(value, high_limit);
}

int run_popup_keys(PopupIo& io, const PopupArea& area, std::span<const int> keys_by_line,
                   const std::function<int(int)>& handle) {
  platform::Console& console = io.screen.console();
  for (;;) {
    int key = console.keys().wait_for_key(platform::kForever);
    // Checked before key is looked at, so a quit during the wait ends the popup whatever key came
    // back.
    if (console.quit_requested()) return kKeyEsc;
    if (key == 255) {
      platform::Mouse& mouse = console.mouse();
      // A click becomes the key of its line and then takes the same path as a typed one; 0 goes
      // back to waiting.
      key = clicked_key(area, mouse.event_x(), mouse.event_y(), keys_by_line);
    }
    if (key == 0) continue;
    if (const int result = handle(key)) return result;
  }
}

}  // namespace qvr::output
