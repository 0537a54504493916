#include "scan/sk_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <condition_variable>
#include <mutex>

#include "platform/panic.h"
#include "project/project.h"
#include "project/project_store.h"
#include "render/player.h"
#include "testing/log_capture.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Points pts(std::initializer_list<Point> l) { return std::vector<Point>(l); }

// A project with a masked AI outline, a plain outline and one nested inside it, saved to a file and loaded
// back the way the program opens it.
struct HostFixture : ::testing::Test {
  std::string dir = testing::makeTempDir("skhost");
  fs::path path = fs::path(dir) / "room.json";
  std::shared_ptr<Player> pl;
  skEditor ed;

  void SetUp() override {
    Project p;
    Surface ai;
    ai.id = "sf1";
    ai.name = "Door";
    ai.cls = "door";
    ai.poly = pts({{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.4}, {0.1, 0.4}});
    ai.quad = ai.poly;
    ai.mask = MaskPic{"masks/sf1.png", "", {10, 10}, 40, 60};
    ai.rings = {MaskRing{pts({{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.4}}), {}}};
    ai.rev = 3;
    Surface plain;
    plain.id = "sf2";
    plain.name = "Wall";
    plain.cls = "wall";
    plain.poly = pts({{0.4, 0.2}, {0.9, 0.2}, {0.9, 0.8}, {0.4, 0.8}});
    Surface nested;
    nested.id = "sf3";
    nested.name = "Window";
    nested.cls = "window";
    nested.poly = pts({{0.5, 0.3}, {0.6, 0.3}, {0.6, 0.4}, {0.5, 0.4}});
    p.surfaces = std::vector<Surface>{ai, plain, nested};
    ASSERT_TRUE(p.save(path));
    Result<Project> loaded = loadProject(path);
    ASSERT_TRUE(loaded);
    pl = newPlayer(std::make_shared<Project>(std::move(*loaded)), fs::path(dir) / "content");
    ed.env.player = [this] { return pl; };
    ed.env.projectPath = [this] { return path; };
    ed.env.lastPhoto = [this] { return fs::path(dir) / "photo.jpg"; };
    ed.env.dataDir = [this] { return fs::path(dir); };
  }

  Project saved() {
    Result<Project> p = loadProject(path);
    EXPECT_TRUE(p);
    return p ? *p : Project{};
  }
};

TEST(SkPolyEq, ExactWithoutTolerance) {
  EXPECT_TRUE(skPolyEq(Polygon{{0.1, 0.2}}, Polygon{{0.1, 0.2}}));
  EXPECT_FALSE(skPolyEq(Polygon{{0.1, 0.2}}, Polygon{{0.1, 0.2000001}}));
  EXPECT_FALSE(skPolyEq(Polygon{{kNaN, 0.2}}, Polygon{{kNaN, 0.2}}));
  EXPECT_FALSE(skPolyEq(Polygon{{0.1, 0.2}}, Polygon{{0.1, 0.2}, {0.1, 0.2}}));
  EXPECT_TRUE(skPolyEq(Polygon{}, Polygon{}));
}

TEST_F(HostFixture, WriteBackChangesOnlyMovedOutlinesAndSkipsStaleIds) {
  std::vector<skSurf> snap = ed.snapshot();
  ASSERT_EQ(snap.size(), 3u);
  snap[0].Poly[1].x = 0.35;  // sf1 moved a point
  snap[2].Poly[0].x = 0.55;  // sf3 too, but its surface is deleted below
  {
    std::lock_guard lock(pl->mu);
    pl->P->surfaces->erase(pl->P->surfaces->begin() + 2);
  }
  ed.write(snap);
  std::lock_guard lock(pl->mu);
  const Surface& a = (*pl->P->surfaces)[0];
  EXPECT_FALSE(a.mask.has_value());
  EXPECT_TRUE(a.rings.empty());
  EXPECT_TRUE(a.locked);
  EXPECT_EQ(a.rev, 4);
  EXPECT_EQ(*a.quad, (std::vector<Point>{{0.1, 0.1}, {0.35, 0.1}, {0.35, 0.4}, {0.1, 0.4}}));
  const Surface& b = (*pl->P->surfaces)[1];
  EXPECT_FALSE(b.locked);
  EXPECT_EQ(b.rev, 0);
  EXPECT_FALSE(b.quad.has_value());
  EXPECT_EQ(pl->P->surfaces->size(), 2u);
}

