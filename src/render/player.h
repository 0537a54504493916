// The show player of one loaded project: the project behind the player's mutex and its renderer, the scene
// position and scene clock, pause, blackout and pin (hold) state, the playlist loop counter and shuffle
// seed, the reused frame buffers, the adaptive render scale and the static-scene frame cache.
//
// Lock order: the presentation lock may be taken before the player's mutex, never after it; the player's
// mutex is taken before the renderer's own locks. Every field below is guarded by mu. Operations whose
// names end in Locked expect the caller to hold mu; the others take it themselves.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/clock.h"
#include "project/project.h"
#include "render/frame.h"
#include "render/renderer.h"
#include "render/show_slot.h"

namespace lw {

// The render-scale steps: index 0 is full size, the last index the smallest frame.
inline constexpr std::array<double, 4> renderScaleSteps{1.0, 0.85, 0.7, 0.55};

// Set by the calibration pattern writers while a pattern is on the projector: frames are then full size.
inline std::atomic<bool> patternShowing{false};

// Messages of ToggleAuto.
inline constexpr const char* kHoldReleasedMsg = "Hold released - the automatic show runs on.";
inline constexpr const char* kAutoOffMsg =
    "Auto-advance OFF - holding this scene until you press GO or turn it back on.";
inline constexpr const char* kAutoOnMsg = "Auto-advance ON.";
// Why a project switch or a playback command is refused while a whole-show export owns the player.
inline constexpr const char* kExportOwnsPlayerMsg =
    "The show is being exported to a video file - wait until the export finishes or cancel it, then try again.";

struct PlayerState {
  std::size_t index = 0;
  bool paused = false;
  bool blackout = false;
  bool pinned = false;
};

struct SceneTimes {
  double elapsed = 0, remaining = 0, duration = 0;
};

// What the adaptive render-scale evidence belongs to; two owners are the same when every field is equal
// (references by identity).
struct adaptiveRenderOwner {
  const Project* project = nullptr;
  const Renderer* renderer = nullptr;
  const Scene* scene = nullptr;  // null for the transient preview scene
  std::string id;
  bool phys = false, preview = false;
  std::uint64_t generation = 0;
  std::string physID;
  bool fixed = false, virtual_ = false, paused = false, pattern = false;
  bool operator==(const adaptiveRenderOwner&) const = default;
};

// The static-scene cache key: everything that changes the painted picture of a still scene. The project
// part is the player's project revision, which every writer of the project advances.
struct sceneCacheKeyT {
  std::uint64_t projectRev = 0;
  std::uint64_t renderer = 0;  // the renderer's serial
  std::int64_t w = 0, h = 0;
  std::int64_t idx = 0;
  std::int64_t scenes = 0;  // a scene list that grew or shrank under the index is another picture
  std::uint64_t planRev = 0;
  std::uint64_t cubeGen = 0;  // the output colour cube in force
  bool operator==(const sceneCacheKeyT&) const = default;
};

// Work the player hands to other subsystems, filled at start-up from the application's registration list.
// An empty slot does nothing (for currentBPM and beatDropDetected: no tempo, no drop).
struct PlayerServices {
  // Draws the scene's title at scene time t.
  std::function<void(Frame&, const Scene&, double t)> titleOverlay;
  // Recolours the frame by the named look.
  std::function<void(Frame&, const std::string& look)> lookApply;
  // The output brightness automation at scene time t.
  std::function<void(Renderer&, Frame&, double t)> applyBrightAutoFinal;
  // The current tempo in beats per minute (0: none or stale).
  std::function<double()> currentBPM;
  // Whether a beat drop is heard now.
  std::function<bool()> beatDropDetected;
};
void setPlayerServices(PlayerServices s);
// Changes some of the services and keeps the others (each subsystem fills its own).
void updatePlayerServices(const std::function<void(PlayerServices&)>& change);

// The show-wide beats per scene step, used when a scene sets none (0: beat advance is off).
inline std::atomic<std::int64_t> beatsPerScene{0};

class Player : public std::enable_shared_from_this<Player> {
 public:
  std::mutex mu;
  std::shared_ptr<Project> P;
  std::shared_ptr<Renderer> R;
  std::size_t idx = 0;  // current scene; readers reduce it modulo the scene count
  Clock::TimePoint start{};  // when the current scene's time was 0
  bool paused = false;
  double pauseT = 0;  // the frozen scene time while paused
  bool blackout = false;
  bool exportOwned = false;  // a whole-show export drives the player: steering calls are refused
  bool calibrationPaused = false;
  bool pumpkinAutoDark = false;
  bool pinned = false;
  bool pinnedByCue = false;  // the pin came from a scene's hold cue, not from the user
  bool holdAtEntry = false;
  bool holdReleased = false;
  bool safeMode = false;  // scenes pass through the safe-mode filter (a copy; the project is untouched)
  bool beatAdvance = false;
  std::int64_t shSeed = 0;
  loopState loops;
  std::uint64_t controlGen = 0;
  std::uint64_t playGen = 0;
  std::function<void(const std::vector<std::string>&)> fxRan;  // effect-shown callback

  // Scene clock stamp handed to the renderer: moves only when the scene time moves.
  double lastClockT = 0;
  Clock::WallTime clockAt{};
  bool clockSet = false;

  // Export and preview modes.
  bool virtual_ = false;  // the scene clock runs on nowV/startV
  double nowV = 0, startV = 0;
  bool exportHolds = false;  // the export releases scenes that wait for GO
  bool Once = false, OnceDone = false;
  double PreviewSec = 0;
  std::optional<Frame> frozen;

