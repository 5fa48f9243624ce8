// Screen Setup: overlaid curves and the channels they show, fixed limits and their values.
#include <array>
#include <cctype>
#include <string>

#include "common/basic_text.h"
#include "common/print_picture.h"
#include "main/output/graphics_line_input.h"
#include "main/output/popup_area.h"
#include "main/output/popups.h"
#include "platform/cp437_text.h"
#include "platform/event_pump.h"

namespace qvr::output {
namespace {

constexpr platform::PixelRect kScreenSetupArea{175, 35, 400, 235};

// Popup lines and columns.
constexpr int kBoxColumn = 3;
constexpr int kCheckColumn = kBoxColumn + 3;  // the bracket's inside
constexpr int kOverlaidLine = 2;
constexpr int kFirstChannelLine = 3;
constexpr int kFixedLine = 8;
constexpr int kHighLine = 9;
constexpr int kLowLine = 10;
constexpr int kOkLine = 12;
constexpr int kViewSetupLine = 13;
constexpr int kLimitColumn = 17;
constexpr int kLimitWidth = 8;
constexpr std::string_view kLimitPicture = "######.#";
constexpr std::string_view kLimitCharacters = "0123456789.-";

// The key each popup line stands for when it is clicked.
constexpr std::array<int, 13> kKeysByLine = {0,   'O', 'A', 'B', 'C', 'D',      0,
                                             'F', 'H', 'L', 0,   kKeyEnter, kKeyViewEventSetup};

std::string cp437(std::string_view utf8) { return platform::utf8_to_cp437(utf8); }

std::string limit_text(float value) { return print_picture(kLimitPicture, static_cast<double>(value)); }

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

class ScreenSetup {
 public:
  ScreenSetup(PopupIo& io, PopupArea& area, ScreenSetupValues& values)
      : io_(io), area_(area), values_(values), colours_(io.screen.colours()) {}

  void draw_frame() {
    area_.clear();
    const int text = colours_.text;
    const int hot = colours_.highlight;
    area_.text({1, kBoxColumn}, "      Screen Setup ", colours_.title);
    area_.text({kOverlaidLine, kBoxColumn}, cp437("┌ [ ] Overlaid Curves ─┐"), text);
    area_.text({kOverlaidLine, kBoxColumn + 6}, "O", hot);
    for (int c = 0; c < 4; ++c) {
      const std::string letter(1, static_cast<char>('A' + c));
      area_.text({kFirstChannelLine + c, kBoxColumn}, cp437("│ [ ] Show " + letter + "           │"), text);
      area_.text({kFirstChannelLine + c, kBoxColumn + 11}, letter, hot);
    }
    area_.text({kFirstChannelLine + 4, kBoxColumn}, cp437("└──────────────────────┘"), text);
    area_.text({kFixedLine, kBoxColumn}, cp437("┌ [ ] Fixed Limits ────┐"), text);
    area_.text({kFixedLine, kBoxColumn + 6}, "F", hot);
    area_.text({kHighLine, kBoxColumn}, cp437("│ High Limit:          │"), text);
    area_.text({kHighLine, kBoxColumn + 2}, "H", hot);
    area_.text({kLowLine, kBoxColumn}, cp437("│ Low  Limit:          │"), text);
    area_.text({kLowLine, kBoxColumn + 2}, "L", hot);
    area_.text({kLowLine + 1, kBoxColumn}, cp437("└──────────────────────┘"), text);
    // The buttons, each printed as its pieces.
    area_.text({kOkLine, 8}, "[ ", text);
    area_.text({kOkLine, 10}, "OK (enter) ", text);
    area_.text({kOkLine, 21}, "]", text);
    area_.text({kViewSetupLine, 6}, "[", text);
    area_.text({kViewSetupLine, 7}, "View Event Setup", text);
    area_.text({kViewSetupLine, 18}, "S", hot);
    area_.text({kViewSetupLine, 23}, "]", text);
    draw_fields();
  }

  void draw_fields() {
    auto mark = [](bool on) { return std::string(on ? "X" : " "); };
    area_.text({kOverlaidLine, kCheckColumn}, mark(values_.overlaid_curves), colours_.highlight);
    for (int c = 0; c < 4; ++c) {
      area_.text({kFirstChannelLine + c, kCheckColumn}, mark((values_.shown_channels >> c) & 1),
                 colours_.highlight);
    }
    area_.text({kFixedLine, kCheckColumn}, mark(values_.fixed_limits), colours_.highlight);
    area_.text({kHighLine, kLimitColumn}, limit_text(values_.high_limit), colours_.text);
    area_.text({kLowLine, kLimitColumn}, limit_text(values_.low_limit), colours_.text);
  }

  // Returns the key that closes the popup, or 0 to go on.
  int handle(int key) {
    if (key <= 0 || key > 255) return 0;
    switch (std::toupper(key)) {
      case 'O':
        values_.overlaid_curves = !values_.overlaid_curves;
        break;
      case 'A':
      case 'B':
      case 'C':
      case 'D':
        if (values_.overlaid_curves) values_.shown_channels ^= 1 << (std::toupper(key) - 'A');
        break;
      case 'F':
        values_.fixed_limits = !values_.fixed_limits;
        break;
      case 'H':
        if (values_.fixed_limits) edit_limit(kHighLine, values_.high_limit, true);
        break;
      case 'L':
        if (values_.fixed_limits) edit_limit(kLowLine, values_.low_limit, false);
        break;
      case 'S':
        return kKeyViewEventSetup;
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
    LineInputField field{area_.pixel_of({line, kLimitColumn}), kLimitWidth, kLimitCharacters,
                         colours_.background, colours_.text};
    std::optional<std::string> typed = read_graphics_line(io_.screen.console(), io_.screen.painter(),
                                                          field, trimmed(limit_text(limit)));
    if (!typed) return;
    const auto value = static_cast<float>(basic_val(*typed));
    limit = high ? corrected_high_limit(value, values_.low_limit)
                 : corrected_low_limit(value, values_.high_limit);
  }

  PopupIo& io_;
  PopupArea& area_;
  ScreenSetupValues& values_;
  const GraphicsColours& colours_;
};

}  // namespace

int screen_setup_popup(PopupIo& io, int /*event_type*/, ScreenSetupValues& values) {
  PopupArea area(io, kScreenSetupArea);
  if (!area.ok()) return kKeyEsc;
  ScreenSetup popup(io, area, values);
  popup.draw_frame();
  platform::Console& console = io.screen.console();
  for (;;) {
    int key = console.keys().wait_for_key(platform::kForever);
    if (key == 255) {
      platform::Mouse& mouse = console.mouse();
      key = clicked_key(area, mouse.event_x(), mouse.event_y(), kKeysByLine);
    }
    if (key == 0) continue;
    if (int result = popup.handle(key)) return result;
  }
}

}  // namespace qvr::output
