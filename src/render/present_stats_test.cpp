#include "render/present_stats.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

using namespace std::chrono_literals;

class PresentStatsTest : public ::testing::Test {
 protected:
  PresentStats st;
  Clock::TimePoint t0 = Clock::TimePoint(1000s);
  Clock::TimePoint at(Clock::Duration d) { return t0 + d; }
};

TEST_F(PresentStatsTest, FullLineCountsNewFramesAndGaps) {
  st.noteFrame(10ms, at(0ms));
  st.noteFrame(14ms, at(20ms));
  st.notePaint(true, 2ms, at(10ms), true, 1);
  st.notePaint(true, 4ms, at(30ms), true, 1);   // a repaint of the same frame: no new frame
  st.notePaint(true, 3ms, at(130ms), true, 2);  // gap 100 ms, new-frame gap 120 ms
  st.notePaint(true, 1ms, at(140ms), false, 3);
  st.noteSkip();
  EXPECT_EQ(st.report(at(59s), 85), "");  // under a minute: nothing, nothing reset
  EXPECT_EQ(st.report(at(60s), 85),
            "Show output (last 60 s): 0.0 FPS delivered to the projector (2 new frames in 3 paints), 0.0 frames "
            "rendered/s, render work 12.0 ms at 85% size, projector paint 3.0 ms, preview paint 0.0 ms (0 paints), "
            "longest paint gap 100 ms, longest new-frame gap 120 ms, 1 paints skipped while a frame was being "
            "written, 1 projector blits failed.");
  // The generation shown last is kept across the report: painting it again is not a new frame, and the
  // first paint of the new period measures no gap.
  st.notePaint(true, 2ms, at(61s), true, 2);
  st.notePaint(false, 6ms, at(61s), true, 2);
  st.notePaint(false, 6ms, at(62s), false, 2);
  EXPECT_EQ(st.report(at(121s), 100),
            "Show output (last 61 s): 0.0 FPS delivered to the projector (0 new frames in 1 paints), 0.0 frames "
            "rendered/s, render work 0.0 ms at 100% size, projector paint 2.0 ms, preview paint 6.0 ms (1 paints), "
            "longest paint gap 0 ms, longest new-frame gap 0 ms, 0 paints skipped while a frame was being written, "
            "0 projector blits failed.");
}

TEST_F(PresentStatsTest, PeriodsWithoutDeliveredFrames) {
  EXPECT_EQ(st.report(at(100s), 100), "");  // nothing noted yet: no period
  // Projector closed: frames only; no line, but the counters start over.
  st.noteFrame(5ms, at(0s));
  EXPECT_EQ(st.report(at(60s), 100), "");
  st.noteSkip();
  st.noteSkip();
  EXPECT_EQ(st.report(at(120s), 100),
            "Show output (last 60 s): NO frame delivered to the projector (0 blits failed, 2 paints skipped while a "
            "frame was being written).");
  EXPECT_EQ(st.report(at(180s), 100), "");
}

}  // namespace
}  // namespace lw
