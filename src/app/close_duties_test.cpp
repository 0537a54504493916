#include "app/close_duties.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "platform/headless_window_system.h"
#include "project/project_store.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

class CloseGate : public ::testing::Test {
 protected:
  void SetUp() override {
    hs = new HeadlessWindowSystem();
    prev = setWindowSystem(std::unique_ptr<WindowSystem>(hs));
    a.settingsOverride = &store;
    a.services.inform = [this](const std::string& title, const std::string&) { informed.push_back(title); };
    a.close.maximized = [this] { return maximized; };
    a.close.saveSetupSnapshot = [this](const std::string& name) {
      saves.push_back(name);
      if (failSave) return false;
      testing::writeFile(dir / "setups" / (name + ".json"), "{}");
      return true;
    };
    testing::takeLogLines();
  }
  void TearDown() override { setWindowSystem(std::move(prev)); }
  void withProject(const std::string& name) {
    auto p = std::make_shared<Project>();
    p->name = name;
    a.pl.store(newPlayer(p, {}));
    a.setCurrent(projEntry{name, dir / "project.json", {}});
  }
  bool settingsWritten() const { return fs::exists(store.path()); }

  HeadlessWindowSystem* hs = nullptr;
  std::unique_ptr<WindowSystem> prev;
  testing::TempDir dir;
  SettingsStore store{dir.path()};
  App a;
  bool maximized = false, failSave = false;
  std::vector<std::string> informed, saves;
};

TEST_F(CloseGate, TheWindowStateIsStoredOnlyWhenItChanged) {
  maximized = true;
  EXPECT_TRUE(closeGate(a));
  EXPECT_FALSE(settingsWritten());  // windowed false is what the record held
  maximized = false;
  EXPECT_TRUE(closeGate(a));
  EXPECT_TRUE(store.get().CtlWindowed);
  ASSERT_TRUE(settingsWritten());
  fs::remove(store.path());
  EXPECT_TRUE(closeGate(a));
  EXPECT_FALSE(settingsWritten());
  maximized = true;
  EXPECT_TRUE(closeGate(a));
  EXPECT_FALSE(store.get().CtlWindowed);
  EXPECT_TRUE(settingsWritten());
}

TEST_F(CloseGate, RefusalsLeaveWindowSettingsAndSetupAlone) {
  withProject("House");
  bool repair = true, stopping = true;
  a.close.updateFixRunning = [&] { return repair; };
  a.close.vcDeferClose = [&] {
    const bool was = stopping;
    stopping = false;  // the run is told to stop; it has stopped by the next close
    return was;
  };
  EXPECT_FALSE(closeGate(a));
  EXPECT_EQ(informed, std::vector<std::string>{"Update & fix is running"});
  repair = false;
  EXPECT_FALSE(closeGate(a));  // the calibration run stops first
  EXPECT_FALSE(settingsWritten());
  EXPECT_TRUE(saves.empty());
  EXPECT_TRUE(closeGate(a));
  EXPECT_EQ(saves, std::vector<std::string>{"Autosaved - House"});
  EXPECT_TRUE(settingsWritten());
}

TEST_F(CloseGate, TheAutosaveStaysInsideTheSetupsFolderAndASecondFailureMayCloseWithoutIt) {
  withProject("../../x");
  EXPECT_TRUE(closeGate(a));
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].find('/'), std::string::npos);
  EXPECT_EQ(saves[0].find(".."), std::string::npos);
  const fs::path file = dir / "setups" / (saves[0] + ".json");
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::weakly_canonical(file).parent_path(), fs::weakly_canonical(dir / "setups"));
  EXPECT_EQ(autosaveSetupName("a\\b\tc"), "Autosaved - a_b_c");

  failSave = true;
  EXPECT_FALSE(closeGate(a));
  EXPECT_EQ(informed, std::vector<std::string>{"Setup not saved"});
  hs->scriptAnswers({kBoxNo, kBoxYes});
  EXPECT_FALSE(closeGate(a));  // asked, answered No: still open
  EXPECT_TRUE(closeGate(a));   // asked again, answered Yes
  ASSERT_EQ(hs->boxes().size(), 2u);
  EXPECT_EQ(hs->boxes()[0].title, "Setup not saved");
}

TEST_F(CloseGate, ShutdownRunsEveryStepInOrderAndGoesOnAfterAFailure) {
  std::vector<std::string> ran;
  auto rec = [&ran](const char* name) { return [&ran, name] { ran.push_back(name); }; };
  CloseServices& c = a.close;
  c.portalCancel = rec("portal");
  c.blockoutLocalCancel = rec("blockout");
  a.services.spatialAudioStop = [&ran](const std::string& reason) {
    ran.push_back("spatial " + reason);
    return true;
  };
  a.contentCancel = rec("content");
  a.services.directorCancel = rec("director");
  a.services.visionDiagnosticCancel = rec("vision");
  c.physicsPreviewRetire = rec("physics");
  a.services.dualCancel = rec("dual");
  c.setShuttingDown = rec("shutting down");
  c.quietPreviewStop = rec("quiet preview");
  c.gpuExperimentStop = rec("gpu experiment");
  c.nativeEngineStop = rec("native engine");
  c.shutdownAllGPUEngines = rec("gpu engines");
  c.ghStopAll = rec("gh");
  c.showAudioShutdown = rec("show audio");
  c.stopSpeakerTest = rec("speaker test");
  c.stopZeverAudioPlayer = [&ran] {
    ran.push_back("zever audio");
    throw std::runtime_error("player gone");
  };
  c.closeProjector = rec("projector");
  c.wledShutdown = rec("wled");
  c.pumpkinSelectionCancel = rec("pumpkin selection");
  c.pumpkinStop = rec("pumpkin stop");
  c.stopCamera = rec("camera");
  c.exportShutdown = rec("export");
  c.fsamKillServer = rec("detection server");
  c.finishDestroy = [&ran](std::function<void()> quit) {
    ran.push_back("finish");
    quit();
  };
  withProject("House");
  setPreEncodeHook([](Project&) { throw std::runtime_error("disk on fire"); });
  runShutdown(a, rec("quit"));
  setPreEncodeHook({});
  EXPECT_EQ(ran, (std::vector<std::string>{"portal", "blockout", "spatial app destroyed", "content", "director",
                                           "vision", "physics", "dual", "shutting down", "quiet preview",
                                           "gpu experiment", "native engine", "gpu engines", "gh", "show audio",
                                           "speaker test", "zever audio", "projector", "wled", "pumpkin selection",
                                           "pumpkin stop", "camera", "export", "projector", "detection server",
                                           "finish", "quit"}));
  const auto lines = testing::takeLogLines();
  EXPECT_TRUE(testing::logged(lines, "ERROR internal in exit save: disk on fire"));
  bool zever = false;
  for (const std::string& l : lines) zever = zever || l.starts_with("PANIC in zever audio stop: player gone");
  EXPECT_TRUE(zever);

  ran.clear();
  runShutdown(a, rec("quit"));
  EXPECT_TRUE(testing::logged(testing::takeLogLines(), "Project saved on exit."));
  EXPECT_TRUE(fs::exists(dir / "project.json"));
}

}  // namespace
}  // namespace lw
