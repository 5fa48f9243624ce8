// Help pages and alerts of the text toolkit shown over a graphics screen.
//
// The toolkit draws into a text screen of its own whose cells start out "transparent"
// (character 0 in attribute 0). Before every wait for input the picture saved when help was
// opened is put back and every cell the toolkit has written is drawn over it, so its windows
// (and their shadows) stand on the graphics as they would on the text screen, and closing a
// window uncovers the picture again.
#include <memory>

#include "main/output/popups.h"
#include "main/ui/alert.h"
#include "platform/event_pump.h"
#include "platform/free_memory.h"

namespace qvr::output {
namespace {

constexpr platform::TextCell kTransparentCell{0, 0};

class OverlayInput final : public platform::InputSource {
 public:
  OverlayInput(platform::Console& console, platform::Painter& painter,
               const platform::TextBuffer& cells, const platform::DisplayAdapter::Planes& picture)
      : console_(console), painter_(painter), cells_(cells), picture_(picture) {}

  std::optional<platform::InputEvent> wait_event(double timeout_seconds) override {
    if (cells_.generation() != drawn_generation_) redraw();
    return console_.wait_event(timeout_seconds < 0 ? platform::kForever : timeout_seconds);
  }

 private:
  void redraw() {
    console_.display().restore_planes(picture_);
    for (int row = 1; row <= platform::kTextRows; ++row) {
      int column = 1;
      while (column <= platform::kTextColumns) {
        if (cells_.cell(row, column) == kTransparentCell) {
          ++column;
          continue;
        }
        int end = column;
        while (end < platform::kTextColumns && !(cells_.cell(row, end + 1) == kTransparentCell))
          ++end;
        painter_.text_cells(cells_, row, column, row, end);
        column = end + 1;
      }
    }
    drawn_generation_ = cells_.generation();
  }

  platform::Console& console_;
  platform::Painter& painter_;
  const platform::TextBuffer& cells_;
  const platform::DisplayAdapter::Planes& picture_;
  std::uint64_t drawn_generation_ = ~std::uint64_t{0};
};

// Runs toolkit screens over the graphics picture and puts the picture back afterwards.
void over_graphics(PopupIo& io, const std::function<void(ui::Context&)>& run) {
  platform::Console& console = io.screen.console();
  platform::DisplayAdapter& display = console.display();
  const auto picture = std::make_unique<platform::DisplayAdapter::Planes>(display.planes());
  const auto cells = std::make_unique<platform::TextBuffer>();
  cells->clear(0);
  cells->fill(1, 1, platform::kTextRows, platform::kTextColumns, 0, 0);
  OverlayInput input(console, io.screen.painter(), *cells, *picture);
  ui::Context context(*cells, input, &console.clock(), io.colour_set);
  context.on_beep = [&console] { console.speaker().beep(); };
  run(context);
  display.restore_planes(*picture);
}

}  // namespace

void graphics_help(PopupIo& io, int topic, const HelpViewer& show_help) {
  const std::uint64_t needed = save_area_bytes(platform::kScreenWidth, platform::kScreenHeight);
  const std::optional<std::uint64_t> free =
      io.free_memory ? io.free_memory() : platform::free_memory();
  if (free && *free < needed) {
    over_graphics(io, [](ui::Context& context) { ui::alert(context, kHelpDisabledText); });
    return;
  }
  if (!show_help) return;
  over_graphics(io, [&](ui::Context& context) { show_help(context, topic); });
}

}  // namespace qvr::output
