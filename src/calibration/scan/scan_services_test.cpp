#include "calibration/scan/scan_services.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(ScanServices, ControlStepsSpreadOverWholeSteps) {
  const struct {
    int lo, hi, step, count;
    std::vector<int> want;
  } cases[] = {
      {0, 100, 1, 6, {0, 20, 40, 60, 80, 100}},
      {3, 2047, 1, 6, {3, 411, 820, 1229, 1638, 2047}},
      {1, 10, 3, 3, {1, 4, 10}},      // the last is the maximum whole step
      {0, 2, 1, 6, {0, 1, 2}},        // repeats dropped
      {0, 100, 0, 3, {0, 50, 100}},   // a step of 0 counts as 1
      {0, 5, 10, 3, {0}},             // narrower than one step
      {7, 9, 1, 1, {7}},
      {5, 4, 1, 3, {}},
      {0, 10, 1, 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(controlSteps(c.lo, c.hi, c.step, c.count), c.want) << c.lo << ".." << c.hi << "/" << c.step << "x" << c.count;
  }
}

// A camera model: white reads exposure / 4 (+ room light), black reads the room light; white clips above 250.
struct Room {
  int exposure = 0, light = 10;
  bool refuse = false;
  std::vector<std::string> log;
  scanIO io() {
    scanIO s;
    auto frame = [this](int v) {
      return Result<ScanGray>(ScanGray{std::vector<std::uint8_t>(100, std::uint8_t(std::min(v, 255))), 10, 10});
    };
    s.White = [this, frame] { return frame(light + exposure / 4); };
    s.Black = [this, frame] { return frame(light); };
    s.Log = [this](const std::string& l) { log.push_back(l); };
    return s;
  }
  CamSetter setter() {
    return [this](int v) -> Status {
      if (refuse) return fail("the camera refused manual exposure (0x00000016)");
      exposure = v;
      return {};
    };
  }
};

TEST(ScanServices, SweepChoosesTheWidestUnclippedSwingAndRechecksItsCache) {
  clearExposureSweepCache();
  Room room;
  const std::vector<int> steps = {100, 400, 700, 1000};
  SweepOutcome a = exposureSweepCached(room.io(), room.setter(), {}, steps, "cam|640x480", {});
  ASSERT_TRUE(a.ok) << a.report;
  EXPECT_EQ(a.exposure, 700);  // 1000 would clip
  EXPECT_EQ(room.exposure, 700);
  EXPECT_EQ(a.report, "Scan exposure sweep: chose exposure 700 - white-black swing 175/255 with 0.0% clipped.");

  SweepOutcome kept = exposureSweepCached(room.io(), room.setter(), {}, steps, "cam|640x480", {});
  EXPECT_TRUE(kept.ok);
  EXPECT_EQ(kept.report, "Scan exposure sweep: kept the setting measured in the previous session after re-checking it "
                         "- white-black swing 175/255 with under 2% clipped.");

  room.light = 80;  // the room got brighter: the cached setting now clips
  SweepOutcome again = exposureSweepCached(room.io(), room.setter(), {}, steps, "cam|640x480", {});
  ASSERT_EQ(room.log.size(), 1u);
  EXPECT_EQ(room.log[0], "The camera setting from the previous session no longer matches the room (swing 175/255 now, "
                         "175 before) - running the full sweep again.");
  EXPECT_EQ(again.exposure, 400);

  room.refuse = true;
  SweepOutcome refused = exposureSweepCached(room.io(), room.setter(), {}, steps, "cam|640x480", {});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(room.log.back(), "The camera refused the previous session's setting - running the full sweep again.");
}

}  // namespace
}  // namespace lw
