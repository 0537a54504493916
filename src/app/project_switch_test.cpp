#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/app.h"
#include "app/control_hooks.h"
#include "control/control_client.h"
#include "control/ctl_commands.h"
#include "control/ctl_server.h"
#include "project/copy_pictures.h"
#include "project/project_json.h"
#include "project/scene_edits.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using testing::logged;
using testing::takeLogLines;
using testing::TempDir;
using testing::writeFile;
namespace fs = std::filesystem;

const char* kRoom = R"({"name": "Room", "map": {"mode": "identity"}, "photocam": "",
  "surfaces": [{"id": "s1", "name": "wall"}], "scenes": [{"id": "a", "name": "A", "duration": 10}]})";

// An app over a temporary data folder whose services record every call.
struct SwitchFixture {
  TempDir dir;
  App app;
  std::vector<std::string> calls;
  bool jobRunning = false;
  bool audioStops = true;

  std::unique_ptr<SettingsStore> store;

  SwitchFixture() {
    app.dataDir = dir / "data";
    std::filesystem::create_directories(app.dataDir);
    store = std::make_unique<SettingsStore>(app.dataDir);
    app.settingsOverride = store.get();
    auto rec = [this](std::string name) { return [this, name](auto&&...) { calls.push_back(name); }; };
    NeighbourServices& s = app.services;
    s.spatialAudioStop = [this](const std::string& reason) {
      calls.push_back("spatialAudioStop:" + reason);
      return audioStops;
    };
    s.dualCancel = rec("dualCancel");
    s.camJobRunning = [this] {
      calls.push_back("camJobRunning");
      return jobRunning;
    };
    s.inform = [this](const std::string& t, const std::string& x) { calls.push_back("inform:" + t + ":" + x); };
    s.directorCancel = rec("directorCancel");
    s.visionDiagnosticCancel = rec("visionDiagnosticCancel");
    s.showAudioInvalidate = rec("showAudioInvalidate");
    s.viewerClearProject = rec("viewerClearProject");
    s.bindActiveRoomPlayer = [this](const std::shared_ptr<Player>& p) {
      calls.push_back(p ? "bindActiveRoomPlayer" : "bindActiveRoomPlayer:none");
    };
    s.playerRoomProjectGeneration = [this](const std::shared_ptr<Player>&) {
      calls.push_back("playerRoomProjectGeneration");
      return std::uint64_t{7};
    };
    s.bindRoomCorrectionProject = [this](std::uint64_t g) { calls.push_back("bindRoomCorrectionProject:" + std::to_string(g)); };
    s.freshSet = [this](int a, std::uint64_t b) { calls.push_back("freshSet:" + std::to_string(a) + "," + std::to_string(b)); };
    s.freshLoadEvent = rec("freshLoadEvent");
    s.wireFxTagsFromCatalog = rec("wireFxTagsFromCatalog");
    s.applyOverlay = rec("applyOverlay");
    s.applyCovFlags = rec("applyCovFlags");
    s.reliefRebuild = rec("reliefRebuild");
    s.objiqOnLoad = rec("objiqOnLoad");
  }

  fs::path addProject(const std::string& name, const std::string& body) {
    fs::path p = dir / "cand" / "projects" / name;
    writeFile(p, body);
    app.projs = findProjects({dir / "cand"});
    return p;
  }
};

