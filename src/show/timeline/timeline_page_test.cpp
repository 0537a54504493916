#include "show/timeline/timeline_page.h"

#include <gtest/gtest.h>

#include "project/project_json.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

Scene scene(std::string name, double dur) {
  Scene s;
  s.id = s.name = std::move(name);
  s.duration = dur;
  return s;
}

std::shared_ptr<Player> playerWith(std::vector<Scene> scenes) {
  auto p = std::make_shared<Project>();
  p->scenes = std::move(scenes);
  p->playlist.auto_ = true;
  return newPlayer(p, "");
}

TEST(TimelinePage, RowsAndTotal) {
  std::vector<Scene> list{scene("Porch", 30), scene("Yard", 45), scene("Door", 20), scene("Fog", 10)};
  list[1].trans = "dip";
  list[1].trans_dur = 2;
  list[1].beats_every = 16;
  list[2].skip = true;
  list[3].trans_dur = 1.5;
  list[3].hold = true;
  auto pl = playerWith(list);
  EXPECT_EQ(tlRows(*pl), (std::vector<std::string>{"1. Porch  (30 s)  0:00", "2. Yard  (45 s)  0:30  -> dip 2.0s  beats:16",
                                                   "3. Door  (20 s)  skip",
                                                   "4. Fog  (10 s)  1:15  -> xfade 1.5s  [hold until GO]",
                                                   "Total show length: 1:25"}));
  EXPECT_TRUE(tlRows(*playerWith({})).empty());
}

TEST(TimelinePage, StripWindowsAndCaptions) {
  using W = std::pair<std::int64_t, std::int64_t>;
  EXPECT_EQ(tlStripWindow(12, 3, 5), W(0, 5));
  EXPECT_EQ(tlStripWindow(12, 7, 5), W(5, 10));
  EXPECT_EQ(tlStripWindow(12, 11, 5), W(7, 12));
  EXPECT_EQ(tlStripWindow(12, -3, 5), W(0, 5));
  EXPECT_EQ(tlStripWindow(4, 2, 5), W(0, 4));
  EXPECT_EQ(stripCaption(2, "Doorway", true, true), "(skip) (hold) 3. Doorway");
  EXPECT_EQ(stripCaption(0, "Porch", false, true), "(hold) 1. Porch");
}

TEST(TimelinePage, EveryChooserChangeReachesTheSavedScenes) {
  testing::LogCapture cap;
  testing::TempDir dir;
  auto pl = playerWith({scene("Porch", 30), scene("Yard", 45)});
  pl->Select(1);
  const auto side = dir / "scenes.json";
  SaveScenes save = [&]() -> Status {
    std::lock_guard lk(pl->mu);
    testing::writeFile(side, *encodeScenes(pl->P->scenes));
    return {};
  };
  struct {
    TimelineChooser c;
    std::int64_t k;
    std::function<bool(const Scene&)> stored;
    const char* line;
  } cases[] = {
      {TimelineChooser::Trans, 3, [](const Scene& s) { return s.trans == "iris"; },
       "Scene \"Yard\" now hands over to the next scene with: Iris circle."},
      {TimelineChooser::TransDur, 5, [](const Scene& s) { return s.trans_dur == 3; },
       "The hand-over out of \"Yard\" now lasts 3 seconds."},
      {TimelineChooser::Ease, 2, [](const Scene& s) { return s.ease == "smoother"; },
       "Scene \"Yard\" fade feel: Extra smooth fades."},
      {TimelineChooser::Look, 6, [](const Scene& s) { return s.look == "ember"; },
       "Scene \"Yard\" color look: Firelight ember."},
      {TimelineChooser::Dim, 2, [](const Scene& s) { return s.dim == 0.5; }, "Scene \"Yard\": Scene brightness: 50%."},
      {TimelineChooser::BeatLink, 3, [](const Scene& s) { return s.beats_every == 32; },
       "Scene \"Yard\" now changes after 32 beats (needs the microphone on)."},
      {TimelineChooser::TitleAnim, 7, [](const Scene& s) { return s.title_anim == "type"; },
       "Scene \"Yard\" title style: Title style: typewriter."},
      {TimelineChooser::TitlePos, 1, [](const Scene& s) { return s.title_pos == "mid"; },
       "Scene \"Yard\" title position: Title position: middle."},
      {TimelineChooser::TitleColor, 3, [](const Scene& s) { return s.title_color == "red"; },
       "Scene \"Yard\": Title color: blood red."},
      {TimelineChooser::Trans, 0, [](const Scene& s) { return s.trans.empty(); },
       "Scene \"Yard\" now hands over to the next scene with: Crossfade (default)."},
      {TimelineChooser::TransDur, 0, [](const Scene& s) { return s.trans_dur == 0; },
       "The hand-over out of \"Yard\" uses the show default length."},
  };
  for (const auto& c : cases) {
    tlChoose(*pl, c.c, c.k, save);
    auto back = decodeScenes(testing::readFile(side));
    ASSERT_TRUE(back && *back);
    EXPECT_TRUE(c.stored((**back)[1])) << c.line;
    EXPECT_EQ(testing::countOf(cap.text(), c.line), 1) << c.line;
  }
  EXPECT_EQ(tlChooserPos(*pl, TimelineChooser::Look), 6u);
  EXPECT_EQ(tlChooserPos(*pl, TimelineChooser::Trans), 0u);
  EXPECT_EQ(tlChooserLabels(TimelineChooser::TitlePos).back(), "Title position: low");
}

