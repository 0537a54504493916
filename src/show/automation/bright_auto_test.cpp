#include "show/automation/bright_auto.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/log.h"
#include "testing/log_capture.h"

namespace lw {
namespace {

TEST(BrightAuto, FactorsOverTime) {
  struct {
    BrightAuto b;
    double t, want;
  } cases[] = {
      {{"pulse", 4, 0.3}, 0, 1},      {{"pulse", 4, 0.3}, 1, 0.85},  {{"pulse", 4, 0.3}, 2, 0.7},
      {{"pulse", 4, 0.3}, 3, 0.85},   {{"pulse", 4, 0.3}, 4, 1},     {{"pulse", 4, 0.3}, 5, 0.85},
      {{"fadein", 3, 0}, 0, 0},       {{"fadein", 3, 0}, 1.5, 0.5},  {{"fadein", 3, 0}, 3, 1},
      {{"fadein", 3, 0}, 90, 1},      {{"fadein", 3, 0}, -2, 0},     {{"fadein", 3, 0}, INFINITY, 1},
      {{"pulse", 0.5, 0}, 0.25, 1},
  };
  for (const auto& c : cases) {
    BrightAutoState s;
    EXPECT_NEAR(s.factor(c.b, c.t), c.want, 1e-12) << c.b.preset << " " << c.b.secs << " at " << c.t;
  }
}

TEST(BrightAuto, ValidityAndLabels) {
  struct {
    std::optional<BrightAuto> b;
    std::string label;
  } cases[] = {
      {std::nullopt, "Off"},
      {BrightAuto{"fadein", 3, 0}, "Fade in over 3s at each scene start"},
      {BrightAuto{"pulse", 4, 0.3}, "Slow pulse every 4s, dims by 30%"},
      {BrightAuto{"pulse", 0.5, 0}, "Slow pulse every 0.5s, dims by 0%"},
      {BrightAuto{"pulse", 0.4, 0.3}, "INVALID settings - ignored, saved brightness applies"},
      {BrightAuto{"pulse", 700, 0.3}, "INVALID settings - ignored, saved brightness applies"},
      {BrightAuto{"pulse", 4, 1.5}, "INVALID settings - ignored, saved brightness applies"},
      {BrightAuto{"fadein", 0, 0}, "INVALID settings - ignored, saved brightness applies"},
      {BrightAuto{"Pulse", 4, 0.3}, "INVALID settings - ignored, saved brightness applies"},
      {BrightAuto{"pulse", NAN, 0.3}, "INVALID settings - ignored, saved brightness applies"},
  };
  for (const auto& c : cases) EXPECT_EQ(brightAutoLabel(c.b), c.label) << c.label;
}

TEST(BrightAuto, ClicksCycleThroughTheBuiltInList) {
  std::optional<BrightAuto> b;
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    b = nextBrightAuto(b);
    seen.push_back(brightAutoLabel(b));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Fade in over 3s at each scene start", "Fade in over 8s at each scene start",
                                            "Slow pulse every 4s, dims by 30%", "Slow pulse every 8s, dims by 50%",
                                            "Off"}));
  EXPECT_FALSE(nextBrightAuto(BrightAuto{"pulse", 5, 0.3}).has_value());
}

TEST(BrightAuto, InvalidSettingLogsOncePerRunOfInvalidity) {
  testing::LogCapture cap;
  BrightAutoState s;
  Frame f = newFrame(8, 4);
  const BrightAuto bad{"pulse", 0.4, 0.3}, good{"pulse", 4, 0.3};
  for (int i = 0; i < 600; ++i) s.apply(bad, f, i / 60.0);
  EXPECT_EQ(s.factor(good, 2), 0.7);
  for (int i = 0; i < 3; ++i) s.apply(bad, f, 1);
  const std::string line = "Brightness automation: IGNORED - invalid settings (pulse, 0.4s). Output runs at full saved brightness.";
  EXPECT_EQ(testing::countOf(cap.text(), line), 2);
}

TEST(BrightAuto, DimsColourBytesOnly) {
  BrightAutoState s;
  const BrightAuto half{"fadein", 2, 0};
  Frame f = newFrame(2, 1);
  f.Pix = {50, 100, 200, 255, 1, 2, 3, 4};
  s.apply(half, f, 1);  // factor 0.5: m = 128
  EXPECT_EQ(f.Pix, (std::vector<std::uint8_t>{25, 50, 100, 255, 0, 1, 1, 4}));
  s.apply(half, f, 1.999);  // 0.9995: m = 256 leaves the frame alone
  EXPECT_EQ(f.Pix, (std::vector<std::uint8_t>{25, 50, 100, 255, 0, 1, 1, 4}));
}

}  // namespace
}  // namespace lw