TEST(ProjectSwitch, RunsItsStepsInOrder) {
  SwitchFixture f;
  const fs::path path = f.addProject("room.json", kRoom);
  writeFile(f.dir / "cand" / "projects" / "room.photo.jpg", "jpg");
  takeLogLines();
  f.app.loadProjectIdx(0);
  const std::vector<std::string> want = {
      "spatialAudioStop:project changed", "dualCancel", "camJobRunning", "directorCancel", "visionDiagnosticCancel",
      "showAudioInvalidate", "viewerClearProject", "wireFxTagsFromCatalog", "applyOverlay", "applyCovFlags",
      "bindActiveRoomPlayer", "bindActiveRoomPlayer", "playerRoomProjectGeneration", "bindRoomCorrectionProject:7",
      "freshLoadEvent", "reliefRebuild", "objiqOnLoad"};
  EXPECT_EQ(f.calls, want);
  ASSERT_TRUE(f.app.pl.load() && f.app.pl.load()->P);
  EXPECT_EQ(f.app.pl.load()->P->name, "Room");
  EXPECT_EQ(f.app.pl.load()->R->ContentDir(), f.dir / "cand" / "content");
  EXPECT_EQ(f.app.pl.load()->R->StudioProjectPath, path.string());
  EXPECT_EQ(f.app.current().Path, path);
  EXPECT_EQ(f.app.lastPhoto, f.dir / "cand" / "projects" / "room.photo.jpg");
  EXPECT_EQ(f.store->get().Project, path.string());
  EXPECT_EQ(SettingsStore(f.app.dataDir).load().Project, path.string());  // saved
  auto lines = takeLogLines();
  EXPECT_TRUE(logged(lines, "Loaded project \"Room\": 1 surfaces, 1 scenes, map mode identity, 0 calibration points, "
                            "pictures from " + (f.dir / "cand" / "content").string()));

  // A second switch reuses the player.
  auto first = f.app.pl.load();
  f.store->update([](nativeSettings& s) { s.Indoor = true; });
  f.app.loadProjectIdx(0);
  EXPECT_EQ(f.app.pl.load(), first);
  lines = takeLogLines();
  EXPECT_TRUE(logged(lines, "WARNING: \"Room\" is NOT CALIBRATED (map mode identity) - the show displays current "
                            "normalized outlines with UNVERIFIED placement. Calibration is optional for display, "
                            "needed for room alignment."));
}

TEST(ProjectSwitch, RefusedWhileACameraJobRuns) {
  SwitchFixture f;
  f.addProject("room.json", kRoom);
  f.jobRunning = true;
  takeLogLines();
  f.app.loadProjectIdx(0);
  EXPECT_EQ(f.calls, (std::vector<std::string>{
                         "spatialAudioStop:project changed", "dualCancel", "camJobRunning",
                         "inform:Project:A scan or calibration is running. Finish or stop it before switching projects."}));
  EXPECT_FALSE(f.app.pl.load());
  EXPECT_TRUE(logged(takeLogLines(), "A scan or calibration is running - finish or stop it before switching projects."));
  EXPECT_TRUE(f.app.camJobAdmissionMu.try_lock());  // released again
  f.app.camJobAdmissionMu.unlock();
}

TEST(ProjectSwitch, RefusedWhileAnExportOwnsThePlayer) {
  SwitchFixture f;
  f.addProject("room.json", kRoom);
  auto shown = std::make_shared<Project>();
  shown->name = "Exporting";
  f.app.pl.store(newPlayer(shown, fs::path()));
  {
    std::lock_guard lk(f.app.pl.load()->mu);
    f.app.pl.load()->exportOwned = true;
  }
  takeLogLines();
  f.app.loadProjectIdx(0);
  EXPECT_EQ(f.calls, std::vector<std::string>{std::string("inform:Project:") + kExportOwnsPlayerMsg});
  EXPECT_EQ(f.app.pl.load()->P, shown);
  EXPECT_TRUE(logged(takeLogLines(), std::string("Project switch refused: ") + kExportOwnsPlayerMsg));
}

TEST(ProjectSwitch, PendingSpatialSoundAbandonsTheSwitch) {
  SwitchFixture f;
  f.addProject("room.json", kRoom);
  f.audioStops = false;
  f.app.loadProjectIdx(0);
  EXPECT_EQ(f.calls, std::vector<std::string>{"spatialAudioStop:project changed"});
  EXPECT_FALSE(f.app.pl.load());
}

