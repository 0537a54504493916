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
#include <cmath>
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

// The editor shown with its picture area at (100, 50) and the photo filling 1000 x 1000 pixels of it.
struct HandlerFixture : HostFixture {
  void SetUp() override {
    HostFixture::SetUp();
    ed.setRect(100, 50, 1100, 1050);
    ed.photo = {0, 0, 1000, 1000};
  }
  static int wx(double u) { return 100 + static_cast<int>(std::lround(u * 1000)); }
  static int wy(double v) { return 50 + static_cast<int>(std::lround(v * 1000)); }
  void setMapPairs(int n) {
    std::lock_guard lock(pl->mu);
    pl->P->map.mode = "camera";
    pl->P->map.pairs = std::vector<Pair>(static_cast<std::size_t>(n));
  }
};

TEST_F(HandlerFixture, DragInThePictureAreaMovesAndSavesTheMaskedOutline) {
  testing::LogCapture log;
  int captured = 0;
  ed.env.captureMouse = [&](bool on) { captured += on ? 1 : 0; };
  ASSERT_TRUE(ed.down(wx(0.2), wy(0.25)));
  EXPECT_EQ(captured, 1);
  ed.move(wx(0.21), wy(0.25));
  ed.move(wx(0.22), wy(0.26));
  ed.up();
  const Project p = saved();
  const Surface& s = (*p.surfaces)[0];
  const std::vector<Point> want = {{0.12, 0.11}, {0.32, 0.11}, {0.32, 0.41}, {0.12, 0.41}};
  ASSERT_EQ(s.poly->size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR((*s.poly)[i][0], want[i][0], 1e-12);
    EXPECT_NEAR((*s.poly)[i][1], want[i][1], 1e-12);
  }
  EXPECT_EQ(*s.quad, *s.poly);
  EXPECT_TRUE(s.locked);
  EXPECT_EQ(s.rev, 3 + 2 + 1);  // each changing move, then the commit
  EXPECT_FALSE(s.mask.has_value());
  EXPECT_TRUE(s.rings.empty());
  EXPECT_EQ((*p.surfaces)[1].rev, 0);
  const std::string text = log.text();
  EXPECT_EQ(testing::countOf(text, "Outline editor: Moved the outline. Autosaved. Calibrate again (or per-surface "
                                   "calibrate) if the position changed a lot."),
            1);
  EXPECT_EQ(testing::countOf(text, "hand-edited"), 0);  // the drag already dropped the mask
  EXPECT_NE(text.find("Move noted (+2.0%, +1.0% of the photo)"), std::string::npos);

  // Outside the picture area the press belongs to the window; with no photo it is swallowed.
  EXPECT_FALSE(ed.down(99, wy(0.25)));
  EXPECT_FALSE(ed.down(wx(0.2), 1050));
  ed.photo = {0, 0, 0, 0};
  const std::uint64_t ver = ed.sess.Ver;
  EXPECT_TRUE(ed.down(wx(0.7), wy(0.7)));
  EXPECT_EQ(ed.sess.Ver, ver);
}

TEST_F(HandlerFixture, NudgingTwoMaskedOutlinesDropsBothMasks) {
  {
    std::lock_guard lock(pl->mu);
    (*pl->P->surfaces)[2].mask = MaskPic{"masks/sf3.png", "", {0, 0}, 10, 10};
  }
  ed.env.shiftDown = [] { return true; };
  ed.down(wx(0.2), wy(0.25));
  ed.down(wx(0.55), wy(0.35));
  ed.up();  // no gesture: does nothing
  testing::LogCapture log;
  ed.nudge(1, 0, true);
  const Project p = saved();
  EXPECT_NEAR((*p.surfaces)[0].poly->front()[0], 0.11, 1e-12);
  EXPECT_NEAR((*p.surfaces)[2].poly->front()[0], 0.51, 1e-12);
  EXPECT_FALSE((*p.surfaces)[2].mask.has_value());
  EXPECT_EQ((*p.surfaces)[1].rev, 0);
  EXPECT_NE(log.text().find("2 hand-edited outlines now render exactly as drawn (the detected pixel mask"),
            std::string::npos);
}

