#include "app/trims_panel.h"

#include <gtest/gtest.h>

#include "base/data_dir.h"
#include "media/picture_codec.h"
#include "show/timeline/show_trims.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"
#include "ui/ui_test_support.h"

namespace lw {
namespace {

std::vector<widget> layOut(int& y) {
  std::vector<widget> ws;
  upgrades20ShowLayout([&](const widget& w) { ws.push_back(w); }, 20, 660, y, 36, 12);
  return ws;
}

TEST(TrimsPanel, LayoutFollowsTheGridAndPaints) {
  testing::freshUI(1.0);
  testing::LogCapture cap;
  ASSERT_TRUE(upgrades20Command(kTrimLimiterID));
  int y = 30;
  std::vector<widget> ws = layOut(y);
  EXPECT_EQ(y, 30 + 44 + 24 + 10 + 108 + 12);
  struct {
    std::int64_t id;
    std::int64_t l, t, r, b;
    std::string text;
  } want[] = {{0, 20, 30, 680, 216, "Show Controls & Upgrades (Dimmer, Crossfade, Tempo, EQ Curve)"},
              {kTrimDimmerID, 36, 74, 346, 110, "Master Dimmer: 100% (cycle)"},
              {kTrimLimiterID, 354, 74, 664, 110, "Safe-Peak Limiter: ON (<=85%)"},
              {kTrimCrossfadeID, 36, 118, 346, 154, "Scene Crossfade: 0.5s (cycle)"},
              {kTrimTapID, 354, 118, 664, 154, "Tap Tempo: 120 BPM (tap)"},
              {kTrimRoomEQID, 36, 162, 664, 198, "Room EQ Target: Flat Reference"}};
  ASSERT_EQ(ws.size(), std::size(want));
  for (std::size_t i = 0; i < ws.size(); ++i) {
    EXPECT_EQ(ws[i].id, want[i].id) << i;
    EXPECT_EQ((std::array{ws[i].l, ws[i].t, ws[i].r, ws[i].b}), (std::array{want[i].l, want[i].t, want[i].r, want[i].b}))
        << want[i].text;
    EXPECT_EQ(ws[i].text, want[i].text);
  }
  EXPECT_EQ(ws[0].kind, kindPanel);
  EXPECT_EQ(ws[2].kind, kindToggle);
  EXPECT_TRUE(ws[2].on);
  EXPECT_FALSE(upgrades20Command(123));

  testing::setWidgets(ws);
  testing::Pic p(700, 240);
  paint(uiSt(), p.px.data(), p.W, p.H);
  StraightPicture pic{p.W, p.H, {}};
  for (std::size_t i = 0; i < p.px.size(); i += 4) pic.px.insert(pic.px.end(), {p.px[i + 2], p.px[i + 1], p.px[i], 255});
  auto png = encodePNG(pic);
  ASSERT_TRUE(png);
  std::filesystem::create_directories(executableDir() / "screenshots");
  testing::writeFile(executableDir() / "screenshots" / "trims_panel.png", *png);
  upgrades20Command(kTrimLimiterID);
  EXPECT_EQ(testing::countOf(cap.text(), "Safe-Peak Limiter: true"), 1);
}

}  // namespace
}  // namespace lw
