// The application object: what the running program holds across pages and tasks. This holds the parts the
// project switch, the scene editor and the picture copy use; start-up adds the rest.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/close_duties.h"
#include "app/control_startup.h"
#include "app/neighbour_services.h"
#include "base/hook_slot.h"
#include "base/settings.h"
#include "base/task.h"
#include "camera/camera_identity.h"
#include "platform/monitor.h"
#include "project/project_discovery.h"
#include "render/player.h"

namespace lw {

inline constexpr const char* kAppTitle = "Lumaweave - Built by Corvana";
inline constexpr const char* kAppVersion = "0.98.340-experimental1";

struct manifest;

struct calTestView {
  std::string Verdict, Why, Next;
  bool Bad = false, CantTest = false;
};

// The scene editor's selections (control window page state).
struct SceneEditorSelection {
  int surface = 0;  // 0: all surfaces; k: the k-th surface counted from 1
  int choice = 0;
  int palette = 0;
  int speed = 0, scale = 0, inten = 0, angle = 0;
  bool reverse = false;
};

class WLEDFeed;

class App {
 public:
  // Filled by start-up.
  std::filesystem::path exeDir;
  nativeSettings st;
  std::vector<Monitor> mons;
  // Raised once, at shutdown; every long-lived task ends on it.
  Signal quit;

  std::filesystem::path dataDir;
  std::vector<projEntry> projs;
  std::filesystem::path lastPhoto;
  // The shown player. A project switch on the GUI thread may replace it while the render task and the
  // control socket read it, so every use loads it once into a local shared pointer.
  AtomicShared<Player> pl;
  // The lights' show feed while the lights page publishes it; the render task offers every frame to it.
  AtomicShared<WLEDFeed> wledFeed;
  SettingsStore* settingsOverride = nullptr;  // tests: another store than the process-wide one
  SceneEditorSelection editor;
  NeighbourServices services;
  CloseServices close;
  StartupServices startup;
  // The content jobs started with the control window: their cancel handle and how many still run.
  std::function<void()> contentCancel;
  std::atomic<int> contentWG{0};
  // Only under the banner test hook: an update offer and the last verified-good calibration note.
  std::shared_ptr<manifest> upd;
  // The control window's last-good note; the GUI thread's (background tasks set it through the UI queue).
  std::string lastGoodNote;
  // The pose fingerprint of the installed calibration waiting for the rig check, and whether it ran.
  std::mutex poseMu;
  std::string posePending;
  bool poseChecked = false;

  std::mutex camJobAdmissionMu;  // held while a camera job starts, and through a project switch
  std::mutex studioContextMu;

  // The shown project's entry; read from other threads (the picture copy), so behind its own lock.
  projEntry current() const;
  void setCurrent(projEntry e);

  // Project discovery and switching.
  std::size_t pickProject() const;
  void loadProjectIdx(std::size_t index);
  void loadProjectIdxHandoff(std::size_t index, const AutoDetectHandoff* handoff);
  void warnOutlinesCam(const Project* p, const std::filesystem::path& path);
  void setLastTest(const calTestView& v, const std::string& details);
  std::pair<calTestView, std::string> lastTest() const;

  // Scene editor.
  std::vector<fxChoice> editChoices();
  std::vector<fxChoice> editChoicesLocked();
  void edApply();
  void edDur(double delta);
  void edNew();
  void edDel();
  void edPin();
  Status saveScenes();
  void loadSavedScenes(Project& p, const std::filesystem::path& projectPath);

  // Copies the current project's pictures into the data folder's shared content folder.
  void copyPictures();

  SettingsStore& settings() const { return settingsOverride ? *settingsOverride : settingsStore(); }

  // Informs the user (the inform service, else the log).
  void inform(const std::string& title, const std::string& text);

 private:
  void makePlaceholder(const std::string& name);

  mutable std::mutex curMu_;
  projEntry cur_;
  std::set<std::string> warnedOutlineCams_;
  mutable std::mutex testMu_;
  calTestView lastTest_;
  std::string lastTestDetails_;
};

// The process-wide application object.
App& app();

// Saves the player's scene list to the saved scene edits file of projectPath (encoding under the player's
// lock); logs and returns a failure.
Status saveScenesFor(Player& pl, const std::filesystem::path& dataDir, const std::filesystem::path& projectPath);

}  // namespace lw
