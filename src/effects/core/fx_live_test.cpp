#include "effects/core/fx_live.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

constexpr std::int64_t kT0 = 1'800'000'000'000'000'000;
constexpr std::int64_t kFrame = 16'666'667;  // 1/60 s

std::vector<fxPoint> square(double x, double y, double s) { return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}; }

TEST(FxLive, QueriesAndLargestPerson) {
  fxLiveFrame f;
  f.At = kT0;
  EXPECT_FALSE(f.view().Present());
  double x = -1;
  EXPECT_FALSE(f.view().FirstPersonX(x));
  f.People = {{}, {{0.1, 0.1}, {0.5, 0.5}}, square(0.2, 0.2, 0.1), square(0.6, 0.6, 0.1)};
  fxLive live = f.view();
  EXPECT_TRUE(live.Present());
  EXPECT_EQ(live.PeopleCount(), 4u);
  EXPECT_FALSE(live.FirstPersonX(x));  // the first outline has no points
  fxPoint c;
  ASSERT_TRUE(fxLargestCentroid(live, c));
  EXPECT_DOUBLE_EQ(c.X, 0.25);  // equal squares: the first wins
  EXPECT_NEAR(fxPolyArea(f.People[2]), 0.01, 1e-15);

  fxLiveFrame thin;
  thin.People = {{{0.1, 0.2}, {0.3, 0.4}}};  // two points: area 0, still the largest
  ASSERT_TRUE(fxLargestCentroid(thin.view(), c));
  EXPECT_DOUBLE_EQ(c.X, 0.2);
  EXPECT_TRUE(thin.view().FirstPersonX(x));
  EXPECT_DOUBLE_EQ(x, 0.2);

  fxLiveFrame pointsOnly;
  pointsOnly.Points = {{0.5, 0.5, 3, "hand", false}};
  EXPECT_TRUE(pointsOnly.view().Present());
  EXPECT_FALSE(fxLargestCentroid(pointsOnly.view(), c));
}

TEST(FxLive, HistoryStep) {
  fxLiveFrame a, b;
  a.At = kT0;
  b.At = kT0 + kFrame;
  a.People = {square(0.2, 0.2, 0.2)};
  b.People = {square(0.3, 0.2, 0.2)};
  a.Points = {{0.1, 0.1, 0, "touch", false}, {0.2, 0.2, 7, "hand", false}, {0.9, 0.9, 7, "hand", false}};
  b.Points = {{0.2, 0.1, 0, "touch", false}, {0.3, 0.2, 7, "hand", false}};
  fxHistoryFrame prevH;
  prevH.Dwell = 2;
  fxHistoryFrame h = fxNextHistory(a.view(), b.view(), prevH.view());
  const double dt = kFrame / 1e9;
  EXPECT_DOUBLE_EQ(h.Dwell, 2 + dt);
  EXPECT_NEAR(h.ApproachSpeed, 0.1 / dt, 1e-9);
  ASSERT_EQ(h.Swipes.size(), 1u);  // ID 0 never swipes; ID 7 matches its first occurrence
  EXPECT_NEAR(h.Swipes[0].VX, 0.1 / dt, 1e-9);
  EXPECT_NEAR(h.Swipes[0].VY, 0, 1e-9);

  fxLiveFrame same = b;
  fxHistoryFrame still = fxNextHistory(b.view(), same.view(), h.view());
  EXPECT_DOUBLE_EQ(still.Dwell, h.Dwell);
  EXPECT_EQ(still.ApproachSpeed, 0);
  EXPECT_TRUE(still.Swipes.empty());

  fxLiveFrame nobody;
  nobody.At = b.At + kFrame;
  EXPECT_EQ(fxNextHistory(b.view(), nobody.view(), h.view()).Dwell, 0);
  fxLiveFrame exported;  // no time stamp: an empty history
  EXPECT_EQ(fxNextHistory(b.view(), exported.view(), h.view()).Dwell, 0);
}

TEST(FxLive, SnapshotCopiesTheSource) {
  fxSetLiveSource([](std::int64_t, std::vector<std::vector<fxPoint>>& people, std::vector<playPoint>& points) {
    people.push_back(square(0, 0, 0.1));
    points.push_back({0.5, 0.5, 1, "hand", true});
  });
  fxLiveFrame f = fxLiveNow(kT0);
  fxSetLiveSource(nullptr);
  EXPECT_EQ(f.At, kT0);
  EXPECT_EQ(f.People.size(), 1u);
  EXPECT_EQ(f.Points.size(), 1u);
  EXPECT_FALSE(fxLiveNow(kT0).view().Present());
}

}  // namespace
}  // namespace lw
