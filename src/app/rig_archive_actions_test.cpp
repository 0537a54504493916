#include "app/rig_archive_actions.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/app.h"
#include "base/data_dir.h"
#include "calibration/calibration_state.h"
#include "calibration/side_files.h"
#include "calibration/vc/vc_run_folder.h"
#include "camera/camera_command.h"
#include "project/project_json.h"
#include "project/project_store.h"
#include "project/rig_archive.h"
#include "platform/headless_window_system.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using testing::logged;
using testing::readFile;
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
using SysClock = std::chrono::system_clock;

const SysClock::time_point kT0 = SysClock::time_point(std::chrono::seconds(1'700'000'000)) +
                                 std::chrono::nanoseconds(120'000'000);

Project mappedProject(int pairs = 4) {
  Project p;
  p.name = "Room";
  p.notes = "keep me";
  p.map.mode = "camera";
  p.map.projRes = {1280, 720};
  p.map.sigma = 0.3;
  p.map.pairs.emplace();
  const Point cam[] = {{10, 10}, {600, 12}, {610, 400}, {8, 410}, {300, 200}};
  for (int i = 0; i < pairs; ++i) p.map.pairs->push_back(Pair{cam[i], {cam[i][0] * 2 + 5, cam[i][1] * 1.5 + 3}});
  p.camlens = CamLens{};
  p.vc_colour_run = "run-1";
  Surface s;
  s.id = "s1";
  s.cls = "wall";
  s.poly = std::vector<Point>{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}};
  s.cal = SurfCal{std::vector<Pair>{Pair{}}};
  p.surfaces = std::vector<Surface>{s, s};
  (*p.surfaces)[1].id = "s2";
  Scene sc;
  sc.id = "a";
  sc.name = "A";
  sc.duration = 30;
  p.scenes = std::vector<Scene>{sc};
  p.scene = {640, 480};
  return p;
}

// A project with every calibration side file and a run folder, on real files.
struct RigFixture {
  TempDir dir;
  App app;
  fs::path path;
  std::vector<fs::path> items;  // in archive order
  std::vector<std::string> questions;
  std::vector<std::string> informs;
  AskingWindows* windows = new AskingWindows;
  std::unique_ptr<WindowSystem> prevWindows = setWindowSystem(std::unique_ptr<WindowSystem>(windows));

  RigFixture() {
    app.dataDir = dir / "data";
    setDataDirForTest(app.dataDir);
    path = dir / "projects" / "room.json";
    Project p = mappedProject();
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(p.save(path));
    app.pl.store(newPlayer(std::make_shared<Project>(p), dir / "content"));
    app.setCurrent(projEntry{"Room", path, dir / "content"});
    windows->ask = [this](const std::string& t, const std::string& x) {
      questions.push_back(t + "|" + x);
      return true;
    };
    app.services.inform = [this](const std::string& t, const std::string& x) { informs.push_back(t + "|" + x); };
    items = {vcVespercalDir(path),  calibPath(path),        surfCalPath(path),     overlayPath(path),
             zeziCalPath(path),     surfCalStatsPath(path), surfCalCandPath(path)};
    writeFile(items[0] / "advanced.json", R"({"printed_board": "A4", "wall_distance_m": 3, "exposure": 7})");
    writeFile(items[0] / "capture-1.png", "png");
    for (std::size_t i = 1; i < items.size(); ++i) writeFile(items[i], "content of " + items[i].filename().string());
    takeLogLines();
  }
  ~RigFixture() {
    setDataDirForTest({});
    setWindowSystem(std::move(prevWindows));
  }

  bool reset(RigResetSeams seams = {}) {
    if (!seams.now) seams.now = [] { return kT0; };
    CameraCommandToken tok = cameraCommandBegin();
    return archiveRigStateToken(app, path, app.pl.load()->P.get(), tok.epoch, tok.ticket, app.pl.load().get(), seams);
  }
  std::string suffix() const { return ".rigarchive-" + rigArchiveStamp(kT0); }
  void expectUntouched(const std::string& projectBytes) {
    EXPECT_EQ(readFile(items[0] / "capture-1.png"), "png");
    EXPECT_EQ(readFile(items[0] / "advanced.json"), R"({"printed_board": "A4", "wall_distance_m": 3, "exposure": 7})");
    for (std::size_t i = 1; i < items.size(); ++i) {
      EXPECT_EQ(readFile(items[i]), "content of " + items[i].filename().string());
    }
    for (const fs::path& item : items) EXPECT_FALSE(fs::exists(withSuffix(item, suffix()))) << item;
    EXPECT_EQ(readFile(path), projectBytes);
  }
};

TEST(RigArchive, StampHasNineFractionDigits) {
  EXPECT_TRUE(rigArchiveStamp(kT0).ends_with(".120000000"));
  EXPECT_EQ(rigArchiveStamp(kT0).size(), std::string("20231114-221320.120000000").size());
}

TEST(RigArchive, FreshResetArchivesEveryItemUnderOneStampAndRecoveryRestores) {
  RigFixture f;
  const std::string prior = *encodeProject(*f.app.pl.load()->P, 2);
  const std::uint64_t ident = f.app.pl.load()->P->ident.value();
  {
    // A map switched off for this run: the reset must still leave the reset map in the file.
    std::lock_guard lk(f.app.pl.load()->mu);
    deactivateMappingInMemory(*f.app.pl.load());
  }
  ASSERT_TRUE(f.reset());

  const fs::path backup = withSuffix(f.path, f.suffix());
  EXPECT_EQ(readFile(backup), prior);  // with the calibration on disk, not the switched-off map
  for (std::size_t i = 1; i < f.items.size(); ++i) {
    EXPECT_FALSE(fs::exists(f.items[i])) << f.items[i];
    EXPECT_EQ(readFile(withSuffix(f.items[i], f.suffix())), "content of " + f.items[i].filename().string());
  }
  EXPECT_EQ(readFile(withSuffix(f.items[0], f.suffix()) / "capture-1.png"), "png");
  // The new run folder holds only the kept advanced settings.
  EXPECT_EQ(std::distance(fs::directory_iterator(f.items[0]), fs::directory_iterator()), 1);
  auto adv = vcLoadAdvanced(f.path);
  ASSERT_TRUE(adv);
  EXPECT_EQ(*json::write(adv->fields), R"({"exposure":7})");

  auto onDisk = loadProject(f.path);
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk->map.mode, "identity");
  EXPECT_EQ(onDisk->map.projRes, (Size2{1280, 720}));
  EXPECT_FALSE(onDisk->map.pairs.has_value());
  EXPECT_EQ(onDisk->surfaceCount(), 0u);
  EXPECT_EQ(onDisk->sceneCount(), 1u);
  EXPECT_EQ(onDisk->notes, "keep me");
  EXPECT_FALSE(onDisk->camlens.has_value());
  EXPECT_EQ(onDisk->vc_colour_run, "");
  EXPECT_EQ(f.app.pl.load()->P->ident.value(), ident);
  EXPECT_EQ(f.app.pl.load()->P->surfaceCount(), 0u);
  EXPECT_TRUE(logged(takeLogLines(), "Fresh reset saved. 7 sidecars archived; complete prior project at " +
                                         backup.string() + "."));
  {
    std::lock_guard lk(f.app.pl.load()->mu);
    ASSERT_TRUE(f.app.pl.load()->P->save(f.path));  // a later save keeps the reset map
  }
  EXPECT_EQ(loadProject(f.path)->map.mode, "identity");

  // Recovery: the newest mapped archive comes back, calibration files included, the fit unverified.
  writeFile(f.items[1], "calibration made after the reset");
  recoverArchivedSetup(f.app);
  ASSERT_EQ(f.questions.size(), 1u);
  EXPECT_TRUE(f.questions[0].starts_with("Recover archived setup|Restore the previous setup saved " +
                                         rigArchiveStamp(kT0) + " with 2 outlines and 1 scenes?\n\n"));
  EXPECT_TRUE(f.informs.empty());
  for (std::size_t i = 1; i < f.items.size(); ++i) {
    EXPECT_EQ(readFile(f.items[i]), "content of " + f.items[i].filename().string());
    EXPECT_TRUE(fs::exists(withSuffix(f.items[i], f.suffix())));
  }
  int copies = 0;
  for (const auto& e : fs::directory_iterator(f.items[1].parent_path())) {
    if (e.path().filename().string().starts_with("room.calib.json.before-recovery-")) {
      ++copies;
      EXPECT_EQ(readFile(e.path()), "calibration made after the reset");
    }
  }
  EXPECT_EQ(copies, 1);
  auto restored = loadProject(f.path);
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->surfaceCount(), 2u);
  EXPECT_TRUE(restored->map.badCal);
  EXPECT_EQ(f.app.pl.load()->P->surfaceCount(), 2u);
  EXPECT_TRUE(f.app.pl.load()->paused);
  EXPECT_EQ(f.app.pl.load()->P->ident.value(), ident);
  EXPECT_TRUE(logged(takeLogLines(), "Recovered previous archived setup room.json" + f.suffix() +
                                         ": 2 outlines/1 scenes. Current setup backed up; fit UNVERIFIED, output "
                                         "paused. Review before Play."));
}

