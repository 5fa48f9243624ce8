// A framed, scrolling list of text lines with a title in its top frame and one selected
// line. Up, Down, PgUp, PgDn, Home and End move the selection; a click selects a line;
// Enter or a double click picks it (ending the dialog's run with the list box). Arrows on
// the right frame show that more lines lie above or below; clicking them scrolls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "main/ui/control.h"

namespace qvr::ui {

class ListBox : public Control {
 public:
  // The frame spans height lines and width columns from (line, column); the lines are
  // shown inside it.
  ListBox(Window& window, int line, int column, int height, int width,
          std::vector<std::string> items, std::string_view title);

  int size() const { return static_cast<int>(items_.size()); }
  const std::vector<std::string>& items() const { return items_; }
  void set_items(std::vector<std::string> items);
  void set_title(std::string_view title) { title_ = title; }
  // Selected line, 1-based; 0 when the list is empty.
  int selected() const { return selected_; }
  // Selects line k (clamped to the list) and scrolls it into view.
  void select(int k);
  int first_shown() const { return first_shown_; }
  int visible_lines() const { return height_ - 2; }

  bool focusable() const override { return enabled_ && !items_.empty(); }
  void draw(bool focused) override;
  Reaction key(int code) override;
  bool hit(int row, int column) const override;
  Reaction click(int row, int column, bool double_click) override;
  std::optional<CursorSpot> cursor() const override;

 private:
  void scroll_to_selected();

  int line_;
  int column_;
  int height_;
  int width_;
  std::vector<std::string> items_;
  std::string title_;
  int selected_ = 0;
  int first_shown_ = 1;
};

}  // namespace qvr::ui
