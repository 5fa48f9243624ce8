/*
 * Keeps the text and a preselected flag, and redraws the whole field before each wait for a key.
 * The flag is dropped by the first Backspace or accepted character, and from then on editing
 * happens at the end of the text.
 */
#include "main/output/graphics_line_input.h"

#include "platform/event_pump.h"

namespace qvr::output {
namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEsc = 27;
constexpr int kLeftClick = 255;

void draw_field(platform::Painter& painter, const LineInputField& field, const std::string& text,
                bool preselected) {
  const auto width = static_cast<std::size_t>(field.width);
  std::string shown = text.substr(0, width);
  // The insertion point shows as "_" after the text while there is room for it.
  if (!preselected && shown.size() < width) shown += '_';
  // Padding to the full width wipes characters left from a longer text.
  shown.resize(width, ' ');
  if (preselected) {
    // Preselected text is shown inverted against the field.
    std::string selected = text.substr(0, width);
    // The whole field is painted first so that the inverted text lands on top of it.
    painter.text_at_pixel(field.top_left, shown, field.foreground, field.background);
    painter.text_at_pixel(field.top_left, selected, field.background, field.foreground);
  } else {
    painter.text_at_pixel(field.top_left, shown, field.foreground, field.background);
  }
}

}  // namespace

std::optional<std::string> read_graphics_line(platform::Console& console,
                                              platform::Painter& painter,
                                              const LineInputField& field, std::string initial) {
  std::string text = std::move(initial);
  if (text.size() > static_cast<std::size_t>(field.width)) {
    text.resize(static_cast<std::size_t>(field.width));
  }
  bool preselected = !text.empty();
  for (;;) {
    draw_field(painter, field, text, preselected);
    const int key = console.keys().wait_for_key(platform::kForever);
    if (key == kEnter || key == kLeftClick) return text;
    if (key == kEsc) return std::nullopt;
    // Handled before the allowed check, where code 8 would beep if the field did not list it.
    if (key == kBackspace) {
      if (preselected) {
        text.clear();
      } else if (!text.empty()) {
        text.pop_back();
      }
      preselected = false;
      continue;
    }
    const bool allowed = key > 0 && key < 128 &&
                         field.allowed.find(static_cast<char>(key)) != std::string_view::npos;
    if (!allowed) {
      // Codes outside 1 to 127 are ignored without a beep.
      if (key > 0 && key < 128) console.speaker().beep();
      continue;
    }
    // Clearing comes before the width check, so a preselected text that fills the whole field can
    // still be replaced by typing.
    if (preselected) {
      text.clear();
      preselected = false;
    }
    if (text.size() >= static_cast<std::size_t>(field.width)) {
      console.speaker().beep();
      continue;
    }
    text += static_cast<char>(key);
  }
}

}  // namespace qvr::output