  // Adaptive render scale and statistics.
  std::int64_t stepIdx = 0;
  std::int64_t slow = 0, fast = 0, adaptiveCooldown = 0;
  adaptiveRenderOwner adaptiveOwner;
  bool Fixed = false;
  double LastMs = 0, AvgMs = 0;
  std::uint64_t Frames = 0, SlowFr = 0;

  // Frame buffers: f1 is the output, f2 the incoming scene of a transition; always the same size.
  std::optional<Frame> f1, f2;

  // Static-scene frame cache.
  sceneCacheKeyT fcKey;
  std::vector<std::uint8_t> fcPix;
  bool fcOn = false;
  // Advanced by every writer of the project (under mu): the project part of the cache key.
  std::uint64_t projectRev = 1;

  // Relief multipliers (installed by SetRelief; applied by the relief lighting).
  std::vector<float> reliefMul;
  std::int64_t reliefW = 0, reliefH = 0, reliefKeyW = 0, reliefKeyH = 0;

  // The clock every scene time, stamp and frame measurement uses; the real clock unless a test sets one
  // before sharing the player.
  Clock* clock = &realClock();

  // Swaps over to another project (new renderer, first scene); takes mu. False (nothing changed) while an
  // export owns the player.
  bool SetProject(std::shared_ptr<Project> p, const std::filesystem::path& contentDir);
  void setProjectLocked(std::shared_ptr<Project> p, const std::filesystem::path& contentDir);

  // Steering; each takes mu and does nothing while an export owns the player.
  void Select(std::int64_t index);
  void Next(std::int64_t step, bool manual);
  bool Go();
  void BeatNext();
  std::string ToggleAuto();
  bool Play();
  bool playLocked();
  void ResumeShow();
  void SetPaused(bool on);
  void SetBlackout(bool on);
  void SetRelief(std::vector<float> mul, std::int64_t w, std::int64_t h);
  // A caller that changed the project under mu tells the player, so cached frames are not reused.
  void projectEditedLocked() { ++projectRev; }

  // Queries; each takes mu.
  bool ExportOwned();
  PlayerState State();
  // The output page's colour cube status line.
  std::string cubeLUTStatus();
  SceneTimes SceneTiming();
  std::vector<std::string> SceneNames();

  // Frames. Render and renderExport return a copy made under mu, so the reused buffers are never read by
  // one thread while the next frame is written; renderLocked returns the player's own buffer. RenderInto
  // copies into the caller's frame, reusing its pixel buffer when the size is unchanged.
  Frame Render();
  void RenderInto(Frame& dst);
  Frame renderExport();
  const Frame& renderLocked();

  // Under mu: scene clock and playing length.
  double sceneT() const;
  double durOf(const Scene& sc) const;
  void selectLocked(std::int64_t i);
  std::int64_t pickNext(std::int64_t cur);
  std::int64_t nextEnabled(std::int64_t i) const;
  // Counts the pass after a change to scene i of n; true once the playlist's loops are done.
  bool passesDone(std::int64_t i, std::int64_t n);
  bool beatHoldLocked() const;
  double beatAgo() const;

  // Adaptive render scale, under mu.
  double effectiveRenderScale() const;
  std::pair<std::int64_t, std::int64_t> frameSize() const;
  bool adaptiveObserve(bool skip, bool measure, double workMs, double budgetMs);
  void adaptiveResetEvidence();
  void adaptiveBindOwner(const Scene* sc, bool phys, bool preview);

 private:
  bool entryHoldLocked() const;
  std::size_t sceneCount() const { return P ? P->sceneCount() : 0; }
  const Frame& blackLocked();
  // The retired-map frame when the project still carries retired car-scan data.
  const Frame* retiredVehicleDarkLocked();
  void ensureFrames(std::int64_t w, std::int64_t h);
  void paintScene(const Scene& sc, Frame& f, double t, bool cacheable);
  void overlays(Frame& f, const Scene& sc, double t);
};

// A new player with its own renderer; paused (for the calibration) while a calibration runs.
// A test may pass its clock (null: the real one).
std::shared_ptr<Player> newPlayer(std::shared_ptr<Project> p, const std::filesystem::path& contentDir,
                                  Clock* clock = nullptr);

// Slot filled at start-up by the calibration flows: whether a calibration is running now.
void setCalibrationRunningProbe(std::function<bool()> probe);

// Switches the player's live project to the uncalibrated map until the program exits; the project on disk
// and the calibration side files are untouched. The caller holds the player's lock.
void deactivateMappingInMemory(Player& pl);

// The next index after i in list order (wrapping) whose scene is not skipped; i itself when every other
// scene is skipped.
std::int64_t nextEnabledIn(const std::vector<Scene>& scenes, std::int64_t i);
// The start of the next scene: old start plus (duration - transition) seconds.
Clock::TimePoint nextStart(Clock::TimePoint start, double d, double td);
// Whether a timed change waits for the next beat.
bool beatHoldQ(bool listening, std::int64_t perScene, std::int64_t beatsEvery, double bpm, double ago);
// Beats per scene change for the beat director.
std::int64_t beatsForScene(Player& pl);
// The resumed scene at start-up: (index, found by id, ok).
std::tuple<std::size_t, bool, bool> pickResumeScene(const std::vector<Scene>& scenes, const std::string& id);
inline bool resumeAllowed(bool /*uncalibrated*/, bool /*badCalibration*/) { return true; }

// Which scenes show only still pictures (no fades, effects, videos, frame sequences or moving fits).
bool sceneStatic(const Scene& sc);
// True when the scene has assignments and every one is a physics effect.
bool sceneAllPhys(const Scene& sc);
// Scales the colour bytes of every whole pixel by factor (clipped at 255); nothing for factor <= 0 or 1.
void dimApply(Frame* f, double factor);

}  // namespace lw
