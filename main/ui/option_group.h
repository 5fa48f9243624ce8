// A group of option buttons, drawn as "( ) Label" with a bullet in the selected one. The
// group is one stop of the Tab order and takes the focus on its selected button; Up and
// Down move the selection, wrapping from the last button to the first and back; a click
// selects a button.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "main/ui/control.h"

namespace qvr::ui {

class OptionGroup : public Control {
 public:
  explicit OptionGroup(Window& window) : Control(window) {}

  // Adds a button; returns its number among all buttons of the window.
  int add(int line, int column, std::string_view label);
  int size() const { return static_cast<int>(buttons_.size()); }
  // The selected button, 1-based within the group (1 after the first add).
  int selected() const { return selected_; }
  // Selects button k (1-based); values out of range are ignored.
  void select(int k);
  // The window-wide number of the group's button k.
  int button_number(int k) const;

  bool focusable() const override { return enabled_ && !buttons_.empty(); }
  void draw(bool focused) override;
  Reaction key(int code) override;
  bool hit(int row, int column) const override;
  Reaction click(int row, int column, bool double_click) override;
  std::optional<CursorSpot> cursor() const override;

 private:
  struct Button {
    int line;
    int column;
    std::string label;
    int number;
  };
  int button_at(int row, int column) const;
  std::vector<Button> buttons_;
  int selected_ = 0;
};

}  // namespace qvr::ui