TEST_F(HostFixture, DrawnShapeTakesLowestFreeIdAndIsSaved) {
  {
    std::lock_guard lock(pl->mu);
    pl->P->surfaces->erase(pl->P->surfaces->begin() + 1);  // sf1 and sf3 are left
  }
  testing::LogCapture log;
  ed.drawToggle();
  ed.drawClick(0.5, 0.1);
  ed.drawClick(0.7, 0.1);
  ed.drawClick(0.7, 0.3);
  ed.drawToggle();
  EXPECT_FALSE(ed.drawing);
  const Project p = saved();
  ASSERT_EQ(p.surfaceCount(), 3u);
  const Surface& s = (*p.surfaces)[2];
  EXPECT_EQ(s.id, "sf2");
  EXPECT_EQ(s.name, "Hand shape 2");
  EXPECT_EQ(s.cls, "wall");
  EXPECT_EQ(s.poly->size(), 3u);
  EXPECT_EQ(ed.sess.Sel, 2);
  const std::string text = log.text();
  EXPECT_NE(text.find("Point 3 placed."), std::string::npos);
  EXPECT_NE(text.find("Added \"Hand shape 2\" (3 points, labelled wall"), std::string::npos);
}

TEST_F(HostFixture, DrawingNeedsAPhotoAndThreeCorners) {
  testing::LogCapture log;
  ed.env.lastPhoto = [] { return fs::path(); };
  ed.drawToggle();
  EXPECT_FALSE(ed.drawing);
  EXPECT_FALSE(ed.drawClick(0.5, 0.5));  // the press goes on to the editing model
  ed.env.lastPhoto = [this] { return fs::path(dir) / "photo.jpg"; };
  ed.drawToggle();
  EXPECT_TRUE(ed.drawClick(0.5, 0.5));
  EXPECT_TRUE(ed.drawClick(0.6, 0.5));
  ed.drawToggle();
  EXPECT_TRUE(ed.drawPts.empty());
  EXPECT_EQ(saved().surfaceCount(), 3u);
  const std::string text = log.text();
  EXPECT_NE(text.find("No camera photo yet"), std::string::npos);
  EXPECT_NE(text.find("Shape cancelled - a shape needs at least 3 points."), std::string::npos);
}

TEST_F(HostFixture, PanicMidDragPutsTheOutlinesBackAndSavesThem) {
  std::vector<skSurf> snap = ed.snapshot();
  const skPhotoRect photo{0, 0, 1000, 1000};
  ed.sess.Down(snap, false, 0.7, 0.7, 700, 700, 48, 24, 24, photo);  // grabs the plain wall
  int captureReleased = 0;
  ed.env.releaseCapture = [&] { ++captureReleased; };
  testing::LogCapture log;
  ed.guard("dragging", [&] {
    ed.sess.Drag(snap, 0.75, 0.7);
    ed.write(snap);
    panic("injected");
  });
  EXPECT_NE(log.text().find("Outline editor caught a problem during dragging (injected). Your work is saved"),
            std::string::npos);
  EXPECT_FALSE(ed.sess.Active());
  EXPECT_EQ(captureReleased, 1);
  const Project p = saved();
  EXPECT_EQ(*(*p.surfaces)[1].poly, (std::vector<Point>{{0.4, 0.2}, {0.9, 0.2}, {0.9, 0.8}, {0.4, 0.8}}));

  // The next gesture works.
  snap = ed.snapshot();
  ed.sess.Down(snap, false, 0.7, 0.7, 700, 700, 48, 24, 24, photo);
  ed.sess.Drag(snap, 0.6, 0.7);
  EXPECT_EQ(ed.sess.Up(), "moved");
}

TEST_F(HostFixture, ProjectWithoutPathWritesTheRecoveryFile) {
  ed.env.projectPath = [] { return fs::path(); };
  std::vector<skSurf> snap = ed.snapshot();
  snap.push_back({"sf9", "Two points", "wall", {{0.1, 0.1}, {0.2, 0.2}}});
  testing::LogCapture log;
  ed.guard("nudging", [] { panic("boom"); });
  ed.autosave(snap);
  const fs::path file = fs::path(dir) / "native-maps" / "project.sketch-autosave.json";
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().rfind("[{\"id\":\"sf1\",\"name\":\"Door\",\"poly\":[[0.1,0.1],", 0), 0u) << text.str();
  EXPECT_EQ(text.str().find("sf9"), std::string::npos);
  EXPECT_NE(log.text().find("during nudging (boom)"), std::string::npos);
}

TEST(SkHostConcurrency, GuardOnABackgroundTaskRescuesOnTheGuiThread) {
  skEditor ed;
  std::thread::id gui = std::this_thread::get_id();
  std::thread::id rescuedOn;
  ed.env.onGuiThread = [&] { return std::this_thread::get_id() == gui; };
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::function<void()> pending;
  ed.env.runOnGuiAndWait = [&](const std::function<void()>& f) {
    std::unique_lock lock(mu);
    pending = f;
    cv.notify_all();
    cv.wait(lock, [&] { return done; });
  };
  ed.env.repaint = [&] { rescuedOn = std::this_thread::get_id(); };
  testing::LogCapture log;
  std::thread task([&] { ed.guard("a background job", [] { panic("late"); }); });
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return static_cast<bool>(pending); });
    pending();
    done = true;
    cv.notify_all();
  }
  task.join();
  EXPECT_TRUE(rescuedOn == gui);
  EXPECT_NE(log.text().find("during a background job (late)"), std::string::npos);
}

}  // namespace
}  // namespace lw