TEST(TimelinePage, MovesHoldsAndLooks) {
  testing::LogCapture cap;
  int saves = 0;
  SaveScenes save = [&] { ++saves; return Status{}; };
  auto pl = playerWith({scene("A", 5), scene("B", 5), scene("C", 5)});
  tlMove(*pl, -1, save);  // the first scene cannot move up
  EXPECT_EQ(saves, 0);
  tlMove(*pl, 1, save);
  EXPECT_EQ(pl->State().index, 1u);
  EXPECT_EQ((*pl->P->scenes)[1].name, "A");
  tlHold(*pl, save);  // holds at once while the show runs
  EXPECT_TRUE(pl->State().pinned);
  tlHold(*pl, save);
  EXPECT_FALSE(pl->State().pinned);
  pl->pinned = true;  // pinned by hand
  tlHold(*pl, save);
  tlHold(*pl, save);
  EXPECT_TRUE(pl->State().pinned);
  tlChoose(*pl, TimelineChooser::Look, 1, save);
  tlLookAll(*pl, save);
  for (const Scene& s : *pl->P->scenes) EXPECT_EQ(s.look, "bw");
  tlChoose(*pl, TimelineChooser::Look, 0, save);
  tlLookAll(*pl, save);
  tlSkip(*pl, save);
  EXPECT_TRUE((*pl->P->scenes)[1].skip);
  tlOnce(*pl);
  EXPECT_TRUE(pl->Once);
  const std::string log = cap.text();
  EXPECT_EQ(testing::countOf(log, "Moved the scene to position"), 1);
  EXPECT_EQ(testing::countOf(log, "Color look \"bw\" now on every scene (2 updated)."), 1);
  EXPECT_EQ(testing::countOf(log, "Color look cleared from every scene (2 updated)."), 1);
  EXPECT_EQ(testing::countOf(log, "Scene \"A\" is now LEFT OUT of the automatic show."), 1);
  EXPECT_EQ(testing::countOf(log, "Run once: ON. The show plays every enabled scene one time, then the lights go dark."), 1);
}

TEST(TimelinePage, TitleTyping) {
  testing::LogCapture cap;
  int saves = 0;
  SaveScenes save = [&] { ++saves; return Status{}; };
  auto pl = playerWith({scene("A", 5)});
  TitleTyping ty;
  tlTitleEditToggle(ty, save);
  EXPECT_TRUE(ty.editing);
  tlTitleKey(*pl, ty, 8, save);  // Backspace on an empty title: nothing, typing goes on
  EXPECT_TRUE(ty.editing);
  for (int c : {int('a'), int('b'), 0x7f, int('c'), 8}) tlTitleKey(*pl, ty, c, save);
  EXPECT_EQ((*pl->P->scenes)[0].title, "AB");
  EXPECT_EQ(saves, 0);
  tlTitleKey(*pl, ty, 13, save);
  EXPECT_FALSE(ty.editing);
  EXPECT_EQ(saves, 1);
  tlTitleClear(*pl, ty, save);
  EXPECT_TRUE((*pl->P->scenes)[0].title.empty());
  const std::string log = cap.text();
  EXPECT_EQ(testing::countOf(log, "Type the title now - Enter or Esc finishes, Backspace deletes."), 1);
  EXPECT_EQ(testing::countOf(log, "Scene title saved."), 1);
  EXPECT_EQ(testing::countOf(log, "Scene title removed."), 1);
}

}  // namespace
}  // namespace lw
