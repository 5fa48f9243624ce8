#include "main/output/scale_setup_popup.h"

#include <array>
#include <cctype>
#include <optional>
#include <string>

#include "common/basic_text.h"
#include "common/print_picture.h"
#include "main/output/graphics_line_input.h"
#include "main/output/popup_area.h"
#include "platform/cp437_text.h"
#include "platform/event_pump.h"

namespace qvr::output {
namespace {

constexpr platform::PixelRect kScaleSetupArea{135, 35, 350, 150};

// Popup lines and columns.
constexpr int kBoxColumn = 2;
constexpr int kCheckColumn = kBoxColumn + 3;  // the bracket's inside
constexpr int kFixedLine = 3;
constexpr int kHighLine = 4;
constexpr int kLowLine = 5;
constexpr int kOkLine = 7;
constexpr int kLimitColumn = 17;
constexpr int kLimitWidth = 8;
constexpr std::string_view kLimitPicture = "######.#";
constexpr std::string_view kLimitCharacters = "0123456789.-";

// The key each popup line stands for when it is clicked.
constexpr std::array<int, kOkLine> kKeysByLine = {0, 0, 'F', 'H', 'L', 0, kKeyEnter};

std::string cp437(std::string_view utf8) { return platform::utf8_to_cp437(utf8); }

std::string limit_text(float value) { return print_picture(kLimitPicture, static_cast<double>(value)); }

std::string without_leading_blanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

class ScaleSetup {
 public:
  ScaleSetup(PopupIo& io, PopupArea& area, PlotScaleValues& values)
      : io_(io), area_(area), values_(values), colours_(io.screen.colours()) {}

  void draw_frame() {
    area_.clear();
    const int text = colours_.text;
    const int hot = colours_.highlight;
    area_.text({1, kBoxColumn}, "      Scale Setup ", colours_.title);
    area_.text({kFixedLine, kBoxColumn}, cp437("┌ [ ] Fixed Limits ────┐"), text);
    area_.text({kFixedLine, kBoxColumn + 6}, "F", hot);
    area_.text({kHighLine, kBoxColumn}, cp437("│ High Limit:          │"), text);
    area_.text({kHighLine, kBoxColumn + 2}, "H", hot);
    area_.text({kLowLine, kBoxColumn}, cp437("│ Low  Limit:          │"), text);
    area_.text({kLowLine, kBoxColumn + 2}, "L", hot);
    area_.text({kLowLine + 1, kBoxColumn}, cp437("└──────────────────────┘"), text);
    area_.text({kOkLine, 7}, "[ ", text);
    area_.text({kOkLine, 9}, "OK (enter) ", text);
    area_.text({kOkLine, 20}, "]", text);
    draw_fields();
  }

  void draw_fields() {
    area_.text({kFixedLine, kCheckColumn}, values_.fixed_limits ? "X" : " ", colours_.highlight);
    area_.text({kHighLine, kLimitColumn}, limit_text(values_.high_limit), colours_.text);
    area_.text({kLowLine, kLimitColumn}, limit_text(values_.low_limit), colours_.text);
  }

  // The key that closes the popup, or 0 to go on.
  int handle(int key) {
    if (key <= 0 || key > 255) return 0;
    switch (std::toupper(key)) {
      case 'F':
        values_.fixed_limits = !values_.fixed_limits;
        break;
      case 'H':
        if (values_.fixed_limits) edit_limit(kHighLine, values_.high_limit, true);
        break;
      case 'L':
        if (values_.fixed_limits) edit_limit(kLowLine, values_.low_limit, false);
        break;
      case kKeyEnter:
      case kKeyEsc:
        return key;
      default:
        return 0;
    }
    draw_fields();
    return 0;
  }

 private:
  void edit_limit(int line, float& limit, bool high) {
    const LineInputField field{area_.pixel_of({line, kLimitColumn}), kLimitWidth, kLimitCharacters,
                               colours_.background, colours_.text};
    const std::optional<std::string> typed = read_graphics_line(
        io_.screen.console(), io_.screen.painter(), field, without_leading_blanks(limit_text(limit)));
    if (!typed) return;
    const auto value = static_cast<float>(basic_val(*typed));
    limit = high ? corrected_high_limit(value, values_.low_limit)
                 : corrected_low_limit(value, values_.high_limit);
  }

  PopupIo& io_;
  PopupArea& area_;
  PlotScaleValues& values_;
  const GraphicsColours& colours_;
};

}  // namespace

int scale_setup_popup(PopupIo& io, PlotScaleValues& values) {
  PopupArea area(io, kScaleSetupArea);
  if (!area.ok()) return kKeyEsc;
  ScaleSetup popup(io, area, values);
  popup.draw_frame();
  platform::Console& console = io.screen.console();
  for (;;) {
    int key = console.keys().wait_for_key(platform::kForever);
    if (console.quit_requested()) return kKeyEsc;
    if (key == 255) {
      platform::Mouse& mouse = console.mouse();
      key = clicked_key(area, mouse.event_x(), mouse.event_y(), kKeysByLine);
    }
    if (key == 0) continue;
    if (const int result = popup.handle(key)) return result;
  }
}

}  // namespace qvr::output
