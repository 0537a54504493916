#include "app/outline_history_actions.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "base/data_dir.h"
#include "project/history_image.h"
#include "project/outline_history.h"
#include "project/outline_history_autosave.h"
#include "project/project_json.h"
#include "project/project_store.h"
#include "platform/headless_window_system.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using testing::logged;
using testing::takeLogLines;
using testing::TempDir;
using testing::writeFile;

// A headless window system whose question boxes are answered by the test.
class AskingWindows : public HeadlessWindowSystem {
 public:
  std::function<bool(const std::string&, const std::string&)> ask;
  int messageBox(const std::string& title, const std::string& text, MessageBoxKind kind) override {
    if (kind != MessageBoxKind::YesNo || !ask) return HeadlessWindowSystem::messageBox(title, text, kind);
    return ask(title, text) ? kBoxYes : kBoxNo;
  }
};

Surface surf(std::string id, double x, std::string parent = "") {
  Surface s;
  s.id = std::move(id);
  s.cls = "wall";
  s.parent = std::move(parent);
  s.poly = std::vector<Point>{{x, 0.1}, {0.5, 0.1}, {0.5, 0.6}};
  s.cal = SurfCal{std::vector<Pair>{Pair{}}};
  return s;
}

// An app with an open project saved through the real save path, the history hook installed and the
// data folder in a temporary folder. Every saved project passes the hook through `seen`.
struct HistoryFixture {
  TempDir dir;
  App app;
  fs::path path;
  fs::path folder;
  std::vector<Project> seen;
  std::vector<std::string> questions;
  bool answer = true;
  AskingWindows* windows = new AskingWindows;
  std::unique_ptr<WindowSystem> prevWindows = setWindowSystem(std::unique_ptr<WindowSystem>(windows));

  HistoryFixture() {
    app.dataDir = dir / "data";
    setDataDirForTest(app.dataDir);
    path = dir / "projects" / "room.json";
    fs::create_directories(path.parent_path());
    folder = outlineHistoryDir(app.dataDir, path);
    auto p = std::make_shared<Project>();
    p->scene = {640, 480};
    p->map.mode = "identity";
    app.pl.store(newPlayer(p, dir / "content"));
    app.setCurrent(projEntry{"Room", path, dir / "content"});
    windows->ask = [this](const std::string& title, const std::string& text) {
      questions.push_back(title + "|" + text);
      return answer;
    };
    setPostSaveHook([this](const std::shared_ptr<const std::string>& bytes, const fs::path& at, const Status& st) {
      if (auto saved = decodeProject(*bytes)) seen.push_back(*saved);
      outlineHistorySaveHook(bytes, at, st);
    });
    takeLogLines();
  }
  ~HistoryFixture() {
    outlineHistoryAutosave().flush();
    setWindowSystem(std::move(prevWindows));
    setPostSaveHook(nullptr);
    setDataDirForTest({});
  }

  Project& project() { return *app.pl.load()->P; }
  Status saveAs(std::vector<Surface> s, const fs::path& at) {
    std::lock_guard lk(app.pl.load()->mu);
    project().surfaces = std::move(s);
    Status st = project().save(at);
    return st;
  }
  Status save(std::vector<Surface> s) { return saveAs(std::move(s), path); }
  std::vector<outlineHistoryEntry> history() {
    outlineHistoryAutosave().flush();
    return listOutlineHistory(folder);
  }
};

TEST(OutlineHistoryAutosave, SavesRecordVersionsKeepFifteenAndSkipDuplicates) {
  HistoryFixture f;
  const fs::path photo = projectPhotoPath(f.path);
  auto png = encodePNG(RgbaImage::filled(64, 48, 10, 200, 10, 255));
  writeFile(photo, *png);

  for (int i = 0; i < 17; ++i) ASSERT_TRUE(f.save({surf("a", 0.01 * i)}));
  auto list = f.history();
  ASSERT_EQ(list.size(), 15u);
  EXPECT_EQ(list.front().Photo, photo.string());
  EXPECT_EQ(list.front().Count, 1);
  EXPECT_EQ(list.front().Scene, (Size2{640, 480}));
  std::size_t snaps = 0, thumbs = 0;
  for (const auto& e : fs::directory_iterator(f.folder)) {
    std::string n = e.path().filename().string();
    snaps += n.ends_with(".json") && n.starts_with("oh-");
    thumbs += n.ends_with(".png");
  }
  EXPECT_EQ(snaps, 15u);
  EXPECT_EQ(thumbs, 15u);
  EXPECT_TRUE(fs::exists(photo));
  auto lines = takeLogLines();
  EXPECT_TRUE(logged(lines, "Outline history: version saved (last 15 kept, Restore dropdown)."));

  // The snapshot holds no calibration; the thumbnail frame is blue-green-red with the photo under it.
  auto set = loadOutlineHistorySet(f.folder, list.front().ID);
  ASSERT_TRUE(set);
  EXPECT_FALSE((*set->Objects)[0].cal.has_value());
  auto frame = outlineHistoryThumbFrame(f.folder, list.front().ID);
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->W, 320);
  const std::uint8_t* px = frame->Pix.data() + (150 * 320 + 60) * 4;
  EXPECT_EQ(px[0], 10);
  EXPECT_EQ(px[1], 200);
  EXPECT_EQ(px[2], 10);
  EXPECT_EQ(outlineHistoryThumbFrame(f.folder, list.front().ID), frame);  // served from the cache
  EXPECT_EQ(outlineHistoryThumbFrame(f.folder, "oh-missing"), nullptr);

  // Unchanged outlines, a failed save and a project without outlines record nothing.
  ASSERT_TRUE(f.save({surf("a", 0.16)}));
  EXPECT_FALSE(f.saveAs({surf("a", 0.5)}, f.dir / "missing" / "room.json"));
  ASSERT_TRUE(f.save({}));
  EXPECT_EQ(f.history(), list);
  EXPECT_TRUE(takeLogLines().empty());
}

