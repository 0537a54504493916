#include "render/show_display.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/temp_dir.h"

namespace lw {
namespace {

monView mv(std::string name, int w, int h, bool primary, std::string id) {
  return monView{std::move(name), w, h, primary, std::move(id)};
}

TEST(PickProjector, SavedChoiceAndFallbacks) {
  const std::vector<monView> two{mv("DISPLAY1", 1920, 1080, true, "main"), mv("DISPLAY2", 1280, 720, false, "proj")};
  // Renumbered: the saved id wins although the name moved.
  const std::vector<monView> renumbered{mv("DISPLAY1", 1280, 720, false, "proj"),
                                        mv("DISPLAY2", 1920, 1080, true, "main")};
  const std::vector<monView> equal{mv("A", 1920, 1080, true, ""), mv("B", 1280, 720, false, ""),
                                   mv("C", 1280, 720, false, "")};
  struct Case {
    const char* what;
    const std::vector<monView>* views;
    std::string name, id;
    bool picked;
    int w, h;
    int want;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"id after renumbering", &renumbered, "DISPLAY2", "proj", false, 1280, 720, 0, "the display you used last time"},
      {"explicit pick", &two, "DISPLAY2", "proj", true, 0, 0, 1, "the projector display you chose"},
      {"explicit pick now main", &two, "DISPLAY1", "main", true, 0, 0, 0,
       "the projector display you chose (now also your main screen)"},
      {"last display now main", &two, "DISPLAY1", "main", false, 0, 0, 1,
       "the display you used last time is now your MAIN screen, so the biggest other display was picked"},
      {"name of another size", &equal, "B", "", false, 800, 600, 1,
       "the display you used last time is not connected (displays may have been renumbered), so the biggest other "
       "display was picked"},
      {"name, same size", &equal, "C", "", false, 1280, 720, 2, "the display you used last time"},
      {"name, other id", &two, "DISPLAY2", "gone", false, 0, 0, 1,
       "the display you used last time is not connected (displays may have been renumbered), so the biggest other "
       "display was picked"},
      {"nothing saved, equal areas", &equal, "", "", false, 0, 0, 1, "the biggest non-main display"},
  };
  for (const Case& c : cases) {
    ShowMonitorPick p = pickProjector(*c.views, c.name, c.id, c.picked, c.w, c.h);
    EXPECT_EQ(p.index, c.want) << c.what;
    EXPECT_EQ(p.reason, c.reason) << c.what;
  }
  ShowMonitorPick none = pickProjector({mv("DISPLAY1", 1920, 1080, true, "main")}, "", "", false, 0, 0);
  EXPECT_EQ(none.index, -1);
  EXPECT_EQ(none.reason, "no free display (every connected display is the main screen)");
}

TEST(ResolveMonIdx, KeepsOrFindsTheSelection) {
  const std::vector<monView> v{mv("DISPLAY1", 1920, 1080, true, "main"), mv("DISPLAY2", 1280, 720, false, ""),
                               mv("DISPLAY3", 1280, 720, false, "proj")};
  EXPECT_EQ(resolveMonIdx(v, 1, "OLDNAME", "proj"), 1);  // display without id, saved id set: kept
  EXPECT_EQ(resolveMonIdx(v, 0, "DISPLAY1", "proj"), 2);  // id mismatch: found by id
  EXPECT_EQ(resolveMonIdx(v, 1, "DISPLAY3", ""), 2);      // name mismatch: found by name
  EXPECT_EQ(resolveMonIdx(v, 1, "", ""), 1);
  EXPECT_EQ(resolveMonIdx(v, 0, "GONE", ""), 0);          // nothing found: the selection when in range
  EXPECT_EQ(resolveMonIdx(v, 5, "", "gone"), -1);
  EXPECT_EQ(resolveMonIdx({}, 0, "", ""), -1);
}

TEST(ShowOpenStamp, WriteReadClear) {
  testing::TempDir dir;
  EXPECT_EQ(showOpenStamp(dir.path()), "");
  FakeClock clock(Clock::WallTime(std::chrono::seconds(1'700'000'000)));
  writeShowOpenStamp(dir.path(), clock);
  EXPECT_EQ(showOpenStamp(dir.path()), "2023-11-14 22:13:20");
  struct stat sb {};
  ASSERT_EQ(::stat(showOpenStampPath(dir.path()).c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0644u);
  clearShowOpenStamp(dir.path());
  EXPECT_EQ(showOpenStamp(dir.path()), "");
  writeShowOpenStamp(dir.path() / "missing" / "folder", clock);  // ignored
}

}  // namespace
}  // namespace lw
