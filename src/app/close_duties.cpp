#include "app/close_duties.h"

#include "app/app.h"
#include "app/exit_save.h"
#include "base/log.h"
#include "base/task.h"
#include "platform/dialogs.h"
#include "pumpkins/pumpkin_shutdown.h"
#include "render/player.h"
#include "ui/control_window.h"

namespace lw {

namespace {

template <class F>
bool yes(const F& f) {
  return f && f();
}

bool autosaveSetup(App& a) {
  std::shared_ptr<Player> pl = a.pl.load();
  const projEntry cur = a.current();
  if (!pl || cur.Path.empty()) return true;
  std::string name;
  {
    std::lock_guard lock(pl->mu);
    if (!pl->P) return true;
    name = pl->P->name;
  }
  const auto& save = a.close.saveSetupSnapshot;
  if (!save) return true;
  if (save(autosaveSetupName(name))) {
    a.close.autosaveFailed = false;
    return true;
  }
  if (a.close.autosaveFailed &&
      yesNoDestructive("Setup not saved",
                       "The current setup could not be saved again. Close anyway without saving the setup?")) {
    return true;
  }
  a.close.autosaveFailed = true;
  a.inform("Setup not saved",
           "The current setup could not be saved. The app stays open so you can retry Save setup or finish the active "
           "calibration.");
  return false;
}

}  // namespace

std::string autosaveSetupName(const std::string& projectName) {
  std::string n;
  for (char c : projectName) {
    const auto u = static_cast<unsigned char>(c);
    n += (c == '/' || c == '\\' || u < 32 || u == 127) ? '_' : c;
  }
  for (std::size_t at; (at = n.find("..")) != std::string::npos;) n.replace(at, 2, "__");
  return "Autosaved - " + n;
}

bool closeGate(App& a) {
  const CloseServices& c = a.close;
  if (yes(c.updateFixRunning) && !yes(c.updateInstallerLaunched)) {
    a.inform("Update & fix is running",
             "Keep the app open while its files are being verified or installed. The result summary will say when it "
             "is safe to close.");
    return false;
  }
  if (a.services.spatialAudioStop && !a.services.spatialAudioStop("app closed")) return false;
  if (yes(c.updateCloseBlocked)) {
    a.inform("Update is still downloading",
             "The update is downloading or being verified. Keep this app open; it will restart itself after "
             "installation. Closing now would interrupt it. If the download fails, the app will show the error and "
             "can close normally.");
    return false;
  }
  if (yes(c.pumpkinProbeDeferClose) || yes(c.vcDeferClose)) return false;
  const bool windowed = !(c.maximized ? c.maximized() : controlMaximized());
  a.settings().update([&](nativeSettings& s) {
    if (s.CtlWindowed == windowed) return false;
    s.CtlWindowed = windowed;
    return true;
  });
  if (!autosaveSetup(a)) return false;
  if (c.closeProjector) c.closeProjector();
  return true;
}

std::vector<ShutdownStep> shutdownSteps(App& a, std::function<void()> quit) {
  const CloseServices& c = a.close;
  const NeighbourServices& n = a.services;
  std::vector<ShutdownStep> out;
  auto add = [&](const char* name, const std::function<void()>& fn) {
    if (fn) out.push_back({name, fn});
  };
  add("portal cancel", c.portalCancel);
  add("blockout cancel", c.blockoutLocalCancel);
  if (n.spatialAudioStop) add("spatial audio stop", [&n] { n.spatialAudioStop("app destroyed"); });
  add("content cancel", a.contentCancel);
  add("director cancel", n.directorCancel);
  add("vision diagnostic cancel", n.visionDiagnosticCancel);
  add("physics preview retire", c.physicsPreviewRetire);
  add("dual cancel", n.dualCancel);
  add("shutting down", c.setShuttingDown);
  add("quiet preview stop", c.quietPreviewStop);
  add("gpu experiment stop", c.gpuExperimentStop);
  add("native engine stop", c.nativeEngineStop);
  add("gpu engines shutdown", c.shutdownAllGPUEngines);
  add("gh stop all", c.ghStopAll);
  add("show audio shutdown", c.showAudioShutdown);
  add("speaker test stop", c.stopSpeakerTest);
  add("zever audio stop", c.stopZeverAudioPlayer);
  add("close projector", c.closeProjector);
  add("wled shutdown", c.wledShutdown);
  add("pumpkin selection cancel", c.pumpkinSelectionCancel);
  add("pumpkin stop", c.pumpkinStop);
  add("pumpkin live projection", [&a] {
    if (std::shared_ptr<Player> pl = a.pl.load()) {
      std::lock_guard lock(pl->mu);
      pumpkinSceneVoiceStopLocked(*pl);
    }
  });
  add("exit save", [&a] { exitSave(a); });
  add("stop camera", c.stopCamera);
  add("export shutdown", c.exportShutdown);
  add("close projector again", c.closeProjector);
  add("detection server stop", c.fsamKillServer);
  add("quit", [&c, quit = std::move(quit)] {
    if (c.finishDestroy) {
      c.finishDestroy(quit);
    } else if (quit) {
      quit();
    }
  });
  return out;
}

void runShutdown(App& a, std::function<void()> quit) {
  for (const ShutdownStep& s : shutdownSteps(a, std::move(quit))) runGuarded(s.name, s.run);
}

}  // namespace lw