TEST_F(HandlerFixture, FarMovesAskToReMeasureOnceOnCameraMappedProjects) {
  struct Case {
    int pairs;
    bool answer;
    std::string want;
  };
  const Case cases[] = {
      {5, true, "Outline editor: 1 outline(s) moved a lot - run Auto calibrate"},
      {6, false, "Outline editor: 1 moved outline(s) keep the old measurement for now"},
      {6, true, "Proving a calibration: not available in this build yet."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pairs);
    setMapPairs(c.pairs);
    int asked = 0;
    ed.env.yesNo = [&](const std::string& title, const std::string&) {
      EXPECT_EQ(title, "Re-measure the moved outlines");
      ++asked;
      return c.answer;
    };
    testing::LogCapture log;
    ed.pick(1);
    ed.rotate(0.26179938779914946);
    ed.rotate(0);  // every button turn counts as far, so this one asks again
    EXPECT_EQ(asked, c.pairs > 5 ? 2 : 0);
    EXPECT_NE(log.text().find(c.want), std::string::npos) << log.text();
    ed.scale(1.06);  // a commit without a far move asks nothing
    EXPECT_EQ(asked, c.pairs > 5 ? 2 : 0);
  }
}

TEST_F(HandlerFixture, DeleteAndRelabelCheckTheSelectedSurface) {
  testing::LogCapture log;
  ed.pick(2);
  ed.env.yesNoDestructive = [&](const std::string&, const std::string& text) {
    EXPECT_NE(text.find("\"Window\""), std::string::npos);
    std::lock_guard lock(pl->mu);
    pl->P->surfaces->erase(pl->P->surfaces->begin());  // the list changes while the question is open
    return true;
  };
  ed.deleteShape();
  EXPECT_EQ(saved().surfaceCount(), 3u);
  EXPECT_NE(log.text().find("\"Window\" was not deleted"), std::string::npos);

  ed.env.yesNoDestructive = [](const std::string&, const std::string&) { return true; };
  ed.pick(1);  // sf3 "Window" after the removal above
  ed.sess.Vert = 1;
  ed.deleteShape();
  EXPECT_EQ(saved().surfaceCount(), 1u);
  EXPECT_EQ(ed.sess.Sel, 0);
  EXPECT_EQ(ed.sess.Vert, -1);

  std::string fixed;
  ed.env.addLabelFix = [&](const std::string& from, const std::string& to, const std::array<double, 4>&) {
    fixed = from + ">" + to;
  };
  {
    std::lock_guard lock(pl->mu);
    (*pl->P->surfaces)[0].name = "Left wall";
  }
  ed.pick(0);
  ed.setClass(4);
  Project p = saved();
  EXPECT_EQ((*p.surfaces)[0].name, "Door wall");
  EXPECT_EQ((*p.surfaces)[0].cls, "door");
  EXPECT_EQ(fixed, "wall>door");

  ed.pick(-1);
  ed.setClass(0);
  EXPECT_EQ((*saved().surfaces)[0].cls, "door");
  EXPECT_NE(log.text().find("pick an outline first, then choose its label."), std::string::npos);
}

