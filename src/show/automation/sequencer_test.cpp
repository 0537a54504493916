#include "show/automation/sequencer.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TimelineTrack track(std::vector<BezierKeyframe> keys, int loop) {
  TimelineTrack t;
  for (const auto& k : keys) t.AddKeyframe(k);
  t.LoopMode = loop;
  return t;
}

TEST(Sequencer, LoopModesAndSegments) {
  const std::vector<BezierKeyframe> tri{{8, 1}, {0, 1}, {4, 0.7}};  // out of order on purpose
  struct {
    const char* what;
    TimelineTrack t;
    double x, want;
  } cases[] = {
      {"loop at 0", track(tri, 1), 0, 1},          {"loop at 2", track(tri, 1), 2, 0.85},
      {"loop at 4", track(tri, 1), 4, 0.7},        {"loop at 8", track(tri, 1), 8, 1},
      {"loop wraps 10 to 2", track(tri, 1), 10, 0.85},
      {"loop wraps -6 to 2", track(tri, 1), -6, 0.85},
      {"ping-pong 10 is 6", track(tri, 2), 10, 0.85},
      {"ping-pong 14 is 2", track(tri, 2), 14, 0.85},
      {"ping-pong 12 is 4", track(tri, 2), 12, 0.7},
      {"hold before", track({{0, 0}, {3, 1}}, 0), -1, 0},
      {"hold after", track({{0, 0}, {3, 1}}, 0), 5, 1},
      {"step holds to the end", track({{0, 5, {}, {}, 0}, {2, 9}}, 0), 2, 5},
      {"step inside", track({{0, 5, {}, {}, 0}, {2, 9}}, 0), 1.5, 5},
      {"step after the end", track({{0, 5, {}, {}, 0}, {2, 9}}, 0), 2.5, 9},
      {"other mode extrapolates", track({{0, 0}, {2, 1}}, 7), 4, 2},
      {"same times give the first", track({{1, 3}, {1 + 1e-7, 9}}, 1), 5, 3},
      {"no keyframes", track({}, 1), 1, 0},
      {"one keyframe", track({{2, 4}}, 1), 9, 4},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.t.Evaluate(c.x), c.want, 1e-12) << c.what;
}

TEST(Sequencer, BezierSegments) {
  const auto plain = track({{0, 0, {}, {}, 2}, {1, 1}}, 0);
  EXPECT_NEAR(plain.Evaluate(0.25), 0.25, 1e-5);
  EXPECT_NEAR(plain.Evaluate(0.5), 0.5, 1e-5);
  const auto eased = track({{0, 0, {}, {0.5, 0}, 2}, {1, 1, {-0.5, 0}, {}, 1}}, 0);
  EXPECT_NEAR(eased.Evaluate(0.25), 0.106, 0.0005);
  EXPECT_NEAR(eased.Evaluate(0.5), 0.5, 1e-5);
}

TEST(Sequencer, TracksByIdReplaceEachOther) {
  auto seq = NewAutomationSequencer();
  EXPECT_EQ(seq->GetTrack("bright"), nullptr);
  auto first = seq->AddTrack("bright", "Brightness", "output.brightness");
  EXPECT_EQ(first->LoopMode, 1);
  EXPECT_EQ(first->TargetParam, "output.brightness");
  auto second = seq->AddTrack("bright", "Again", "x");
  EXPECT_EQ(seq->GetTrack("bright"), second);
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace lw
