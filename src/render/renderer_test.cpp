#include "render/renderer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "base/task.h"
#include "render/frame.h"
#include "render/player.h"
#include "mapping/scan_inverse.h"
#include "testing/log_lines.h"
#include "testing/png_write.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using testing::takeLogLines;

std::shared_ptr<Project> squareProject(double left) {
  auto p = std::make_shared<Project>();
  p->map.mode = "identity";
  Surface s;
  s.name = "wall";
  s.cls = "wall";
  s.poly = std::vector<Point>{{left, 0.2}, {left + 0.3, 0.2}, {left + 0.3, 0.6}, {left, 0.6}};
  p->surfaces = std::vector<Surface>{s};
  return p;
}

// The box left edge of the only plan: tells which project state a list was built from.
std::int64_t leftOf(const PlanList& l) { return l->empty() ? -1 : (*l)[0].x0; }

TEST(Frame, SizesAndBounds) {
  Frame z = newFrame(0, 0);
  EXPECT_TRUE(z.Pix.empty());
  Frame f = newFrame(3, 2);
  EXPECT_EQ(f.Pix, std::vector<std::uint8_t>(24, 0));
  struct Case {
    std::int64_t w, h;
  };
  for (Case c : {Case{-1, 5}, Case{7681, 10}, Case{10, 4321}, Case{INT64_MAX, INT64_MAX}}) {
    Frame bad = newFrame(c.w, c.h);
    EXPECT_EQ(bad.W, 0);
    EXPECT_TRUE(bad.Pix.empty());
  }
  EXPECT_EQ(frameBytes(7680, 4320), std::size_t{7680} * 4320 * 4);
}

TEST(PlanCache, FreshRendererAndRevisions) {
  auto r = newRenderer(squareProject(0.1), "");
  EXPECT_EQ(r->scale.load(), 1);
  EXPECT_EQ(r->visitorFrame, -1);
  r->invalidate();  // nothing cached: no task
  r->waitRebuildsForTesting();
  EXPECT_EQ(r->planRev(), 0u);
  auto [a, rev] = r->plansForRev(100, 100);
  EXPECT_EQ(rev, 1u);
  auto [b, rev2] = r->plansForRev(100, 100);  // a plain lookup
  EXPECT_EQ(a, b);
  EXPECT_EQ(rev2, 1u);
  EXPECT_EQ(r->plansForRev(50, 50).second, 2u);  // insertion
  r->scale = 0.85;
  EXPECT_EQ(r->plansForRev(50, 50).second, 3u);  // the scale is part of the key
  // Sizes beyond the output bounds are refused, not cached.
  auto [big, rev3] = r->plansForRev(8000, 100);
  EXPECT_TRUE(big->empty());
  EXPECT_EQ(rev3, 3u);

  // An empty list is cached like any other.
  auto empty = newRenderer(std::make_shared<Project>(), "");
  PlanList e1 = empty->plansFor(10, 10);
  EXPECT_TRUE(e1->empty());
  EXPECT_EQ(empty->plansFor(10, 10), e1);
  EXPECT_EQ(empty->planRev(), 1u);
}

TEST(PlanCache, OnlyTheNewestRebuildPublishes) {
  auto proj = squareProject(0.1);
  auto pl = newPlayer(proj, "");  // edits and rebuild snapshots meet under the player's mutex
  Renderer& r = *pl->R;
  auto moveTo = [&](double left) {
    std::lock_guard lk(pl->mu);
    (*proj->surfaces)[0].poly = std::vector<Point>{{left, 0.2}, {left + 0.3, 0.2}, {left + 0.3, 0.6}, {left, 0.6}};
    r.invalidate();
  };
  EXPECT_EQ(leftOf(r.plansFor(100, 100)), 9);
  Signal secondAtPublish, firstMayGo;
  const std::uint64_t first = r.planGeneration() + 1, second = first + 1;
  r.beforePublishForTesting = [&](std::uint64_t g) {
    if (g == second) secondAtPublish.fire();
    if (g == first) {
      secondAtPublish.wait();
      firstMayGo.wait();
    }
  };
  moveTo(0.3);
  moveTo(0.5);
  secondAtPublish.wait();
  firstMayGo.fire();  // the first task finishes after the second
  r.waitRebuildsForTesting();
  EXPECT_EQ(r.planRev(), 2u);
  std::lock_guard lk(pl->mu);
  EXPECT_EQ(leftOf(r.plansFor(100, 100)), 49);
}

