// Screen Setup: overlaid curves and the channels they show, fixed limits and their values.
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "main/output/fixed_limits_box.h"
#include "main/output/popup_area.h"
#include "main/output/popups.h"
#include "platform/cp437_text.h"

namespace qvr::output {
namespace {

constexpr platform::PixelRect kScreenSetupArea{175, 35, 400, 235};

// Popup lines and columns.
constexpr int kBoxColumn = 3;
// In "┌ [ ]" the frame stands in column 3, the bracket in 5 and the mark in 6, hence the box
// column + 3.
constexpr int kCheckColumn = kBoxColumn + 3;  // the bracket's inside
constexpr int kOverlaidLine = 2;
constexpr int kFirstChannelLine = 3;
constexpr FixedLimitsBox kLimitsBox{8, kBoxColumn, 17};
constexpr int kOkLine = 12;
constexpr int kViewSetupLine = 13;

// The key each popup line stands for when it is clicked.
constexpr std::array<int, 13> kKeysByLine = {
    0, 'O', 'A', 'B', 'C', 'D', 0, 'F', 'H', 'L', 0, kKeyEnter, kKeyViewEventSetup};

// The frame characters take several bytes in UTF-8 but one in code page 437, so the text must be
// converted for one byte to fill one cell and the columns to hold.
std::string cp437(std::string_view utf8) { return platform::utf8_to_cp437(utf8); }

// Holds references only: the PopupIo, the area and the caller's values must outlive it. Edits go
// straight into the values, with no copy kept for undoing them.
class ScreenSetup {
 public:
  ScreenSetup(PopupIo& io, PopupArea& area, ScreenSetupValues& values)
      : io_(io), area_(area), values_(values), colours_(io.screen.colours()) {}

  // Order matters here: the hot letters are printed over labels already drawn, and the marks come
  // last because the label texts hold a blank between their brackets.
  void draw_frame() {
    area_.clear();
    const int text = colours_.text;
    const int hot = colours_.highlight;
    area_.text({1, kBoxColumn}, "      Screen Setup ", colours_.title);
    area_.text({kOverlaidLine, kBoxColumn}, cp437("┌ [ ] Overlaid Curves ─┐"), text);
    area_.text({kOverlaidLine, kBoxColumn + 6}, "O", hot);
    for (int c = 0; c < 4; ++c) {
      const std::string letter(1, static_cast<char>('A' + c));
      area_.text({kFirstChannelLine + c, kBoxColumn},
                 cp437("│ [ ] Show " + letter + "           │"), text);
      // In "│ [ ] Show A" from column 3 the letter is the twelfth character, so it is overprinted
      // at column 3 + 11 = 14.
      area_.text({kFirstChannelLine + c, kBoxColumn + 11}, letter, hot);
    }
    area_.text({kFirstChannelLine + 4, kBoxColumn}, cp437("└──────────────────────┘"), text);
    draw_fixed_limits_frame(area_, colours_, kLimitsBox);
    // The buttons, each printed as its pieces.
    area_.text({kOkLine, 8}, "[ ", text);
    area_.text({kOkLine, 10}, "OK (enter) ", text);
    area_.text({kOkLine, 21}, "]", text);
    area_.text({kViewSetupLine, 6}, "[", text);
    area_.text({kViewSetupLine, 7}, "View Event Setup", text);
    // "View Event Setup" starts in column 7, which puts the S of "Setup" in column 18.
    area_.text({kViewSetupLine, 18}, "S", hot);
    area_.text({kViewSetupLine, 23}, "]", text);
    draw_fields();
  }

  void draw_fields() {
    auto mark = [](bool on) { return std::string(on ? "X" : " "); };
    area_.text({kOverlaidLine, kCheckColumn}, mark(values_.overlaid_curves), colours_.highlight);
    for (int c = 0; c < 4; ++c) {
      // Bit 0 stands for channel A and bit 3 for D: a mask of 5 marks A and C.
      area_.text({kFirstChannelLine + c, kCheckColumn}, mark((values_.shown_channels >> c) & 1),
                 colours_.highlight);
    }
    draw_fixed_limits_fields(area_, colours_, kLimitsBox, values_.fixed_limits, values_.high_limit,
                             values_.low_limit);
  }

  // Returns the key that closes the popup, or 0 to go on.
  int handle(int key) {
    // Keeps the argument of std::toupper within the range it is defined for.
    if (key <= 0 || key > 255) return 0;
    switch (std::toupper(key)) {
      case 'O':
        values_.overlaid_curves = !values_.overlaid_curves;
        break;
      case 'A':
      case 'B':
      case 'C':
      case 'D':
        // The exclusive or flips one channel's bit and keeps the others: with a mask of 5, B flips
        // bit 1 and gives 7. With overlaid curves off the mask stays untouched, so the choice is
        // still there when they are switched on again.
        if (values_.overlaid_curves) values_.shown_channels ^= 1 << (std::toupper(key) - 'A');
        break;
      case 'F':
        values_.fixed_limits = !values_.fixed_limits;
        break;
      case 'H':
      case 'L':
        if (values_.fixed_limits) {
          edit_fixed_limit(io_, area_, kLimitsBox, std::toupper(key) == 'H', values_.high_limit,
                           values_.low_limit);
        }
        break;
      case 'S':
        // A code of its own lets the caller tell this way out from Enter and Esc.
        return kKeyViewEventSetup;
      case kKeyEnter:
      case kKeyEsc:
        return key;
      default:
        return 0;
    }
    // Reached by every key that may have changed a value; the fields are all redrawn, whichever
    // one it was.
    draw_fields();
    return 0;
  }

 private:
  PopupIo& io_;
  PopupArea& area_;
  ScreenSetupValues& values_;
  const GraphicsColours& colours_;
};

}  // namespace

int screen_setup_popup(PopupIo& io, int /*event_type*/, ScreenSetupValues& values) {
  PopupArea area(io, kScreenSetupArea);
  // Nothing has been drawn or changed at this point, so the caller can treat it as an ordinary
  // Esc.
  if (!area.ok()) return kKeyEsc;
  ScreenSetup popup(io, area, values);
  popup.draw_frame();
  return run_popup_keys(io, area, kKeysByLine, [&popup](int key) { return popup.handle(key); });
}

}  // namespace qvr::output
