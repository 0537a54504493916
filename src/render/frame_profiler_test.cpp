#include "render/frame_profiler.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

using std::chrono::nanoseconds;

nanoseconds ms(double v) { return nanoseconds(static_cast<std::int64_t>(v * 1e6)); }

TEST(FrameProfiler, WaitsForAScene) {
  FrameProfiler p;
  p.record(ms(5), {});  // off: nothing kept
  p.set(true);
  EXPECT_EQ(p.snapshot().Calls, 0);
  EXPECT_EQ(p.snapshot().lines(), std::vector<std::string>{"Waiting for a rendered scene."});
}

TEST(FrameProfiler, OneTickIsEveryFigure) {
  FrameProfiler p;
  p.set(true);
  p.record(ms(12.5), {{"wall", "m-fire", ms(4)}});
  auto s = p.snapshot();
  EXPECT_EQ(s.Calls, 1);
  EXPECT_DOUBLE_EQ(s.P95MS, 12.5);
  EXPECT_DOUBLE_EQ(s.MaxMS, 12.5);
  EXPECT_DOUBLE_EQ(s.MeanMS, 12.5);
  EXPECT_DOUBLE_EQ(s.LatestMS, 12.5);
  EXPECT_EQ(s.lines(), (std::vector<std::string>{"Scene render 12.50 ms avg / 12.50 ms latest (1 calls)",
                                                 "Tail render 12.50 ms p95 / 12.50 max; >33ms 0 / >50ms 0",
                                                 "wall | m-fire: 4.00 ms avg / 4.00 latest"}));
}

TEST(FrameProfiler, RingTailsAndRows) {
  FrameProfiler p;
  p.set(true);
  // 121 renders of 1..121 ms: the first is overwritten, 2..121 stay.
  for (int i = 1; i <= 121; ++i) p.record(ms(i), {});
  auto s = p.snapshot();
  EXPECT_EQ(s.Calls, 120);
  EXPECT_DOUBLE_EQ(s.P95MS, 115);  // index 113 of 2..121
  EXPECT_DOUBLE_EQ(s.MaxMS, 121);
  EXPECT_DOUBLE_EQ(s.LatestMS, 121);

  p.set(true);  // switching empties the ring
  EXPECT_EQ(p.snapshot().Calls, 0);
  p.record(nanoseconds(33'333'000), {});
  p.record(ms(50), {});
  p.record(ms(50.5), {});
  s = p.snapshot();
  EXPECT_EQ(s.Over33MS, 2);
  EXPECT_EQ(s.Over50MS, 1);

  p.set(true);
  std::vector<frameProfileSample> many(200, frameProfileSample{"s", "e", ms(1)});
  many[127].Surface = "last kept";
  many[128].Surface = "dropped";
  p.record(ms(10), many);
  // Rows: equal averages order by effect, then surface; the 129th sample is gone.
  p.record(ms(10), {{"b", "fx", ms(2)}, {"a", "fx", ms(2)}, {"z", "aa", ms(2)}, {"big", "x", ms(9)}});
  s = p.snapshot();
  ASSERT_EQ(s.Rows.size(), 6u);
  EXPECT_EQ(s.Rows[0].Surface, "big");
  EXPECT_EQ(s.Rows[1].Effect, "aa");
  EXPECT_EQ(s.Rows[2].Surface, "a");
  EXPECT_EQ(s.Rows[3].Surface, "b");
  EXPECT_EQ(s.Rows[4].Surface, "last kept");
  EXPECT_EQ(s.Rows[5].Surface, "s");
  EXPECT_EQ(s.Rows[5].Frames, 127);
  EXPECT_EQ(s.lines().size(), 8u);
  EXPECT_EQ(s.lines()[2], "big | x: 9.00 ms avg / 9.00 latest");
}

int unit(int v) { return v; }

TEST(FrameProfiler, OverlayFitsTheWindow) {
  const std::vector<std::string> lines{"a", "b", "c"};
  auto o = frameProfileOverlay(lines, 400, 16 + 20 * 2, unit);  // room for two rows
  ASSERT_EQ(o.lines.size(), 2u);
  EXPECT_EQ(o.left, 8);
  EXPECT_EQ(o.top, 8);
  EXPECT_EQ(o.right, 392);
  EXPECT_EQ(o.bottom, 48);
  EXPECT_EQ(o.textLeft, 14);
  EXPECT_EQ(o.textRight, 386);
  EXPECT_TRUE(frameProfileOverlay(lines, 400, 16 + 19, unit).lines.empty());  // not one row high
  EXPECT_TRUE(frameProfileOverlay(lines, 67, 400, unit).lines.empty());       // narrower than 60 + 8
  EXPECT_FALSE(frameProfileOverlay(lines, 68, 400, unit).lines.empty());
  EXPECT_TRUE(frameProfileOverlay({}, 400, 400, unit).lines.empty());
}

}  // namespace
}  // namespace lw