TEST(PlanCache, NewSizeDuringRebuildAndStudioRetirement) {
  auto proj = squareProject(0.1);
  auto r = newRenderer(proj, "");
  PlanList old = r->plansFor(100, 100);
  Signal atPublish, go;
  r->beforePublishForTesting = [&](std::uint64_t) {
    atPublish.fire();
    go.wait();
  };
  r->invalidate();
  atPublish.wait();
  // Requests during the rebuild: the old list for a cached size, a fresh build for a new size.
  EXPECT_EQ(r->plansFor(100, 100), old);
  EXPECT_EQ(r->plansForRev(40, 40).second, 2u);
  go.fire();
  r->waitRebuildsForTesting();
  EXPECT_EQ(r->planRev(), 3u);
  EXPECT_EQ(r->plansForRev(40, 40).second, 4u);  // the published map lacked it: built again

  // A studio retirement while the rebuild runs makes it drop its map.
  Signal atPublish2, go2;
  r->beforePublishForTesting = [&](std::uint64_t) {
    atPublish2.fire();
    go2.wait();
  };
  PlanList before = r->plansFor(100, 100);
  r->invalidate();
  atPublish2.wait();
  r->studioEpoch.fetch_add(1);
  go2.fire();
  r->waitRebuildsForTesting();
  EXPECT_EQ(r->planRev(), 4u);
  EXPECT_EQ(r->plansFor(100, 100), before);
}

TEST(PlanCache, RebuildFailureIsLoggedAndChangesNothing) {
  auto r = newRenderer(squareProject(0.1), "");
  PlanList old = r->plansFor(100, 100);
  r->beforePublishForTesting = [](std::uint64_t) { throw std::runtime_error("mask buffer gone"); };
  takeLogLines();
  r->invalidate();
  r->waitRebuildsForTesting();
  EXPECT_EQ(takeLogLines(),
            std::vector<std::string>{"PANIC rebuilding the show masks in the background: mask buffer gone"});
  EXPECT_EQ(r->planRev(), 1u);
  EXPECT_EQ(r->plansFor(100, 100), old);
}

TEST(PlanCache, RepublishNowAndSnapshotFailure) {
  auto proj = squareProject(0.1);
  auto r = newRenderer(proj, "");
  r->plansFor(100, 100);
  (*proj->surfaces)[0].poly = std::vector<Point>{{0.5, 0.2}, {0.8, 0.2}, {0.8, 0.6}, {0.5, 0.6}};
  r->republishNow();
  EXPECT_EQ(r->planRev(), 2u);
  EXPECT_EQ(leftOf(r->plansFor(100, 100)), 49);

  // A surface list that cannot be copied gives no plans, said once in the log and kept in the status.
  (*proj->surfaces)[0].feather = std::numeric_limits<double>::infinity();
  takeLogLines();
  r->republishNow();
  EXPECT_TRUE(r->plansFor(100, 100)->empty());
  auto logs = takeLogLines();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(logs[0].starts_with("Show masks: the surface list could not be copied (")) << logs[0];
  EXPECT_EQ(r->planStatus(), logs);
}

TEST(PlanCache, PlayerRendererRebuildsUnderThePlayersMutex) {
  auto proj = squareProject(0.1);
  auto pl = newPlayer(proj, "");
  {
    std::lock_guard lk(pl->mu);
    pl->R->plansFor(100, 100);
    (*proj->surfaces)[0].poly = std::vector<Point>{{0.5, 0.2}, {0.8, 0.2}, {0.8, 0.6}, {0.5, 0.6}};
    pl->R->invalidate();
  }
  pl->R->waitRebuildsForTesting();
  std::lock_guard lk(pl->mu);
  EXPECT_EQ(leftOf(pl->R->plansFor(100, 100)), 49);
  EXPECT_FALSE(pl->R->projMu.expired());
}

TEST(PlanCacheConcurrency, RebuildStress) {
  auto proj = squareProject(0.1);
  auto pl = newPlayer(proj, "");
  std::atomic<bool> stop{false};
  std::thread editor([&] {
    for (int i = 0; i < 60; ++i) {
      std::lock_guard lk(pl->mu);
      const double left = 0.05 + 0.01 * (i % 30);
      (*proj->surfaces)[0].poly = std::vector<Point>{{left, 0.2}, {left + 0.3, 0.2}, {left + 0.3, 0.6}, {left, 0.6}};
      if (i % 10 == 9) {
        pl->R->republishNow();
      } else {
        pl->R->invalidate();
      }
    }
    stop = true;
  });
  std::thread painter([&] {
    std::int64_t sizes[][2] = {{64, 48}, {96, 72}, {54, 40}};
    int k = 0;
    while (!stop) {
      std::lock_guard lk(pl->mu);
      auto [list, rev] = pl->R->plansForRev(sizes[k % 3][0], sizes[k % 3][1]);
      for (const plan& p : *list) ASSERT_EQ(p.base.size(), static_cast<std::size_t>(p.w * p.h));
      ++k;
    }
  });
  editor.join();
  painter.join();
  pl->R->waitRebuildsForTesting();
  // Settled: the cached list equals a fresh build of the final project.
  std::lock_guard lk(pl->mu);
  auto fresh = newRenderer(proj, "");
  EXPECT_EQ(leftOf(pl->R->plansFor(96, 72)), leftOf(fresh->plansFor(96, 72)));
  EXPECT_EQ((*pl->R->plansFor(96, 72))[0].base, (*fresh->plansFor(96, 72))[0].base);
}

