#include "show/automation/running_order.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

using Order = std::vector<std::int64_t>;

TEST(RunningOrder, ShuffleOrders) {
  struct {
    std::int64_t n, seed;
    Order want;
  } cases[] = {{5, 0, {0, 2, 3, 1, 4}}, {5, 1, {1, 2, 4, 0, 3}}, {5, 2, {3, 1, 4, 0, 2}},
               {5, 3, {2, 0, 1, 4, 3}}, {3, 0, {2, 1, 0}},       {1, 12345, {0}},
               {0, 7, {}},              {-2, 7, {}}};
  for (const auto& c : cases) EXPECT_EQ(shuffleOrder(c.n, c.seed), c.want) << c.n << " " << c.seed;
  EXPECT_EQ(shuffleOrder(40, -99), shuffleOrder(40, -99));
}

TEST(RunningOrder, PassCounter) {
  loopState s;
  EXPECT_FALSE(loopTick(s, 0, 3, 0));
  EXPECT_FALSE(loopTick(s, 0, 0, 2));
  s.last = 2;
  EXPECT_FALSE(loopTick(s, 0, 0, 2));
  EXPECT_EQ(s.Loops, 0);
  EXPECT_EQ(s.last, 2);
  s = {};
  const std::int64_t seq[] = {0, 1, 2, 0, 1, 2, 0};
  for (std::size_t i = 0; i < std::size(seq); ++i) EXPECT_EQ(loopTick(s, seq[i], 3, 2), i == 6) << i;
}

TEST(RunningOrder, ShuffledPassesWaitForEveryEnabledScene) {
  std::vector<Scene> scenes(4);
  scenes[2].skip = true;
  loopState s;  // scene 0 plays first
  // Back-and-forth jumps count nothing until 0, 1 and 3 have all played; the skipped scene never counts.
  struct {
    std::int64_t next;
    bool done;
    std::int64_t loops;
  } steps[] = {{3, false, 0}, {0, false, 0}, {3, false, 0}, {1, false, 0}, {0, false, 1},
               {1, false, 1}, {3, false, 1}, {0, true, 2}};
  for (const auto& st : steps) {
    EXPECT_EQ(loopTickShuffled(s, scenes, st.next, 2), st.done) << st.next;
    EXPECT_EQ(s.Loops, st.loops);
  }
  loopState none;
  EXPECT_FALSE(loopTickShuffled(none, scenes, 1, 0));
  EXPECT_FALSE(loopTickShuffled(none, {}, 1, 2));
}

TEST(RunningOrder, Envelope) {
  struct {
    double t, dur, in, out, want;
  } cases[] = {{3, 10, 0, 0, 1},   {-5, 10, 0, 0, 1}, {0, 10, 2, 0, 0},     {10, 10, 0, 2, 0},
               {-1, 10, 2, 0, 0},  {11, 10, 0, 2, 0}, {1, 10, 2, 0, 0.5},   {9, 10, 0, 2, 0.5},
               {1, 2, 2, 2, 0.5},  {5, 10, 2, 2, 1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(envelope("", c.t, c.dur, c.in, c.out), c.want) << c.t;
  EXPECT_DOUBLE_EQ(envelope("linear", 0.5, 10, 2, 0), 0.25);
}

std::vector<std::string> ids(const Project& p) {
  std::vector<std::string> out;
  for (const Scene& s : *p.scenes) out.push_back(s.id);
  return out;
}

TEST(RunningOrder, MoveScene) {
  auto make = [] {
    Project p;
    p.scenes = std::vector<Scene>(4);
    for (int i = 0; i < 4; ++i) (*p.scenes)[static_cast<std::size_t>(i)].id = std::string(1, char('A' + i));
    return p;
  };
  struct {
    std::int64_t from, to;
    bool moved;
    std::vector<std::string> want;
  } cases[] = {{0, 2, true, {"B", "C", "A", "D"}}, {3, 0, true, {"D", "A", "B", "C"}},
               {1, 1, false, {"A", "B", "C", "D"}}, {0, 4, false, {"A", "B", "C", "D"}},
               {-1, 0, false, {"A", "B", "C", "D"}}};
  for (const auto& c : cases) {
    Project p = make();
    EXPECT_EQ(moveScene(&p, c.from, c.to), c.moved) << c.from << "->" << c.to;
    EXPECT_EQ(ids(p), c.want) << c.from << "->" << c.to;
  }
  EXPECT_FALSE(moveScene(nullptr, 0, 1));
}

TEST(RunningOrder, DupSceneHasItsOwnIdentityAndAssignments) {
  Scene a;
  a.id = "intro";
  a.name = "Intro";
  const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'042));
  Scene bare = dupScene(at, a);
  EXPECT_EQ(bare.id, "intro-copy42");
  EXPECT_EQ(bare.name, "Intro (copy)");
  ASSERT_TRUE(bare.assign.has_value());
  EXPECT_TRUE(bare.assign->empty());
  a.assign = std::map<std::string, Assign>{{"wall", Assign{.speed = 1}}};
  Scene c = dupScene(at, a);
  c.assign->at("wall").speed = 3;
  EXPECT_EQ(a.assign->at("wall").speed, 1);
}

TEST(RunningOrder, BrightnessByTime) {
  const std::vector<dayPoint> evening{{1080, 1.0}, {1440, 0.5}}, late{{1200, 1.0}, {1260, 0.4}};
  EXPECT_EQ(brightnessAt(600, {}), 1);
  EXPECT_EQ(brightnessAt(600, evening), 1.0);
  EXPECT_EQ(brightnessAt(1080, evening), 1.0);
  EXPECT_DOUBLE_EQ(brightnessAt(1260, evening), 0.75);
  EXPECT_NEAR(brightnessAt(1439, evening), 0.501, 0.0005);
  for (int m : {1260, 1300, 1439}) EXPECT_DOUBLE_EQ(brightnessAt(m, late), 0.4) << m;
}

TEST(RunningOrder, ScheduleEntriesDue) {
  auto entry = [](std::string label, int min) {
    schedEntry e{std::move(label), min, {}, true};
    e.Days.fill(true);
    return e;
  };
  // 2026-10-31 is a Saturday.
  auto at = [](int minute) { return LocalTime{2026, 10, 31, minute / 60, minute % 60}; };
  std::vector<schedEntry> list{entry("Start 2", 1200)};
  for (int m : {1199, 1200, 1201, 1202}) {
    EXPECT_EQ(schedEntriesDue(list, {}, at(m), 1100).size(), (m == 1200 || m == 1201) ? 1u : 0u) << m;
  }
  schedEntry off = entry("off", 1200), notToday = entry("weekday", 1200), done = entry("done", 1200);
  off.On = false;
  notToday.Days[6] = false;
  const std::vector<schedEntry> many{entry("b", 1199), off, notToday, done, entry("a", 1200), entry("dusk", -1)};
  EXPECT_EQ(schedEntriesDue(many, {{"done", true}}, at(1200), 1200),
            (std::vector<std::string>{"b", "a", "dusk"}));
  const std::vector<schedEntry> dusk{entry("dusk", -1)};
  for (int m = 0; m < 1440; m += 7) EXPECT_TRUE(schedEntriesDue(dusk, {}, at(m), -1).empty()) << m;
  EXPECT_EQ(weekDay(LocalTime{2026, 3, 29}), 0);  // a Sunday
}

}  // namespace
}  // namespace lw
