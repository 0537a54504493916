// Camera commands: user actions that start camera work never run side by side. Each becomes a command
// that runs while holding the one command lock, and the newest command always wins: asking for one marks
// the running command superseded at once, asks the camera's holder to hand over and silently drops any
// older command still waiting. Stop-all supersedes the running command, drops every queued one and stops
// each kind of calibration work that runs outside the command lock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/clock.h"
#include "base/task.h"

namespace lw {

// The command counter (ticket) and the queue generation (epoch) as a workflow captured them.
struct CameraCommandToken {
  std::uint64_t epoch = 0;
  std::uint64_t ticket = 0;
};

// The current process-wide values.
CameraCommandToken cameraCommandNow();
// Requests a new command number without running anything: the running command becomes superseded.
CameraCommandToken cameraCommandBegin();
// True while a command runs and a newer one (or stop-all) was requested since it started. Lock-free.
bool cameraCommandSuperseded();
// Whether nothing newer was requested and no stop-all ran since the token was taken.
bool cameraCommandCurrent(std::uint64_t epoch, std::uint64_t ticket);
// Stop-all's own step: the queue generation and the command counter move on together.
void cameraCommandStopAll();
// The command whose function runs now; 0 when none.
std::uint64_t cameraCommandActive();

// Runs fn as a camera command unless c is cancelled or a newer command is requested first. Waits for the
// running command at most 30 s (polling every 200 ms on clock); the caller is not told whether fn ran.
void cameraCommandContext(const CancelToken& c, const std::function<void()>& fn, Clock& clock = realClock());
void cameraCommand(const std::function<void()>& fn, Clock& clock = realClock());
// Returns at once, having asked for the command's number (the running command is superseded at once); fn
// runs later on its own task unless a newer command is asked for or stop-all runs in between.
Task queueCameraCommand(std::function<void()> fn, Clock& clock = realClock());

inline constexpr const char* kCameraSlotTimeoutMsg =
    "New camera command stopped: previous workflow has not finished cleanup. No new command started; try again when "
    "it stops.";
inline constexpr const char* kStopAllMsg =
    "Stop all calibrations requested. Active and queued measurement workflows cancelled; waiting for owner cleanup. "
    "Saved outlines and calibration are not cleared.";
inline constexpr const char* kAdvancedDotStoppingMsg =
    "Stopping all calibration work. Completed saved results and outlines stay; no new calibration starts "
    "automatically.";

// What stop-all reaches in subsystems above the camera; filled from the registration list. An empty slot
// does nothing.
struct CalibrationStopHooks {
  std::function<void()> dualCancel;              // the dual-webcam work
  std::function<void()> calibrationStop;         // raises the calibration stop request
  std::function<void()> vesperStop;              // stops a running Vesper Calibrate run
  std::function<void()> pumpkinCancel;           // the pumpkin page's fit and probe cancels, under its lock
  std::function<void()> pumpkinSelectionCancel;  // the pumpkin candidate selection
  std::function<void()> dropReachPermit;         // the pending measured-reach permit
  std::function<void(const std::string&)> advancedDotSet;  // the Advanced Dot status line
};
void setCalibrationStopHooks(CalibrationStopHooks h);

// Stops every kind of calibration and measurement work; waits for none of it.
void stopAllCalibrations();

}  // namespace lw
