// The show output shared by the render task and the projector window: the presentation buffer behind the
// presentation lock, the projector and preview windows with their open state, the displays as last
// listed, and the slots other subsystems fill at start-up.
//
// Lock order: the presentation lock, then the player's mutex, never the reverse. The window paint only
// tries the presentation lock and skips the paint when it is held, so the GUI thread never waits for a
// render.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "platform/monitor.h"
#include "platform/window_system.h"
#include "render/frame.h"

namespace lw {

class Player;
class SettingsStore;

// Identity of the calibration pattern drawn into the presentation buffer; all zero when none. Compared
// field by field.
struct PatternToken {
  std::int64_t RunID = 0;
  std::int64_t Seq = 0;
  std::string Kind;
  int Axis = 0, Bit = 0;
  bool Inverse = false, Xor = false;
  double Phase = 0, Freq = 0;
  int ProjW = 0, ProjH = 0;
  bool operator==(const PatternToken&) const = default;
};

// What the show output needs of other subsystems; empty slots do nothing (or answer no).
struct ShowOutputHooks {
  // The player of the loaded project (null without one).
  std::function<std::shared_ptr<Player>()> player;
  // The calibration code: draws the current pattern into the presentation buffer and gives its token
  // (called under the presentation lock); none when no pattern is showing.
  std::function<std::optional<PatternToken>(Frame& pres)> drawPattern;
  // A calibration run is active.
  std::function<bool()> calibrationActive;
  // The projector painted the pattern with this token at that time (GUI thread, under the presentation
  // lock).
  std::function<void(const PatternToken&, Clock::TimePoint)> patternPresented;
  // Features bound to the projector output stop when it closes ("projector closed"). Cleanup that takes
  // longer goes on in the background: the window closes in any case.
  std::function<void()> projectorClosing;
  // The output was opened or replaced (a live portal is told).
  std::function<void()> projectorOpened;
  // After Esc closed the projector (an update chosen to install on close starts here).
  std::function<void()> afterEscClose;
  // Resumes the show where the last run stopped; true when it resumed.
  std::function<bool()> resumeShow;
  // Records the scene shown when the projector closes.
  std::function<void()> recordLastScene;
  // The preview's own picture instead of the show (the webcam live view); none: the show.
  std::function<std::optional<Frame>()> previewPicture;
  // The preview's mouse (client coordinates and size); true when the preview should repaint.
  std::function<bool(const WindowEvent&, int clientW, int clientH)> previewMouse;
  // The render task's step after a frame was rendered and before it is presented (the frame is reused at
  // once: copy what must outlive the call).
  std::function<void(const Frame&)> afterRender;
  // Moves a live projector to the selected display: a refusal text, empty on success. Empty slot: the
  // window is reopened on the selected display.
  std::function<std::string()> rebind;
  // The lights' show feed (render task): each rendered frame before it is scaled to the projector, with
  // the frame interval, whether the show runs (not paused, not blacked out, no calibration pattern) and
  // the current scene's id (empty without a project or with the index out of range).
  std::function<void(const Frame&, Clock::Duration interval, bool running, const std::string& sceneID)> ledFeed;
};

class ShowOutput {
 public:
  // Set at start-up (GUI thread, before the render task starts).
  std::filesystem::path dataDir;        // where the show-window stamp lives
  SettingsStore* settings = nullptr;    // null: the process-wide store
  Clock* clock = &realClock();
  ShowOutputHooks hooks;

  // Presentation (presMu guards pres, presTok, presGen and presPlayedFX).
  std::mutex presMu;
  std::optional<Frame> pres;
  PatternToken presTok;
  std::uint64_t presGen = 0;
  std::vector<std::string> presPlayedFX;
  std::optional<Frame> presUp;  // render task only
  Frame rendered;               // render task only: the player's latest frame, its buffer reused

  // Windows. proj and prev are read by the render task to ask for repaints; the rest is GUI-thread state.
  std::atomic<WindowId> proj{0};
  std::atomic<WindowId> prev{0};
  std::atomic<bool> projOpen{false};
  std::string projMonID;
  Rect projMonRect;
  bool projPaintLogged = false;
  std::atomic<std::uint64_t> demoOutputGen{0};
  std::vector<Monitor> mons;
  int selectedDisplay = -1;  // the display selected in the control window; may be out of range

  // The preview's frozen frame (GUI thread).
  std::optional<Frame> frozenPrev;
  bool prevFrozen = false;
  std::vector<std::uint8_t> prevOverlayPix;  // GUI thread: the preview's picture with its overlay

  SettingsStore& settingsStore() const;
  std::shared_ptr<Player> player() const { return hooks.player ? hooks.player() : nullptr; }
};

// The process-wide show output.
ShowOutput& showOutput();

}  // namespace lw
