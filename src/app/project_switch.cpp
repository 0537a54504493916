#include <system_error>

#include "app/app.h"
#include "app/outline_wiring.h"
#include "base/log.h"
#include "project/project_store.h"
#include "project/scene_edits.h"

namespace fs = std::filesystem;

namespace lw {
namespace {

// Runs a function when the scope ends.
template <class F>
struct AtExit {
  F f;
  ~AtExit() { f(); }
};
template <class F>
AtExit(F) -> AtExit<F>;

}  // namespace

projEntry App::current() const {
  std::lock_guard lk(curMu_);
  return cur_;
}

void App::setCurrent(projEntry e) {
  std::lock_guard lk(curMu_);
  cur_ = std::move(e);
}

void App::inform(const std::string& title, const std::string& text) {
  if (services.inform) {
    services.inform(title, text);
  } else {
    logf("%s: %s", title, text);
  }
}

std::size_t App::pickProject() const {
  return lw::pickProject(projs, settings().read([](const nativeSettings& s) { return s.Project; }));
}

void App::loadProjectIdx(std::size_t index) { loadProjectIdxHandoff(index, nullptr); }

void App::makePlaceholder(const std::string& name) {
  auto p = std::make_shared<Project>();
  p->name = name;
  p->map.projRes = {1920, 1080};
  if (services.bindActiveRoomPlayer) services.bindActiveRoomPlayer(nullptr);
  auto player = newPlayer(std::move(p), fs::path());
  player->fxRan = services.fxMarkRanList;
  player->safeMode = settings().read([](const nativeSettings& s) { return s.SafeMode; });
  pl.store(std::move(player));
  if (services.freshSet) services.freshSet(0, 0);
}

void App::loadProjectIdxHandoff(std::size_t index, const AutoDetectHandoff* handoff) {
  // An export renders this player's project and gives its state back at the end: no switch meanwhile.
  std::shared_ptr<Player> player = pl.load();
  if (player && player->ExportOwned()) {
    logf("Project switch refused: %s", kExportOwnsPlayerMsg);
    inform("Project", kExportOwnsPlayerMsg);
    return;
  }
  if (services.spatialAudioStop && !services.spatialAudioStop("project changed")) return;
  if (services.dualCancel) services.dualCancel();
  if (handoff != nullptr) {
    if (services.loadAutoDetectProject) services.loadAutoDetectProject(index, *handoff);
    return;
  }

  const nativeSettings set = settings().get();
  std::unique_lock admission(camJobAdmissionMu);
  if (services.camJobRunning && services.camJobRunning()) {
    admission.unlock();
    logf("A scan or calibration is running - finish or stop it before switching projects.");
    inform("Project", "A scan or calibration is running. Finish or stop it before switching projects.");
    return;
  }
  std::lock_guard studio(studioContextMu);

  bool wasCalPaused = false, wasBlackout = false;
  if (player) {
    std::lock_guard lk(player->mu);
    wasCalPaused = player->calibrationPaused;
    wasBlackout = player->blackout;
  }
  // A switch during a calibration pause never starts the show, whichever way it ends (on whichever player
  // the switch leaves shown).
  AtExit restorePause{[&] {
    const std::shared_ptr<Player> shown = pl.load();
    if (!wasCalPaused || !shown) return;
    shown->SetPaused(true);
    std::lock_guard lk(shown->mu);
    shown->calibrationPaused = true;
    shown->blackout = wasBlackout;
  }};

  if (services.directorCancel) services.directorCancel();
  if (services.visionDiagnosticCancel) services.visionDiagnosticCancel();
  if (services.showAudioInvalidate) services.showAudioInvalidate();
  if (services.viewerClearProject) services.viewerClearProject();
  setCurrent(projEntry{});
  lastPhoto.clear();
  outlineEditorProjectChanged();

  if (index >= projs.size()) {
    makePlaceholder("No project");
    return;
  }
  const projEntry entry = projs[index];
  auto loaded = loadProject(entry.Path);
  if (!loaded) {
    logf("ERROR could not read %s: %v", entry.Path.string(), loaded.error());
    makePlaceholder("Unreadable project");
    return;
  }
  auto proj = std::make_shared<Project>(std::move(*loaded));

  setCurrent(entry);
  const fs::path content = entry.Content.empty() ? dataDir / "content" : entry.Content;
  if (services.wireFxTagsFromCatalog) services.wireFxTagsFromCatalog(content);

  std::string photo = entry.Path.string();
  if (photo.size() >= 5 && photo.compare(photo.size() - 5, 5, ".json") == 0) photo.resize(photo.size() - 5);
  photo += ".photo.jpg";
  std::error_code ec;
  if (fs::exists(photo, ec)) lastPhoto = photo;

  if (services.applyOverlay) services.applyOverlay(*proj, entry.Path);
  loadSavedScenes(*proj, entry.Path);
  if (services.applyCovFlags) services.applyCovFlags(*proj, proj->photocam);

  logf("Loaded project \"%s\": %d surfaces, %d scenes, map mode %s, %d calibration points, pictures from %s",
       proj->name, proj->surfaceCount(), proj->sceneCount(), proj->map.mode, proj->pairCount(),
       entry.Content.string());
  if (set.Indoor && proj->map.mode == "identity" && proj->surfaceCount() > 0) {
    logf("WARNING: \"%s\" is NOT CALIBRATED (map mode identity) - the show displays current normalized outlines "
         "with UNVERIFIED placement. Calibration is optional for display, needed for room alignment.",
         proj->name);
  }
  warnOutlinesCam(proj.get(), entry.Path);

  if (player) {
    if (!player->SetProject(proj, content)) {  // an export took the player over since the check above
      logf("Project switch refused: %s", kExportOwnsPlayerMsg);
      inform("Project", kExportOwnsPlayerMsg);
      return;
    }
    std::lock_guard lk(player->mu);
    if (player->R) player->R->StudioProjectPath = entry.Path.string();
  } else {
    auto fresh = newPlayer(proj, content);
    if (services.bindActiveRoomPlayer) services.bindActiveRoomPlayer(fresh);
    player = fresh;
    pl.store(fresh);
    std::lock_guard lk(player->mu);
    if (player->R) player->R->StudioProjectPath = entry.Path.string();
    player->fxRan = services.fxMarkRanList;
    player->safeMode = set.SafeMode;
    player->beatAdvance = set.BeatAdvance;
    if (set.SafeMode && services.safeModeShow) services.safeModeShow(*proj);
  }
  if (services.bindActiveRoomPlayer) services.bindActiveRoomPlayer(player);
  if (services.bindRoomCorrectionProject) {
    std::uint64_t gen = services.playerRoomProjectGeneration ? services.playerRoomProjectGeneration(player) : 0;
    services.bindRoomCorrectionProject(gen);
  }

  settings().update([&](nativeSettings& s) { s.Project = entry.Path.string(); });

  if (services.freshLoadEvent) services.freshLoadEvent();
  if (services.reliefRebuild) services.reliefRebuild();
  if (services.objiqOnLoad) services.objiqOnLoad();
}

void App::warnOutlinesCam(const Project* p, const fs::path& path) {
  if (p == nullptr || p->surfaceCount() == 0) return;
  const std::string camera = settings().read([](const nativeSettings& s) { return s.Camera; });
  const std::string cam = camName(camera);
  if (cam.empty()) return;
  const std::string key = path.string() + "|" + cam;
  if (warnedOutlineCams_.count(key)) return;
  if (services.zeziPhotoCamMismatch && services.zeziPhotoCamMismatch(p->photocam, camera)) {
    warnedOutlineCams_.insert(key);
    logf("WARNING: \"%s\" outlines came from a photo taken by %q, but the camera now is %q - they may sit wrong on "
         "the room. Run Detect from the Outline editor (or start Zezi calibration) to make fresh ones from this "
         "camera.",
         p->name, p->photocam, cam);
    return;
  }
  if (p->photocam.empty() && services.zeziNeedsProvenanceAsk &&
      services.zeziNeedsProvenanceAsk(p->photocam, p->outlines_unknown_cam_ok_for, p->surfaceCount(),
                                      camera)) {
    warnedOutlineCams_.insert(key);
    logf("WARNING: \"%s\" outlines have no recorded photo camera, so the app cannot verify they line up with %s - "
         "if things sit wrong on the room, start Zezi calibration once and answer its outlines question (or run "
         "Detect from the Outline editor).",
         p->name, cam);
  }
}

void App::setLastTest(const calTestView& v, const std::string& details) {
  std::lock_guard lk(testMu_);
  lastTest_ = v;
  lastTestDetails_ = details;
}

std::pair<calTestView, std::string> App::lastTest() const {
  std::lock_guard lk(testMu_);
  return {lastTest_, lastTestDetails_};
}

}  // namespace lw
