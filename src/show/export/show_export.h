// Whole-show export on a virtual clock: the show is rendered frame by frame, as fast as the machine goes,
// with a scene clock that advances exactly 1/FPS seconds per frame, and every frame goes to a callback.
// The export takes the player over for its duration and gives every piece of player state back on every
// way out, so the live show resumes where it stopped.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "render/frame.h"

namespace lw {

// A whole-show export stopped by its caller; callers recognise it by identity (errorIs), also when wrapped.
extern const Error errExportCancelled;

class Player;
class Renderer;

struct ExportOpts {
  double FPS = 0;                 // frames per second of virtual time; 0 or less means 30
  bool ReleaseCueHolds = false;   // a scene that waits for GO plays its length and the show moves on
  Clock::WallTime PinClock{};     // when not zero, every wall-clock reading of the render returns this
  int MaxFrames = 0;              // upper limit of frames; less than 1 means none
};

// Takes each frame (its own copy, which it may keep) and its 0-based index; an error ends the export.
using ExportFrameFn = std::function<Status(Frame f, int index)>;

struct ExportResult {
  int frames = 0;  // frames delivered before the end
  std::optional<Error> err;
};

// True while an export is inside its work (process-wide). The render task skips its turn while it is set.
bool ExportActive();

// The wall-clock source time-of-day rendering reads: the system clock, or the pinned instant of an export.
Clock::WallTime wallClockNow();

// Under the player's mutex: switches the virtual scene clock on (clock, scene start and pause time at 0)
// or off (cue-hold release off).
void SetVirtualClock(Player& pl, bool on);
// Under the player's mutex: sets the virtual time; with cue-hold release on, a scene pinned by its GO cue
// is released.
void exportNow(Player& pl, double t);

// Renders the show of pl from its first scene that is not skipped, to the show's end (play-once done or
// blackout), MaxFrames, a render error or a callback error. The export holds pl for its whole run. Must be
// called without the player's mutex; only one export runs in the process at a time.
ExportResult ExportFrames(const std::shared_ptr<Player>& pl, const ExportOpts& opts, const ExportFrameFn& cb);

// Scales src into a W x H frame: the whole picture with black bars (crop false) or filling the frame with
// the edges cut (crop true); a source of that size already comes back as it is.
Frame fitFrame(Frame src, int W, int H, bool crop);

// Removes the file; one that does not exist is no error.
Status removeIfExists(const std::filesystem::path& path);

// Work of other subsystems an export asks for; empty slots do nothing. Filled at start-up.
struct ExportHooks {
  // With the player's mutex held: stop the voices of pumpkin faces in scenes; halt the hand-fit pumpkin show.
  std::function<void(Player&)> stopSceneVoicesLocked;
  std::function<void(Player&, std::string_view reason)> haltManualPumpkinLocked;
  // Clear the simulated effects' export snapshots of a renderer.
  std::function<void(Renderer&)> resetSimSnapshots;
  // Clear, and after a frame read, the error a simulated effect running in export mode reported.
  std::function<void(Renderer&)> clearFrameError;
  std::function<std::optional<Error>(Renderer&)> frameError;
};
void setExportHooks(ExportHooks hooks);
// A copy of the installed hooks, so that a start-up step can fill its own slots and keep the others.
ExportHooks exportHooks();

}  // namespace lw