TEST(ProjectSwitch, PlaceholdersForNoProjectAndUnreadableFiles) {
  SwitchFixture f;
  f.store->update([](nativeSettings& s) { s.Project = "/keep/me.json"; });
  f.app.loadProjectIdx(0);  // no projects at all
  ASSERT_TRUE(f.app.pl.load() && f.app.pl.load()->P);
  EXPECT_EQ(f.app.pl.load()->P->name, "No project");
  EXPECT_EQ(f.app.pl.load()->P->map.projRes, (Size2{1920, 1080}));
  EXPECT_EQ(f.app.pl.load()->R->ContentDir(), fs::path());
  EXPECT_EQ(f.calls.back(), "freshSet:0,0");

  const fs::path bad = f.addProject("broken.json", "{not json");
  f.calls.clear();
  takeLogLines();
  f.app.loadProjectIdx(0);
  EXPECT_EQ(f.app.pl.load()->P->name, "Unreadable project");
  EXPECT_EQ(f.store->get().Project, "/keep/me.json");
  EXPECT_EQ(f.app.current().Path, fs::path());
  EXPECT_TRUE(std::find(f.calls.begin(), f.calls.end(), "bindActiveRoomPlayer:none") != f.calls.end());
  auto lines = takeLogLines();
  bool found = false;
  for (const auto& l : lines) found |= l.rfind("ERROR could not read " + bad.string() + ": ", 0) == 0;
  EXPECT_TRUE(found);
}

TEST(ProjectSwitch, CalibrationPauseSurvivesTheSwitch) {
  for (const char* body : {kRoom, "{broken"}) {
    SwitchFixture f;
    f.addProject("room.json", body);
    f.app.pl.store(newPlayer(std::make_shared<Project>(), ""));
    f.app.pl.load()->paused = true;
    f.app.pl.load()->calibrationPaused = true;
    f.app.pl.load()->blackout = true;
    f.app.loadProjectIdx(0);
    ASSERT_TRUE(f.app.pl.load());
    auto st = f.app.pl.load()->State();
    EXPECT_TRUE(st.paused) << body;
    EXPECT_TRUE(st.blackout) << body;
    EXPECT_TRUE(f.app.pl.load()->calibrationPaused) << body;
  }
}

TEST(ProjectSwitch, NewerSavedScenesReplaceTheProjectScenes) {
  SwitchFixture f;
  const fs::path path = f.addProject("room.json", kRoom);
  const fs::path side = scenesPath(f.app.dataDir, path);
  writeFile(side, R"([{"id": "x", "name": "Edited", "duration": 33}, {"id": "y", "name": "Two", "duration": 0}])");
  fs::last_write_time(side, fs::last_write_time(path) + std::chrono::seconds(5));
  takeLogLines();
  f.app.loadProjectIdx(0);
  ASSERT_EQ(f.app.pl.load()->P->sceneCount(), 2u);
  EXPECT_EQ((*f.app.pl.load()->P->scenes)[0].name, "Edited");
  EXPECT_TRUE(logged(takeLogLines(), "Loaded 2 saved scenes (your edits) for this project"));

  // An older side file is ignored, as is an empty or broken one.
  struct Case {
    const char* content;
    int offset;  // seconds after the project file
  } cases[] = {{R"([{"id": "x", "name": "Edited"}])", -5}, {R"([{"id": "x", "name": "Edited"}])", 0}, {"[]", 5},
               {"null", 5}, {"{oops", 5}};
  for (const Case& c : cases) {
    writeFile(side, c.content);
    fs::last_write_time(side, fs::last_write_time(path) + std::chrono::seconds(c.offset));
    f.app.loadProjectIdx(0);
    ASSERT_EQ(f.app.pl.load()->P->sceneCount(), 1u) << c.content;
    EXPECT_EQ((*f.app.pl.load()->P->scenes)[0].name, "A") << c.content;
  }
}

TEST(ProjectSwitch, OutlineCameraWarningOncePerProjectAndCamera) {
  SwitchFixture f;
  f.addProject("room.json", R"({"name": "Room", "photocam": "0: Old cam", "surfaces": [{"id": "s"}]})");
  f.store->update([](nativeSettings& s) { s.Camera = "1: New cam"; });
  f.app.services.zeziPhotoCamMismatch = [](const std::string& a, const std::string& b) { return a != b; };
  const std::string warning =
      "WARNING: \"Room\" outlines came from a photo taken by \"0: Old cam\", but the camera now is \"New cam\" - they "
      "may sit wrong on the room. Run Detect from the Outline editor (or start Zezi calibration) to make fresh ones "
      "from this camera.";
  takeLogLines();
  f.app.loadProjectIdx(0);
  EXPECT_TRUE(logged(takeLogLines(), warning));
  f.app.loadProjectIdx(0);
  EXPECT_FALSE(logged(takeLogLines(), warning));
  f.store->update([](nativeSettings& s) { s.Camera = "2: Third cam"; });
  f.app.loadProjectIdx(0);
  auto lines = takeLogLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("\"Third cam\"") != std::string::npos; }));
}

