// Push button, drawn as "< Label >". Enter or Space while it has the focus, or a left
// click, chooses it and ends the dialog's run.
#pragma once

#include <string>
#include <string_view>

#include "main/ui/control.h"

namespace qvr::ui {

class PushButton : public Control {
 public:
  PushButton(Window& window, int line, int column, std::string_view label, int number);

  const std::string& label() const { return label_; }
  // The button's number among all buttons of its window (1-based, in order of making).
  int number() const { return number_; }
  // Width on screen: the label and "< " " >".
  int width() const { return static_cast<int>(label_.size()) + 4; }

  void draw(bool focused) override;
  Reaction key(int code) override;
  bool hit(int row, int column) const override;
  Reaction click(int row, int column, bool double_click) override;
  std::optional<CursorSpot> cursor() const override;

 private:
  int line_;
  int column_;
  std::string label_;
  int number_;
};

}  // namespace qvr::ui
