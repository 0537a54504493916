// Closing the control window: the close gate, which may refuse the close, stop a running measurement first
// or autosave the setup, and the shutdown that stops every feature in a fixed order, saves the project and
// ends the message loop. Both run on the GUI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lw {

class App;

// What the close gate and the shutdown reach in other subsystems. An empty slot is a feature that is
// not in this build: its check passes and its stop step is skipped.
struct CloseServices {
  std::function<bool()> updateFixRunning, updateInstallerLaunched, updateCloseBlocked;
  // A running measurement is being stopped: the window stays open for now.
  std::function<bool()> pumpkinProbeDeferClose, vcDeferClose;
  // Saves the named setup (false: it could not, and said why).
  std::function<bool(const std::string& name)> saveSetupSnapshot;
  std::function<bool()> maximized;  // empty: the control window's own state
  std::function<void()> closeProjector;
  // Shutdown steps owned by other subsystems, in the order they run.
  std::function<void()> portalCancel, blockoutLocalCancel, physicsPreviewRetire, setShuttingDown, quietPreviewStop,
      gpuExperimentStop, nativeEngineStop, shutdownAllGPUEngines, ghStopAll, showAudioShutdown, stopSpeakerTest,
      stopZeverAudioPlayer, wledShutdown, pumpkinSelectionCancel, pumpkinStop, stopCamera, exportShutdown,
      fsamKillServer;
  // Runs the quit step now, or once the blockout job and the spatial-sound owner are done (empty: now).
  std::function<void(std::function<void()> quit)> finishDestroy;

  // The gate's own memory: the autosave failed at the last close, so the next close may go without it.
  bool autosaveFailed = false;
};

// "Autosaved - " + name, made safe as a file name: separators, control characters and ".." replaced.
std::string autosaveSetupName(const std::string& projectName);

// The close gate: true when the window may be destroyed now.
bool closeGate(App& a);

// One step of the shutdown.
struct ShutdownStep {
  std::string name;
  std::function<void()> run;
};
// The shutdown's steps in order (steps of absent features left out), ending with the quit step.
std::vector<ShutdownStep> shutdownSteps(App& a, std::function<void()> quit);
// Runs every step; a failing step is logged and the rest still run.
void runShutdown(App& a, std::function<void()> quit);

}  // namespace lw
