#include "show/timeline/scene_thumbs.h"

#include <gtest/gtest.h>

#include <future>

#include "render/scene_paint.h"

namespace lw {
namespace {

TEST(SceneThumbs, RenderedOutsideThePlayersMutexAndCachedByContent) {
  auto p = std::make_shared<Project>();
  p->scenes = std::vector<Scene>(3);
  for (std::size_t i = 0; i < 3; ++i) (*p->scenes)[i].id = "s" + std::to_string(i);
  (*p->scenes)[0].duration = 10;
  (*p->scenes)[1].duration = 1;
  auto pl = newPlayer(p, "");
  int renders = 0, whileHeld = 0;
  std::vector<double> times;
  // The mutex is probed from another thread: a thumbnail rendered under it would make the probe fail.
  setScenePainter([&](Renderer&, const Scene& sc, Frame& f, std::chrono::system_clock::time_point, double t, double) {
    ++renders;
    times.push_back(t);
    const bool free = std::async(std::launch::async, [&] {
                        if (!pl->mu.try_lock()) return false;
                        pl->mu.unlock();
                        return true;
                      }).get();
    whileHeld += free ? 0 : 1;
    std::fill(f.Pix.begin(), f.Pix.end(), static_cast<std::uint8_t>(sc.id.back()));
  });
  SceneThumbs thumbs;
  auto a = thumbs.thumbFor(*pl, 0);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->W, 128);
  EXPECT_EQ(a->H, 72);
  EXPECT_EQ(thumbs.thumbFor(*pl, 0), a);  // cached
  thumbs.thumbFor(*pl, 1);
  {
    std::lock_guard lk(pl->mu);
    (*p->scenes)[0].name = "renamed";  // another encoding: another thumbnail
  }
  EXPECT_NE(thumbs.thumbFor(*pl, 0), a);
  EXPECT_EQ(thumbs.thumbFor(*pl, 7), nullptr);
  setScenePainter(nullptr);
  EXPECT_EQ(renders, 3);
  EXPECT_EQ(whileHeld, 0);
  EXPECT_EQ(times, (std::vector<double>{1, 0.5, 1}));
}

}  // namespace
}  // namespace lw
