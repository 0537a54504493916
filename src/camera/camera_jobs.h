// The camera job arbiter: exactly one named camera job holds the camera at a time. A claim that meets a
// busy camera either gives up at once (passive watchers) or asks the holder to hand over and waits a
// bounded time, polling every 200 ms. The arbiter is platform-free; the hand-over side reaches it through
// hook slots filled once at start-up. It also keeps the capture progress gauge.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace lw {

class Clock;

struct CameraJobHooks {
  // True when the camera command the caller runs under was replaced by a newer one (empty: never).
  std::function<bool()> superseded;
  // Asks the holder to hand over (holder, requester); must not wait.
  std::function<void(const std::string& holder, const std::string& requester)> busy;
  // Whether the new job may start (it has logged why not); empty: accept.
  std::function<bool(const std::string& name)> acquire;
  // Pauses the show for a measuring job (reason = the job name); empty: nothing.
  std::function<void(const std::string& reason)> pauseShow;
};

// Fills the hook slots (start-up, before any job runs) and sets the clock the waits use (tests).
void setCameraJobHooks(CameraJobHooks hooks);
void setCameraJobClock(Clock* clock);  // null: the real clock

bool camJobStart(const std::string& name);
bool camJobStartWait(const std::string& name, std::chrono::nanoseconds wait);
void camJobEnd();
struct CamJobState {
  std::string name;
  bool held = false;
};
CamJobState camJobStatus();
bool camJobRunning();
// Asks the current holder to hand over to requester through the busy hook (the holder's name is empty when no
// job is held); nothing when the hook is empty. Never waits.
void camJobAskHandOver(const std::string& requester);
bool cameraJobPassive(std::string_view name);
// Whether a job of this name measures (pauses the show, counts as an active calibration).
bool cameraJobMeasures(std::string_view name);
// True while the job held now measures.
bool cameraJobMeasuring();

// The capture progress gauge: thousandths 0..1000, -1 idle.
void capProgress(double f);
void capProgressIdle();
int capProgressRaw();
struct CapFraction {
  double frac = 0;
  bool set = false;
};
CapFraction capProgressFrac();

}  // namespace lw