TEST(RigArchive, FailedResetRollsEveryMoveBack) {
  struct Case {
    const char* name;
    int failAtRename;      // 0: none
    bool changeTarget;     // the live project changes during the reset
    bool cancel;           // a newer camera command arrives during the reset
    int moves;
    bool prefsWritten;
    std::string wantLog;
  } cases[] = {
      {"third rename fails", 3, false, false, 2, false, "Archive stopped at "},
      {"target changed", 0, true, false, 7, true,
       "Fresh reset save stopped: whole reset target changed. Live state unchanged."},
      {"cancelled", 0, false, true, 7, false, "Fresh reset stopped."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RigFixture f;
    const std::string projectBytes = readFile(f.path);
    int calls = 0;
    RigResetSeams seams;
    seams.rename = [&](const fs::path& from, const fs::path& to) -> Status {
      ++calls;
      if (calls == c.failAtRename) return fail("held open");
      std::error_code ec;
      fs::rename(from, to, ec);
      if (ec) return fail(ec.message());
      if (calls == 7 && c.changeTarget) f.app.pl.load()->P->notes = "changed meanwhile";
      if (calls == 7 && c.cancel) cameraCommandBegin();
      return {};
    };
    EXPECT_FALSE(f.reset(seams));
    f.expectUntouched(projectBytes);
    const fs::path backup = withSuffix(f.path, f.suffix());
    EXPECT_TRUE(fs::exists(backup));
    auto lines = takeLogLines();
    bool found = false;
    for (const std::string& l : lines) found = found || l.starts_with(c.wantLog);
    EXPECT_TRUE(found) << c.wantLog;
    EXPECT_TRUE(logged(lines, "Fresh reset stopped. Live project was not reset; backup, if created, is " +
                                  backup.string() + ". Sidecar rollback attempted for " + std::to_string(c.moves) +
                                  " moves; any failure paths logged above."));
    // Once the run folder had moved, the restarted one is set aside.
    EXPECT_EQ(fs::exists(withSuffix(f.items[0], ".failed-reset-" + rigArchiveStamp(kT0))), c.prefsWritten);
    EXPECT_EQ(f.app.pl.load()->P->surfaceCount(), 2u);
  }
}

TEST(RigArchive, RefusesWithoutChangingAnything) {
  RigFixture f;
  const std::string projectBytes = readFile(f.path);
  CameraCommandToken stale = cameraCommandBegin();
  cameraCommandBegin();
  EXPECT_FALSE(archiveRigStateToken(f.app, f.path, f.app.pl.load()->P.get(), stale.epoch, stale.ticket, f.app.pl.load().get()));
  CameraCommandToken tok = cameraCommandBegin();
  Project other;
  EXPECT_FALSE(archiveRigStateToken(f.app, f.path, &other, tok.epoch, tok.ticket, f.app.pl.load().get()));
  EXPECT_FALSE(archiveRigStateToken(f.app, f.dir / "x.json", f.app.pl.load()->P.get(), tok.epoch, tok.ticket, f.app.pl.load().get()));
  writeFile(f.items[0] / "camera_restore.json", "{}");
  EXPECT_FALSE(archiveRigStateToken(f.app, f.path, f.app.pl.load()->P.get(), tok.epoch, tok.ticket, f.app.pl.load().get()));
  fs::remove(f.items[0] / "camera_restore.json");
  f.expectUntouched(projectBytes);
  EXPECT_FALSE(fs::exists(withSuffix(f.path, f.suffix())));
}

TEST(RigArchive, ResetWithoutSideFilesMovesNothing) {
  RigFixture f;
  for (const fs::path& item : f.items) fs::remove_all(item);
  ASSERT_TRUE(f.reset());
  EXPECT_TRUE(logged(takeLogLines(), "Fresh reset saved. 0 sidecars archived; complete prior project at " +
                                         withSuffix(f.path, f.suffix()).string() + "."));
  EXPECT_FALSE(fs::exists(f.items[0]));
}

TEST(RigArchive, CandidatesAreReadableMappedArchivesNewestFirst) {
  TempDir dir;
  const fs::path P = dir / "room.json";
  auto put = [&](const std::string& stamp, const Project& p) { writeFile(withSuffix(P, ".rigarchive-" + stamp), *encodeProject(p, 2)); };
  Project manual = mappedProject();
  manual.map.mode = "manual";
  Project three = mappedProject(3);
  Project scanOnly = mappedProject(0);
  scanOnly.map.mode = "identity";
  scanOnly.scan = ScanRef{};
  put("20240101-101010.000000002", mappedProject());
  put("20240101-101010.000000010", mappedProject());
  put("20240101-101010.000000009", manual);
  put("20240101-101010.000000008", three);
  put("20240101-090000.000000000", scanOnly);
  writeFile(withSuffix(P, ".rigarchive-20250101-000000.000000000"), "{broken");
  writeFile(dir / "other.json.rigarchive-20250101-000000.000000000", *encodeProject(mappedProject(), 2));
  auto got = rigArchivedSetupCandidates(P);
  std::vector<fs::path> want = {withSuffix(P, ".rigarchive-20240101-101010.000000010"),
                                withSuffix(P, ".rigarchive-20240101-101010.000000002"),
                                withSuffix(P, ".rigarchive-20240101-090000.000000000")};
  EXPECT_EQ(got, want);
}

TEST(RigArchive, RestoreRefusalsAndMissingArchivedFile) {
  RigFixture f;
  ASSERT_TRUE(f.reset());
  const fs::path archive = withSuffix(f.path, f.suffix());
  auto archived = decodeProject(readFile(archive));
  ASSERT_TRUE(archived);

  EXPECT_EQ(rigRestoreArchive(f.app, f.dir / "elsewhere.json.rigarchive-1", *archived).error().message(),
            "archive does not belong to current project");
  {
    std::lock_guard busy(mappingLock());
    Status st;
    std::thread([&] { st = rigRestoreArchive(f.app, archive, *archived); }).join();
    EXPECT_EQ(st.error().message(), "mapping change in progress");
  }
  // The archive has no Zezi result: the current one is backed up, then removed.
  fs::remove(withSuffix(zeziCalPath(f.path), f.suffix()));
  writeFile(zeziCalPath(f.path), "new zezi");
  ASSERT_TRUE(rigRestoreArchive(f.app, archive, *archived));
  EXPECT_FALSE(fs::exists(zeziCalPath(f.path)));
  bool kept = false;
  for (const auto& e : fs::directory_iterator(zeziCalPath(f.path).parent_path())) {
    kept = kept || (e.path().filename().string().starts_with("room.opuscal.json.before-recovery-") &&
                    readFile(e.path()) == "new zezi");
  }
  EXPECT_TRUE(kept);
  bool projectCopy = false;
  for (const auto& e : fs::directory_iterator(f.path.parent_path())) {
    projectCopy = projectCopy || e.path().filename().string().starts_with("room.json.before-recovery-");
  }
  EXPECT_TRUE(projectCopy);

  // A restore whose project save fails puts every side file back as it was before the restore.
  writeFile(calibPath(f.path), "calibration before the failed restore");
  fs::remove(surfCalPath(f.path));
  fs::remove(f.path);
  fs::create_directories(f.path / "in-the-way");  // the project file cannot be replaced
  const std::size_t liveSurfaces = f.app.pl.load()->P->surfaceCount();
  EXPECT_FALSE(rigRestoreArchive(f.app, archive, *archived));
  EXPECT_EQ(readFile(calibPath(f.path)), "calibration before the failed restore");
  EXPECT_FALSE(fs::exists(surfCalPath(f.path)));
  EXPECT_EQ(readFile(overlayPath(f.path)), "content of room.corners.json");  // as the first restore left it
  EXPECT_EQ(f.app.pl.load()->P->surfaceCount(), liveSurfaces);

  // No archive at all: the user is told, nothing changes.
  RigFixture g;
  recoverArchivedSetup(g.app);
  EXPECT_EQ(g.informs, (std::vector<std::string>{"Recover previous setup|No readable mapped project archive exists "
                                                 "for this project. Nothing changed."}));
  EXPECT_TRUE(g.questions.empty());
}

}  // namespace
}  // namespace lw