TEST_F(HandlerFixture, OffsetApplyThenUndoOnFiftyOutlinesRestoresAllButMasks) {
  {
    std::lock_guard lock(pl->mu);
    pl->P->surfaces->clear();
    for (int i = 0; i < 50; ++i) {
      Surface s;
      s.id = "sf" + std::to_string(i + 1);
      s.name = "Wall " + std::to_string(i + 1);
      const double x = 0.01 + 0.0185 * i;
      s.poly = pts({{x, 0.3}, {x + 0.015, 0.3}, {x + 0.015, 0.5}, {x, 0.5}});
      s.quad = s.poly;
      if (i % 7 == 0) {
        s.mask = MaskPic{"masks/m.png", "", {0, 0}, 4, 4};
        s.rings = {MaskRing{s.poly, {}}};
      }
      pl->P->surfaces->push_back(s);
    }
    ASSERT_TRUE(pl->P->save(path));
  }
  const Project before = saved();
  const auto fileText = [&] {
    std::ifstream in(path);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  };
  const std::string beforeText = fileText();
  ed.applyOffset();  // nothing noted yet
  EXPECT_EQ(fileText(), beforeText);

  testing::LogCapture log;
  ed.down(wx(0.924), wy(0.4));  // the last outline
  ed.move(wx(0.914), wy(0.4));
  ed.up();
  ed.applyOffset();
  const Project moved = saved();
  // The mover moves again; the outline at the left edge is squashed against it.
  EXPECT_NEAR((*moved.surfaces)[49].poly->front()[0], 0.9165 - 0.02, 1e-9);
  EXPECT_NEAR((*moved.surfaces)[0].poly->front()[0], 0.0, 1e-12);
  EXPECT_NE(log.text().find("Offset -1.0%, +0.0% applied to 50 outlines (autosaved)."), std::string::npos);

  ed.undoOffset();
  const Project after = saved();
  ASSERT_EQ(after.surfaceCount(), 50u);
  for (std::size_t i = 0; i < 50; ++i) {
    const Surface& want = (*before.surfaces)[i];
    const Surface& got = (*after.surfaces)[i];
    SCOPED_TRACE(want.id);
    EXPECT_FALSE(got.mask.has_value());
    EXPECT_TRUE(got.rings.empty());
    if (i == 49) {  // the hand move itself stays: the undo covers the apply only
      EXPECT_NEAR(got.poly->front()[0], 0.9065, 1e-9);
      continue;
    }
    EXPECT_EQ(got.poly, want.poly);
    EXPECT_EQ(got.quad, want.quad);
    EXPECT_EQ(got.rev, 2);
    EXPECT_EQ(got.name, want.name);
  }
  EXPECT_NE(log.text().find("Offset apply undone: 50 outlines restored (autosaved)."), std::string::npos);
}

TEST_F(HandlerFixture, EachProjectKeepsItsOwnOffsetUndo) {
  ed.down(wx(0.7), wy(0.7));
  ed.move(wx(0.71), wy(0.7));
  ed.up();
  ed.applyOffset();
  const Project applied = saved();
  const fs::path first = path;
  path = fs::path(dir) / "other.json";  // another project with the same ids
  ASSERT_TRUE(Project(applied).save(path));
  ed.undoOffset();  // nothing to undo here
  EXPECT_EQ((*saved().surfaces)[0].poly, (*applied.surfaces)[0].poly);
  path = first;
  ed.undoOffset();
  EXPECT_EQ((*saved().surfaces)[0].poly, pts({{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.4}, {0.1, 0.4}}));
}

TEST_F(HandlerFixture, ResetPutsOutlinesBackWhereDetectionPlacedThem) {
  testing::LogCapture log;
  ed.resetObject(false);  // nothing selected
  ed.resetObject(true);   // no outline has a stored spot
  {
    std::lock_guard lock(pl->mu);
    (*pl->P->surfaces)[0].orig_poly = {{0.05, 0.05}, {0.2, 0.05}, {0.2, 0.2}, {0.05, 0.2}};
    (*pl->P->surfaces)[0].orig_quad = {{0.05, 0.05}, {0.2, 0.05}};  // too short: the box is used
  }
  ed.resetObject(true);
  const Project p = saved();
  EXPECT_EQ(*(*p.surfaces)[0].poly, (std::vector<Point>{{0.05, 0.05}, {0.2, 0.05}, {0.2, 0.2}, {0.05, 0.2}}));
  EXPECT_EQ(*(*p.surfaces)[0].quad, *(*p.surfaces)[0].poly);
  EXPECT_TRUE((*p.surfaces)[0].mask.has_value());
  EXPECT_EQ((*p.surfaces)[1].poly, pts({{0.4, 0.2}, {0.9, 0.2}, {0.9, 0.8}, {0.4, 0.8}}));
  ed.pick(0);
  ed.resetObject(false);
  const std::string text = log.text();
  EXPECT_EQ(testing::countOf(text, "Reset object: nothing to reset."), 1) << text;
  EXPECT_NE(text.find("Reset object: nothing to reset - 3 outline(s) predate this feature"), std::string::npos);
  EXPECT_NE(text.find("Reset ALL: 1 outlines back to their detected spots (autosaved)."), std::string::npos);
  EXPECT_NE(text.find("Reset object: \"Door\" is back at its detected spot (autosaved)."), std::string::npos);
}

}  // namespace
}  // namespace lw