TEST(OutlineHistoryAutosave, UnreadablePhotoStillGivesAVersionWithoutPhoto) {
  HistoryFixture f;
  writeFile(projectPhotoPath(f.path), "not a picture");
  ASSERT_TRUE(f.save({surf("a", 0.1)}));
  auto list = f.history();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Photo, "");
  EXPECT_FALSE(list[0].Thumb.empty());
  EXPECT_TRUE(outlineHistoryLabel(list[0], {640, 480}).ends_with(" (outlines only)"));
}

TEST(OutlineHistoryRestore, AddsCopiesUnderFreshIdsAndItsSaveRecordsNothing) {
  HistoryFixture f;
  ASSERT_TRUE(f.save({surf("a", 0.1), surf("b", 0.2, "a"), surf("c", 0.3, "elsewhere")}));
  ASSERT_TRUE(f.save({surf("z", 0.4)}));
  auto list = f.history();
  ASSERT_EQ(list.size(), 2u);
  const std::string old = list[1].ID;

  OutlineHistoryRows rows = outlineHistoryDropData(f.app);
  ASSERT_EQ(rows.items.size(), 2u);
  EXPECT_EQ(rows.ids, (std::vector<std::string>{list[0].ID, old}));
  outlineHistoryPick(f.app, rows.items, rows.ids, 1);
  ASSERT_EQ(f.questions.size(), 1u);
  EXPECT_EQ(f.questions[0], "Restore this outline version?|Add the 3 outlines from \"" + rows.items[1] +
                                "\" to this project? Your current outlines stay (this ADDS the saved version; use "
                                "Clear active objects first if you want only the old ones). No calibration, depth, "
                                "pixel masks or scenes are restored.");
  const std::vector<Surface> after = *f.project().surfaces;
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0].id, "z");
  const std::string& a = after[1].id;
  ASSERT_EQ(a.size(), std::string("hist-").size() + 24 + 2);
  EXPECT_TRUE(a.starts_with("hist-") && a.ends_with("-0")) << a;
  EXPECT_EQ(after[2].id, a.substr(0, a.size() - 1) + "1");
  EXPECT_EQ(after[2].parent, a);
  EXPECT_EQ(after[3].parent, "elsewhere");
  EXPECT_FALSE(after[1].cal.has_value());
  EXPECT_EQ(f.seen.back().surfaceCount(), 4u);  // the file holds the restored outlines
  EXPECT_EQ(f.history().size(), 2u);             // ... and the restore's own save recorded nothing

  // Restoring again adds the surfaces again under other ids; a later edit records a version.
  outlineHistoryRestore(f.app, old, "again");
  ASSERT_EQ(f.project().surfaceCount(), 7u);
  EXPECT_NE((*f.project().surfaces)[4].id, a);
  EXPECT_EQ(f.history().size(), 2u);
  std::vector<Surface> edited = *f.project().surfaces;
  edited[0].poly->at(0)[0] = 0.45;
  ASSERT_TRUE(f.save(edited));
  EXPECT_EQ(f.history().front().Count, 7);

  // Picking rows that are not versions, or answering No, changes nothing.
  f.answer = false;
  outlineHistoryRestore(f.app, old, "no");
  outlineHistoryPick(f.app, {"(no saved versions yet - edit or add an outline)"}, {""}, 0);
  outlineHistoryPick(f.app, rows.items, rows.ids, 7);
  EXPECT_EQ(f.project().surfaceCount(), 7u);
}