TEST(ProjectSwitch, CamName) {
  EXPECT_EQ(camName("0: Webcam"), "Webcam");
  EXPECT_EQ(camName("Webcam"), "Webcam");
  EXPECT_EQ(camName("1: Cam: Pro"), "Cam: Pro");
  EXPECT_EQ(camName(""), "");
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

TEST(CopyPicturesCommand, UsesTheShownProjectsContentFolder) {
  testing::TempDir t;
  App app;
  app.dataDir = t / "data";
  setSharedContentDir(t / "before");
  testing::takeLogLines();
  app.copyPictures();  // no project shown: no pictures folder
  EXPECT_TRUE(testing::logged(testing::takeLogLines(), "No pictures folder for this project."));
  EXPECT_EQ(sharedContentDir(), t / "before");

  testing::writeFile(t / "cand" / "content" / "a.png", "png");
  app.setCurrent(projEntry{"x", t / "cand" / "projects" / "x.json", t / "cand" / "content"});
  app.copyPictures();
  EXPECT_EQ(testing::readFile(t / "data" / "content" / "a.png"), "png");
  EXPECT_EQ(sharedContentDir(), t / "data" / "content");
  setSharedContentDir("");
}

// The GUI thread switches projects (a placeholder replaces the player object, a project load re-targets
// it) while the render task renders whatever player is shown and a client steers over the control socket.
// Each side holds the player it loaded for as long as it uses it.
TEST(ProjectSwitchConcurrency, SwitchesWhileRenderingAndSteering) {
  SwitchFixture f;
  f.addProject("room.json", kRoom);
  f.addProject("stage.json", R"({"name": "Stage", "map": {"mode": "identity"}, "photocam": "",
    "surfaces": [{"id": "s1", "name": "wall"}],
    "scenes": [{"id": "a", "name": "A", "duration": 10}, {"id": "b", "name": "B", "duration": 10}]})");
  f.app.loadProjectIdx(0);

  // The control commands run on this thread, between switches, as the GUI thread runs them.
  BoundedQueue<std::function<void()>> gui(64, QueueFull::Block);
  auto host = makeCtlHost(f.app);
  host->post = [&gui](std::function<void()> fn) { gui.push(std::move(fn)); };
  setCtlHost(host);
  ctlResetShutdownForTest();
  const std::string token = "switch-token";
  CtlServer server;
  const int port = server.listen(0, [&] { return token; }, [](const CancelToken& ctx, const std::string& c, long long s) {
    return ctlApplyRequest(ctx, c, s);
  });
  ASSERT_GT(port, 0);
  setCtlPortForTest(port);

  std::atomic<bool> stop{false};
  std::atomic<int> frames{0}, answers{0};
  std::thread render([&] {
    while (!stop.load()) {
      if (const std::shared_ptr<Player> pl = f.app.pl.load()) {
        if (!pl->Render().Pix.empty()) ++frames;
      }
    }
  });
  std::atomic<bool> clientDone{false};
  std::thread client([&] {
    const char* commands[] = {"next", "status", "pause", "resume", "blackout", "prev"};
    for (int i = 0; !stop.load(); ++i) {
      if (ctlCallLocal(ctlEndpoint(), token, commands[i % 6], 0, "")) ++answers;
    }
    clientDone = true;
  });
  auto runCommands = [&] {
    for (auto& fn : gui.drain()) fn();
  };
  // Index 2 is past the list: the placeholder replaces the player, and the next load makes a fresh one.
  for (int i = 0; i < 60 || frames.load() < 5 || answers.load() < 5; ++i) {
    f.app.loadProjectIdx(static_cast<std::size_t>(i % 3));
    runCommands();
    if (i > 20000) break;
  }
  stop = true;
  while (!clientDone.load()) {
    runCommands();
    std::this_thread::yield();
  }
  client.join();
  render.join();
  server.stop();
  setCtlHost(nullptr);
  EXPECT_GE(frames.load(), 5);
  EXPECT_GE(answers.load(), 5);
  ASSERT_TRUE(f.app.pl.load());
}

}  // namespace
}  // namespace lw
