#include "render/render_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>

#include "render/render_loop.h"
#include "testing/log_lines.h"

namespace lw {
namespace {

using namespace std::chrono_literals;
using testing::takeLogLines;

TEST(RenderPacing, NextTickStaysOnTheGridOrRestartsIt) {
  const Clock::TimePoint base(1h);
  struct Case {
    Clock::Duration prev, now, want;
  };
  const Case cases[] = {
      {100ms, 110ms, 116'666us},  // early: the grid
      {100ms, 117ms, 117ms},      // late: now, nothing caught up
      {100ms, 116'666us, 116'666us},
  };
  for (const auto& c : cases) EXPECT_EQ(renderPaceNext(base + c.prev, base + c.now), base + c.want);
}

TEST(RenderPacing, ResumeReasonAndMean) {
  EXPECT_EQ(resumeBlockedWhy(false, 3), "no project is loaded");
  EXPECT_EQ(resumeBlockedWhy(true, 1), "unknown");
  EXPECT_EQ(resumeBlockedWhy(true, 0), "no enabled scenes in the project - enable or create one on the Scenes page");
  EXPECT_EQ(meanMs(0, 0), 0);
  EXPECT_EQ(meanMs(5'000'000, 0), 0);
  EXPECT_DOUBLE_EQ(meanMs(33'000'000, 2), 16.5);
}

TEST(RenderPacing, FrameFaultsAreLoggedFirstThreeThenEveryHundredth) {
  takeLogLines();
  FrameFaultCounter faults;
  std::vector<int> logged;
  for (int i = 1; i <= 200; ++i) {
    // Distinct texts: the log folds repeated lines.
    EXPECT_FALSE(runFrameGuarded(faults, [i] { throw std::runtime_error("bad pixel " + std::to_string(i)); }));
    if (!takeLogLines().empty()) logged.push_back(i);
  }
  EXPECT_EQ(logged, (std::vector<int>{1, 2, 3, 100, 200}));
  EXPECT_TRUE(runFrameGuarded(faults, [] {}));
  EXPECT_FALSE(runFrameGuarded(faults, [] { throw std::runtime_error("bad pixel 201"); }));
  EXPECT_TRUE(takeLogLines().empty()) << "a completed frame does not start the count again";
  FrameFaultCounter fresh;
  runFrameGuarded(fresh, [] { throw std::runtime_error("bad pixel"); });
  EXPECT_EQ(takeLogLines(), std::vector<std::string>{"PANIC rendering a frame (recovered, show continues): bad pixel"});
}

class RenderLoopTest : public ::testing::Test {
 protected:
  FakeClock clock;
  Signal quit;
  PresentStats stats;
  std::vector<Clock::Duration> starts;
  Clock::TimePoint t0 = clock.now();
  RenderLoopConfig cfg;

  void SetUp() override {
    takeLogLines();
    cfg.clock = &clock;
    cfg.stats = &stats;
    // Sleeping moves the fake clock to the deadline at once.
    cfg.waitUntil = [this](Clock::TimePoint deadline) {
      if (deadline > clock.now()) clock.advance(deadline - clock.now());
      return quit.fired();
    };
  }
  void TearDown() override { setExportRunningCheck(nullptr); }
  // A frame that takes work on the fake clock; quit after n frames.
  std::function<void()> frameTaking(Clock::Duration work, std::size_t n) {
    return [this, work, n] {
      starts.push_back(clock.now() - t0);
      clock.advance(work);
      if (starts.size() == n) quit.fire();
    };
  }
};

TEST_F(RenderLoopTest, FastFramesFollowTheTickGrid) {
  cfg.frame = frameTaking(5ms, 4);
  runRenderLoop(quit, cfg);
  EXPECT_EQ(starts, (std::vector<Clock::Duration>{0ms, 16'666us, 33'332us, 49'998us}));
}

TEST_F(RenderLoopTest, SlowFramesRunBackToBackWithoutCatchUp) {
  cfg.frame = frameTaking(20ms, 5);
  runRenderLoop(quit, cfg);  // never waits: every tick has passed when the frame ends
  EXPECT_EQ(starts, (std::vector<Clock::Duration>{0ms, 20ms, 40ms, 60ms, 80ms}));
}

TEST_F(RenderLoopTest, ExportSkipsFramesAndTheStatistics) {
  std::atomic<int> skipped{0};
  setExportRunningCheck([&] { return ++skipped <= 3; });
  cfg.frame = frameTaking(1ms, 1);
  runRenderLoop(quit, cfg);
  EXPECT_EQ(skipped.load(), 4);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], 49'998us);  // three ticks passed without a frame
  EXPECT_EQ(stats.report(clock.now() + 120s, 100), "") << "skipped turns noted no frame";
}

TEST_F(RenderLoopTest, ALoopFaultRestartsAfterABackOff) {
  int turns = 0;
  cfg.turnHook = [&] {
    if (++turns <= 2) throw std::runtime_error("timer broke");
  };
  cfg.backoff = {1s, 2s};
  std::vector<std::string> notes;
  cfg.status = [&](const std::string& s) { notes.push_back(s); };
  cfg.frame = frameTaking(1ms, 1);
  runRenderLoop(quit, cfg);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], 3s);  // 1 s and then 2 s of back-off
  const auto lines = takeLogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "PANIC in render loop: timer broke"), 2);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1], "The render loop failed and restarts in 2 s (restart 2); the show continues after that.");
  EXPECT_EQ(renderLoopStatus(), notes[1]);
}

TEST_F(RenderLoopTest, QuitDuringBackOffEndsTheLoop) {
  cfg.turnHook = [] { throw std::runtime_error("always"); };
  cfg.backoff = {10s};
  cfg.waitUntil = [this](Clock::TimePoint) {
    quit.fire();  // shutdown while the loop waits to restart
    return true;
  };
  runRenderLoop(quit, cfg);
  EXPECT_TRUE(starts.empty());
}

}  // namespace
}  // namespace lw
