// The show's render task: one frame per 16.666 ms tick on absolute monotonic deadlines (a late turn
// starts the next at once, nothing is caught up), the frame step that asks the player for a frame, and
// the presentation step that scales it to the projector and copies it into the presentation buffer.
// A fault in a frame costs that frame only; a fault outside the frame body restarts the loop after a
// back-off instead of leaving the show dark for the rest of the run.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/task.h"
#include "render/present_stats.h"
#include "render/render_pacing.h"

namespace lw {

class Player;
class ShowOutput;
struct Frame;

// The process-wide "a show export is running" check: while it answers true the render task skips its
// frames (the export renders its own) and the projector keeps the last presented frame. The export
// installs it; an empty check answers false.
void setExportRunningCheck(std::function<bool()> check);
bool exportRunning();

struct RenderLoopConfig {
  Clock* clock = &realClock();
  std::function<void()> frame;     // one frame step
  std::function<int()> scalePct;   // for the statistics line
  PresentStats* stats = &presentStats();
  FrameFaultCounter* faults = nullptr;  // null: the loop's own
  // Waits before the loop restarts after a fault outside the frame body: the n-th restart in a row waits
  // the n-th value (the last one from then on). A loop that ran for healthyAfter starts the row again.
  std::vector<Clock::Duration> backoff{std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(5),
                                       std::chrono::seconds(15), std::chrono::seconds(30)};
  Clock::Duration healthyAfter = std::chrono::seconds(60);
  // Told about a restart (the status line).
  std::function<void(const std::string&)> status;
  // Test seams: runs at the start of every turn, outside the frame guard; and waits until the deadline
  // or quit, true for quit (empty: quit.waitUntil on the clock).
  std::function<void()> turnHook;
  std::function<bool(Clock::TimePoint deadline)> waitUntil;
};

// Runs the render task until quit fires.
void runRenderLoop(Signal& quit, const RenderLoopConfig& cfg);

// Runs one frame step under the frame guard: a fault is counted and logged as "PANIC rendering a frame
// (recovered, show continues): ..." for the first three and then every hundredth; true when it completed.
bool runFrameGuarded(FrameFaultCounter& faults, const std::function<void()>& step);

// The render task of the program, over the process-wide show output.
void renderLoop(Signal& quit);
// The latest restart note of the render task, empty while it never restarted.
std::string renderLoopStatus();

// The player's effective render scale in percent (100 without a player); takes the player's mutex.
int renderScalePct(Player* pl);
// One frame step: render through the player, present, ask both windows to repaint.
void renderFrame(ShowOutput& out);
// The presentation step (render task).
void presentFrame(ShowOutput& out, const Frame& f);
// Takes the preview's frozen frame from the presentation buffer.
void freezePrevFrame(ShowOutput& out);

}  // namespace lw
