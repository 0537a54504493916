#include "effects/browser/fx_std_bar.h"

#include <vector>

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(FxStdBar, LayoutSkipsMissingButtonsAndUsesCaptions) {
  fxStdBar bar{24100, 0, 0, 0, 24101, 24102, false};
  fxStdBarView view;
  view.enabled = [](std::int64_t id) { return id != 24102; };
  view.caption = [](std::int64_t id) { return id == 24100 ? std::string("Try it") : std::string(); };
  struct Btn {
    std::int64_t id;
    std::string caption;
    int l, t, r, b;
    bool on;
  };
  std::vector<Btn> got;
  int end = fxStdBarLayout(
      [&](std::int64_t id, const std::string& c, int l, int t, int r, int b, bool on) {
        got.push_back({id, c, l, t, r, b, on});
      },
      bar, view, 10, 300, 50, 30, 6, 16);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].caption, "Try it");
  EXPECT_EQ(got[1].caption, "Stop preview");
  EXPECT_EQ(got[2].caption, "Add as a scene and select it");
  EXPECT_FALSE(got[2].on);
  EXPECT_EQ(got[1].l, 26);
  EXPECT_EQ(got[1].r, 294);
  EXPECT_EQ(got[1].t, 86);
  EXPECT_EQ(end, 50 + 3 * 36);

  fxStdBar full{1, 2, 3, 4, 5, 6, true};
  EXPECT_EQ(full.label(5, {}), "Stop preview / pause selected scene");
  EXPECT_EQ(full.label(3, {}), "< Previous effect on projector");
  EXPECT_EQ(full.label(99, {}), "");
  EXPECT_EQ(bar.label(0, {}), "");
}

TEST(FxStdBar, RebindDecision) {
  Monitor m{1920, 0, 1280, 720, "B", false, "mon-b"};
  EXPECT_EQ(projRebindDecision(m, false, "mon-b", 1920, 0, 1280, 720),
            (std::pair<bool, std::string>{false, "no display is selected"}));
  EXPECT_FALSE(projRebindDecision(m, true, "mon-b", 1920, 0, 1280, 720).first);
  EXPECT_TRUE(projRebindDecision(m, true, "mon-a", 1920, 0, 1280, 720).first);
  EXPECT_TRUE(projRebindDecision(m, true, "mon-b", 1920, 0, 1920, 1080).first);
}

}  // namespace
}  // namespace lw