TEST(OutlineHistoryRestore, FailedSaveRollsBackAndCancelsTheSkip) {
  HistoryFixture f;
  ASSERT_TRUE(f.save({surf("a", 0.1)}));
  ASSERT_TRUE(f.save({surf("b", 0.2)}));
  auto list = f.history();
  auto set = loadOutlineHistorySet(f.folder, list[1].ID);
  ASSERT_TRUE(set);
  const std::string before = testing::readFile(f.path);
  const std::uint64_t ident = f.project().ident.value();
  const std::uint64_t gen = f.app.pl.load()->R->planGeneration();

  // Same base name, so the same history folder; the folder it names does not exist, so the save fails.
  f.app.setCurrent(projEntry{"Room", f.dir / "gone" / "room.json", f.dir / "content"});
  f.seen.clear();
  Status st = outlineHistoryApply(f.app, f.folder, list[1].ID, *set);
  ASSERT_FALSE(st);
  ASSERT_EQ(f.project().surfaceCount(), 1u);
  EXPECT_EQ((*f.project().surfaces)[0].id, "b");
  EXPECT_EQ(f.project().ident.value(), ident);
  EXPECT_GT(f.app.pl.load()->R->planGeneration(), gen);
  EXPECT_EQ(testing::readFile(f.path), before);
  ASSERT_EQ(f.seen.size(), 1u);
  auto attempted = snapshotCustomObjects(f.seen[0]);
  ASSERT_TRUE(attempted);
  EXPECT_FALSE(outlineHistoryConsumeSkip(f.folder, outlineHistoryFingerprint(*attempted)));

  // Duplicate or empty ids are refused before anything changes.
  for (std::vector<std::string> ids : {std::vector<std::string>{"x", "x"}, std::vector<std::string>{"x", ""}}) {
    customObjectSet bad = *set;
    bad.Objects = std::vector<Surface>{surf(ids[0], 0.1), surf(ids[1], 0.2)};
    EXPECT_EQ(outlineHistoryApply(f.app, f.folder, "id", bad).error().message(),
              "history has empty/duplicate outline IDs");
  }
  EXPECT_EQ(f.project().surfaceCount(), 1u);
}

TEST(OutlineHistoryRestore, RowsWarningsAndRefusals) {
  HistoryFixture f;
  EXPECT_EQ(outlineHistoryDropData(f.app).items,
            (std::vector<std::string>{"(no saved versions yet - edit or add an outline)"}));
  outlineHistorySetError(f.folder, Error("disk full"));
  EXPECT_EQ(outlineHistoryDropData(f.app).items[0], "WARNING: last outline history save failed (see log)");
  {
    std::lock_guard lk(f.app.pl.load()->mu);
    f.project().scene = {0, 0};
  }
  ASSERT_TRUE(f.save({surf("a", 0.1)}));
  {
    std::lock_guard lk(f.app.pl.load()->mu);
    f.project().scene = {800, 600};
  }
  outlineHistoryAutosave().flush();
  OutlineHistoryRows rows = outlineHistoryDropData(f.app);
  ASSERT_EQ(rows.items.size(), 1u);  // the successful recording cleared the warning
  EXPECT_TRUE(rows.items[0].ends_with(" - 1 outline (outlines only)")) << rows.items[0];

  f.app.services.currentJob = [] { return std::string("Guided setup"); };
  outlineHistoryRestore(f.app, rows.ids[0], rows.items[0]);
  EXPECT_TRUE(f.questions.empty());
  EXPECT_TRUE(logged(takeLogLines(), "Outline history: wait for the current camera/calibration job to finish."));
  f.app.services.currentJob = nullptr;
  f.answer = false;
  outlineHistoryRestore(f.app, rows.ids[0], rows.items[0]);
  ASSERT_EQ(f.questions.size(), 1u);
  EXPECT_TRUE(f.questions[0].ends_with("restored.\n\nWARNING: these were saved from a 0x0 photo and this project is "
                                       "800x600 - positions WILL be off. Check every outline after restoring."));
  outlineHistoryRestore(f.app, "oh-nope", "x");
  EXPECT_TRUE(logged(takeLogLines(), "Outline history: outline history entry oh-nope not found"));
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

// A save made under the player's mutex returns without waiting for the history: the recording runs on
// the pump's worker, here held up by the history folder's lock, and lands once the lock is free.
TEST(OutlineHistoryConcurrency, SaveDoesNotWaitForTheRecording) {
  HistoryFixture f;
  std::unique_lock held(outlineHistoryLock(f.folder));
  ASSERT_TRUE(f.save({surf("a", 0.1)}));
  ASSERT_TRUE(f.save({surf("a", 0.2)}));
  held.unlock();
  auto list = f.history();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Count, 1);
  EXPECT_GT(list[0].Order, list[1].Order);
}

}  // namespace
}  // namespace lw
