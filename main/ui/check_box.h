// A check box, drawn as "[ ] Label" or "[X] Label". Space or a click turns it over.
#pragma once

#include <string>
#include <string_view>

#include "main/ui/control.h"

namespace qvr::ui {

class CheckBox : public Control {
 public:
  CheckBox(Window& window, int line, int column, std::string_view label, bool checked)
      : Control(window), line_(line), column_(column), label_(label), checked_(checked) {}

  bool checked() const { return checked_; }
  void set_checked(bool checked) { checked_ = checked; }

  void draw(bool focused) override;
  Reaction key(int code) override;
  bool hit(int row, int column) const override;
  Reaction click(int row, int column, bool double_click) override;
  std::optional<CursorSpot> cursor() const override;

 private:
  int line_;
  int column_;
  std::string label_;
  bool checked_;
};

}  // namespace qvr::ui
