#include "ui/page_registry.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { resetPageRegistryForTesting(); }
  void TearDown() override { resetPageRegistryForTesting(); }
  static std::vector<int> headingPositions() {
    std::vector<int> v;
    for (auto& [pos, text] : navHeadings()) v.push_back(pos);
    return v;
  }
};

TEST_F(Registry, InsertAndRemoveCarryTheHeadings) {
  insertNavPage(2, registerPage("Dual webcam"));
  EXPECT_EQ(headingPositions(), (std::vector<int>{0, 3, 8, 17, 20}));
  EXPECT_EQ(navHeadings()[3], "2  MAP & SCAN");

  resetPageRegistryForTesting();
  navRemovePage(navOrder()[7]);
  EXPECT_EQ(headingPositions(), (std::vector<int>{0, 2, 7, 15, 18}));
  navRemovePage(999);  // not listed: nothing changes
  EXPECT_EQ(navOrder().size(), 22u);

  insertNavPage(-5, 100);
  EXPECT_EQ(navOrder().front(), 100);
  insertNavPage(1000, 101);
  EXPECT_EQ(navOrder().back(), 101);
}

TEST_F(Registry, PlacementRules) {
  const int vx = registerPage("Vesper Excitement");
  insertNavPage(navPosAfter("Effects"), vx);
  const int hallo = registerPage("Halloween Loops");
  const int cx = registerPage("Corvana Extreme");
  insertNavPage(0, hallo);  // the companion stands earlier in the order
  placeCxNav(cx, hallo, "Vesper Excitement");
  const auto& o = navOrder();
  const auto at = std::find(o.begin(), o.end(), cx) - o.begin();
  ASSERT_GT(at, 0);
  EXPECT_EQ(o[static_cast<std::size_t>(at) - 1], vx);
  EXPECT_EQ(o[static_cast<std::size_t>(at) + 1], hallo);
  EXPECT_EQ(std::count(o.begin(), o.end(), hallo), 1);
  const std::vector<int> before = o;
  placeCxNav(cx, hallo, "Vesper Excitement");  // already listed
  placeHalloNav(hallo, "Corvana Extreme", "Vesper Excitement");
  EXPECT_EQ(navOrder(), before);
  EXPECT_EQ(registerPage("Corvana Extreme"), cx);
  EXPECT_EQ(navPosAfter("No such page"), -1);
}

TEST_F(Registry, NavigationLabels) {
  const struct {
    int page;
    const char* text;
  } cases[] = {{7, "All Effects"}, {2, "Calibrate projector"}, {13, "Updates & logs"}, {1, "Show"},
               {registerPage("Rere Zozezirar"), "Calibrate (adaptive)"},
               {registerPage("Test Zezi Calibration"), "Calibration test (Zezi)"}};
  for (const auto& c : cases) EXPECT_EQ(navText(c.page), c.text) << c.page;
  EXPECT_EQ(pageName(-1), "");
  EXPECT_EQ(pageName(static_cast<int>(pageNames().size())), "");
}

TEST_F(Registry, WorkflowGrouping) {
  std::array<bool, kWorkflowGroups> closed{};
  EXPECT_EQ(workflowNav(navOrder(), closed), (std::vector<int>{-100, -101, -102, -103, -104}));

  // Group 1 sorts by name ignoring case; others follow their own list, then leftovers in order.
  const int fish = registerPage("Fish Tank"), ai = registerPage("AI Studio"), anti = registerPage("Anti Effects");
  const int odd = registerPage("zz feature");
  const std::vector<int> order{fish, 7, anti, 8, ai, odd, 20, 19, 0, 0, -3, 999};
  std::array<bool, kWorkflowGroups> open{true, true, false, false, true};
  const std::vector<int> got = workflowNav(order, open);
  // AI Studio (page 8) is registered once, as a built-in; "House scan" (20) is hidden.
  EXPECT_EQ(ai, 8);
  EXPECT_EQ(got, (std::vector<int>{-100, 0, 19, -101, 8, anti, 7, fish, -102, -103, -104, odd}));
  EXPECT_EQ(workflowGroup("zz feature"), 4);
  EXPECT_TRUE(workflowHidden("House scan"));
}

}  // namespace
}  // namespace lw