// A saved scan of an 8 x 6 camera onto a 4 x 2 projector.
struct ScanFiles {
  testing::TempDir dir;
  ScanRef ref;
  ScanFiles() {
    ref.xfile = (dir / "s.x.png").string();
    ref.yfile = (dir / "s.y.png").string();
    ref.conffile = (dir / "s.conf.png").string();
    ref.projw = 4;
    ref.projh = 2;
    ref.camw = 8;
    ref.camh = 6;
    ref.at = 5;
    write();
  }
  void write(bool xEightBit = false, bool rightHalfDark = false) {
    std::vector<std::uint16_t> x(48), y(48);
    std::vector<std::uint8_t> conf(48, 0);
    for (int i = 0; i < 48; ++i) {
      x[i] = static_cast<std::uint16_t>((i % 8) / 2);
      y[i] = static_cast<std::uint16_t>(i / 8 / 3);
      conf[i] = (rightHalfDark && i % 8 >= 4) ? 0 : 100;
    }
    if (xEightBit) {
      testing::writeGray8Png(ref.xfile, 8, 6, std::vector<std::uint8_t>(48, 1));
    } else {
      testing::writeGray16Png(ref.xfile, 8, 6, x);
    }
    testing::writeGray16Png(ref.yfile, 8, 6, y);
    testing::writeGray8Png(ref.conffile, 8, 6, conf);
  }
  void remove() {
    fs::remove(ref.xfile);
    fs::remove(ref.yfile);
    fs::remove(ref.conffile);
  }
};

TEST(ScanInverseCache, ReusesRebuildsAndRefuses) {
  ScanFiles f;
  auto r = newRenderer(std::make_shared<Project>(), "");
  auto t = r->scanInvFor(&f.ref, "camera", std::nullopt, 8, 6);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->at(3, 1).ok);
  f.remove();
  EXPECT_EQ(r->scanInvFor(&f.ref, "camera", false, 8, 6), t);  // no file is read
  EXPECT_EQ(r->scanInvFor(&f.ref, "camera", false, 9, 6), nullptr);  // other camera size: refused
  EXPECT_EQ(r->scanInvFor(&f.ref, "camera", false, 8, 6), t);  // and the cache kept
  for (const char* mode : {"identity", "manual", ""}) EXPECT_EQ(r->scanInvFor(&f.ref, mode, false, 8, 6), nullptr);
  EXPECT_EQ(r->scanInvFor(nullptr, "camera", false, 8, 6), nullptr);

  f.write();
  auto filled = r->scanInvFor(&f.ref, "camera", true, 8, 6);  // the fill switch rebuilds
  ASSERT_TRUE(filled);
  EXPECT_NE(filled, t);
  ScanRef later = f.ref;
  later.at += std::int64_t{1} << 30;  // same low 30 bits, other identity
  auto again = r->scanInvFor(&later, "camera", true, 8, 6);
  ASSERT_TRUE(again);
  EXPECT_NE(again, filled);
}

TEST(ScanInverseCache, UnreadableScanIsLoggedEachTime) {
  ScanFiles f;
  f.write(true);
  auto r = newRenderer(std::make_shared<Project>(), "");
  takeLogLines();
  EXPECT_EQ(r->scanInvFor(&f.ref, "camera", false, 8, 6), nullptr);
  EXPECT_EQ(r->scanInvFor(&f.ref, "camera", false, 8, 6), nullptr);
  const std::string want = "Gray-code scan is cached but unreadable (" + f.ref.xfile +
                           " is not a 16-bit gray PNG) - rendering with the calibration homography.";
  EXPECT_EQ(takeLogLines(), (std::vector<std::string>{want, want}));
}

TEST(ScanInverseCache, PlansUseTheScanTable) {
  ScanFiles f;
  f.write(false, true);  // camera columns 4..7 saw nothing
  auto proj = std::make_shared<Project>();
  proj->map.mode = "camera";
  proj->scan = f.ref;
  proj->scene = {8, 6};
  Surface left;
  left.name = "left";
  left.cls = "wall";
  left.poly = std::vector<Point>{{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}};
  Surface off = left;
  off.name = "off";
  off.poly = std::vector<Point>{{0.95, 0}, {1, 0}, {1, 1}};
  proj->surfaces = std::vector<Surface>{left, off};
  auto r = newRenderer(proj, "");
  takeLogLines();
  PlanList plans = r->plansFor(4, 2);
  EXPECT_EQ(takeLogLines(),
            std::vector<std::string>{"Scan: surface \"off\" has no measured support - it stays dark until a re-scan "
                                     "covers it."});
  ASSERT_EQ(plans->size(), 1u);
  const plan& p = (*plans)[0];
  ASSERT_TRUE(p.inv);
  EXPECT_TRUE(p.photoScene);
  // Projector columns 0 and 1 see camera columns 0..3 (the left half); columns 2 and 3 were not seen.
  ASSERT_EQ(p.w, 4);
  for (std::int64_t row = 0; row < p.h; ++row) {
    EXPECT_EQ(p.base[static_cast<std::size_t>(row * p.w + 1)], 255);
    EXPECT_EQ(p.base[static_cast<std::size_t>(row * p.w + 2)], 0);
  }
}

}  // namespace
}  // namespace lw
