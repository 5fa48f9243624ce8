/*
 * Shows a modal popup whose keys and clicks change the caller's PlotScaleValues in place.
 * scale_setup_popup takes the screen area, draws the frame once and gives run_popup_keys a
 * callback into ScaleSetup::handle. Each accepted key changes the values and redraws the fields; a
 * non-zero result from handle is the closing key.
 */
#include "main/output/scale_setup_popup.h"

#include <array>
#include <cctype>

#include "main/output/fixed_limits_box.h"
#include "main/output/popup_area.h"

namespace qvr::output {
namespace {

constexpr platform::PixelRect kScaleSetupArea{135, 35, 350, 150};

// Popup lines and columns.
constexpr FixedLimitsBox kLimitsBox{3, 2, 17};
constexpr int kOkLine = 7;

// The key each popup line stands for when it is clicked.
constexpr std::array<int, kOkLine> kKeysByLine = {0, 0, 'F', 'H', 'L', 0, kKeyEnter};

class ScaleSetup {
 public:
  ScaleSetup(PopupIo& io, PopupArea& area, PlotScaleValues& values)
      : io_(io), area_(area), values_(values), colours_(io.screen.colours()) {}

  void draw_frame() {
    area_.clear();
    const int text = colours_.text;
    area_.text({1, kLimitsBox.box_column}, "      Scale Setup ", colours_.title);
    draw_fixed_limits_frame(area_, colours_, kLimitsBox);
    area_.text({kOkLine, 7}, "[ ", text);
    area_.text({kOkLine, 9}, "OK (enter) ", text);
    area_.text({kOkLine, 20}, "]", text);
    draw_fields();
  }

  void draw_fields() {
    draw_fixed_limits_fields(area_, colours_, kLimitsBox, values_.fixed_limits, values_.high_limit,
                             values_.low_limit);
  }

  // The key that closes the popup, or 0 to go on.
  int handle(int key) {
    // std::toupper is defined only for unsigned char values and EOF, so larger key codes must be
    // dropped first.
    if (key <= 0 || key > 255) return 0;
    switch (std::toupper(key)) {
      case 'F':
        values_.fixed_limits = !values_.fixed_limits;
        break;
      case 'H':
      case 'L':
        // While fixed limits are off, H and L leave both numbers as they are.
        if (values_.fixed_limits) {
          edit_fixed_limit(io_, area_, kLimitsBox, std::toupper(key) == 'H', values_.high_limit,
                           values_.low_limit);
        }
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
  return run_popup_keys(io, area, kKeysByLine, [&popup](int key) { return popup.handle(key); });
}

}  // namespace qvr::output
