#include "ui/drop_picker.h"

#include <gtest/gtest.h>

#include "ui/mouse_routing.h"
#include "ui/ui_services.h"
#include "ui/ui_test_support.h"

namespace lw {
namespace {

// A drop-down at 100,100 .. 300,130 in a 600 high client: its rows start at 138, 30 high; with 30 items
// 15 rows show and the scroll bar runs over x 280 .. 300.
class DropPicker : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::freshUI(1.0);
    uiServices() = UiServices{};
    uiServices().choices.pagePicks.push_back([this](long long id, int item) {
      picks.emplace_back(id, item);
      return true;
    });
    host.repaint = [] {};
    host.relayout = [] {};
    host.capture = [this](bool on) { captured = on; };
    widget d = testing::mk(kindDrop, 742, 100, 100, 300, 130);
    for (int i = 0; i < 30; ++i) d.items.push_back("item " + std::to_string(i));
    d.sel = 10;
    testing::setWidgets({d});
    std::lock_guard g(uiSt().mu);
    uiSt().clientH = 600;
  }
  void TearDown() override { uiServices() = UiServices{}; }
  void click(int x, int y, int moveTo = -1) {
    mouseDown(uiSt(), x, y, host);
    if (moveTo >= 0) mouseMove(uiSt(), x, moveTo, host);
    mouseUp(uiSt(), x, moveTo >= 0 ? moveTo : y, host);
  }
  long long open() {
    std::lock_guard g(uiSt().mu);
    return uiSt().dropOpen;
  }
  int first() {
    std::lock_guard g(uiSt().mu);
    return uiSt().dropFirst;
  }
  MouseHost host;
  bool captured = false;
  std::vector<std::pair<long long, int>> picks;
};

TEST_F(DropPicker, OpensTwoAboveTheSelection) {
  for (const auto [sel, want] : {std::pair{0, 0}, {1, 0}, {10, 8}}) {
    {
      std::lock_guard g(uiSt().mu);
      uiSt().widgets[0].sel = sel;
      uiSt().dropOpen = 0;
    }
    click(150, 110);
    EXPECT_EQ(open(), 742);
    EXPECT_EQ(first(), want) << sel;
  }
}

TEST_F(DropPicker, AStillPressChoosesAMovedPressScrollsAndChoosesNothing) {
  click(150, 110);  // opens at item 8
  click(150, 138 + 2 * 30 + 5, 138 + 2 * 30 + 9);  // 4 px: still a click
  EXPECT_EQ(picks, (std::vector<std::pair<long long, int>>{{742, 10}}));
  EXPECT_EQ(open(), 0);
  EXPECT_FALSE(captured);

  click(150, 110);
  mouseDown(uiSt(), 150, 138 + 4 * 30 + 5, host);
  EXPECT_TRUE(captured);
  mouseMove(uiSt(), 150, 138 + 4 * 30 + 10, host);  // 5 px: now a drag
  mouseMove(uiSt(), 150, 138 + 2 * 30 + 5, host);   // two rows up: the list follows the pointer
  mouseUp(uiSt(), 150, 138 + 2 * 30 + 5, host);
  EXPECT_EQ(picks.size(), 1u);
  EXPECT_EQ(open(), 742);
  EXPECT_EQ(first(), 10);
}

TEST_F(DropPicker, TheThumbClosesWithoutChoosingAndTheBarPagesWithoutClosing) {
  click(150, 110);  // first 8: the thumb (225 high) starts at 138 + 225 * 8 / 15 = 258
  click(290, 138 + 5);  // above the thumb: a page up
  EXPECT_EQ(first(), 0);
  EXPECT_EQ(open(), 742);
  click(290, 138 + 440);  // below the thumb: a page down, clamped to the last page
  EXPECT_EQ(first(), 15);
  EXPECT_EQ(open(), 742);
  click(290, 138 + 300);  // on the thumb, not moved
  EXPECT_EQ(open(), 0);
  EXPECT_TRUE(picks.empty());

  click(150, 110);
  click(150, 50);  // outside the list
  EXPECT_EQ(open(), 0);
  EXPECT_TRUE(picks.empty());
}

TEST_F(DropPicker, DraggingTheThumbScrollsInProportion) {
  click(150, 110);
  click(290, 138 + 5);  // to the top: thumb at 138 .. 363
  mouseDown(uiSt(), 290, 200, host);
  mouseMove(uiSt(), 290, 200 + 225, host);  // the whole free track: to the last page
  EXPECT_EQ(first(), 15);
  mouseUp(uiSt(), 290, 425, host);
  EXPECT_EQ(open(), 742);
  EXPECT_TRUE(picks.empty());
}

}  // namespace
}  // namespace lw
