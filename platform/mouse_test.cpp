#include "platform/mouse.h"

#include <gtest/gtest.h>

#include <bit>

namespace qvr::platform {
namespace {

InputEvent at(InputKind kind, int x, int y) { return InputEvent{kind, 0, x, y}; }

TEST(Mouse, AboveTheLimitRowThePointerIsAlwaysTheArrow) {
  Mouse mouse;
  mouse.initialise();
  mouse.set_limits(28, 349, 0, 639);  // button bar on rows 1-2
  mouse.show_pointer(kPointerCrossHair);
  struct Case {
    int y;
    int shape;
  };
  const Case cases[] = {
      {27, kPointerArrow}, {28, kPointerCrossHair}, {200, kPointerCrossHair}, {10, kPointerArrow}};
  for (const Case& c : cases) {
    mouse.handle_event(at(InputKind::MouseMove, 100, c.y));
    EXPECT_EQ(mouse.shape_in_use(), c.shape) << c.y;
    EXPECT_EQ(mouse.chosen_shape(), kPointerCrossHair);
  }
  // Showing the pointer with a new shape over the bar still shows the arrow.
  mouse.show_pointer(kPointerSquare);
  EXPECT_EQ(mouse.pointer_view(), (PointerView{true, 100, 10, kPointerArrow}));
  mouse.handle_event(at(InputKind::MouseMove, 100, 300));
  EXPECT_EQ(mouse.shape_in_use(), kPointerSquare);
  mouse.show_pointer(7);  // above 2 means the arrow
  EXPECT_EQ(mouse.shape_in_use(), kPointerArrow);
  mouse.show_pointer(kPointerSquare);
  mouse.show_pointer(-1);  // keeps the choice
  EXPECT_EQ(mouse.shape_in_use(), kPointerSquare);
}

TEST(Mouse, LimitsKeepThePointerInsideTheirRange) {
  Mouse mouse;
  mouse.initialise();
  EXPECT_EQ(mouse.motion_x(), 320);
  EXPECT_EQ(mouse.motion_y(), 175);
  mouse.set_limits(20, 300, 10, 600);  // limit row below 32: range starts at y 8
  mouse.handle_event(at(InputKind::MouseMove, 0, 0));
  EXPECT_EQ(mouse.motion_x(), 10);
  EXPECT_EQ(mouse.motion_y(), 8);
  mouse.set_limits(32, 300, 10, 600);  // from 32 on it starts at 14
  EXPECT_EQ(mouse.motion_y(), 14);
  mouse.handle_event(at(InputKind::RightPress, 639, 349));
  EXPECT_EQ(mouse.event_x(), 600);
  EXPECT_EQ(mouse.event_y(), 300);
  EXPECT_EQ(mouse.event_text_row(), 300 / 14 + 1);
  EXPECT_EQ(mouse.event_text_column(), 76);
  mouse.set_position(5000, -3);
  EXPECT_EQ(mouse.motion_x(), 600);
  EXPECT_EQ(mouse.motion_y(), 14);
}

TEST(Mouse, PressesCountOnceAndOnlyWhileInitialised) {
  Mouse mouse;
  mouse.handle_event(at(InputKind::LeftPress, 1, 1));
  EXPECT_FALSE(mouse.left_press_happened());  // no handler installed yet
  mouse.initialise();
  mouse.handle_event(at(InputKind::LeftPress, 8, 14));
  EXPECT_EQ(mouse.event_text_row(), 2);
  EXPECT_EQ(mouse.event_text_column(), 2);
  mouse.handle_event(at(InputKind::MouseMove, 300, 300));
  EXPECT_EQ(mouse.event_x(), 8);  // motion does not change the last button event
  EXPECT_TRUE(mouse.left_press_happened());
  EXPECT_FALSE(mouse.left_press_happened());
  EXPECT_FALSE(mouse.right_press_happened());
  mouse.handle_event(at(InputKind::RightPress, 1, 1));
  mouse.shut_down();
  EXPECT_FALSE(mouse.present());
  EXPECT_FALSE(mouse.right_press_happened());
  EXPECT_FALSE(mouse.pointer_view().visible);

  Mouse absent(false);
  absent.initialise();
  EXPECT_FALSE(absent.present());
  absent.show_pointer(0);
  EXPECT_FALSE(absent.pointer_view().visible);
}

TEST(PointerShapes, HotSpotsSitOnTheDrawnPoint) {
  struct Case {
    int shape;
    int hot_x, hot_y;
  };
  const Case cases[] = {{0, 1, 1}, {1, 7, 7}, {2, 7, 7}, {9, 1, 1}};
  for (const Case& c : cases) {
    const PointerShape& shape = pointer_shape(c.shape);
    EXPECT_EQ(shape.hot_x, c.hot_x);
    EXPECT_EQ(shape.hot_y, c.hot_y);
    const auto bit = static_cast<std::uint16_t>(0x8000u >> shape.hot_x);
    // The hot spot pixel is drawn (masked or inverted), except inside the square's hollow
    // middle, which shows the point it marks.
    const auto row = static_cast<std::size_t>(shape.hot_y);
    const bool drawn = (shape.screen_mask[row] & bit) == 0 || (shape.cursor_mask[row] & bit) != 0;
    EXPECT_EQ(drawn, c.shape != 2) << c.shape;
  }
  EXPECT_GT(std::popcount(pointer_shape(1).cursor_mask[7]), 10);  // the cross-hair's bar
}

}  // namespace
}  // namespace qvr::platform
