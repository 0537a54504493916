// The calibration guard brackets one measuring run: it pauses the show when the run starts, lets the user
// stop the run from anywhere, and when the run ends, whichever way, takes the pattern off the projector,
// runs the run's stop function and turns the cause of an aborted run into one plain log line. The stop
// check and the lost camera travel up to the guard as the errors errCalStopped and errCamLost.
#pragma once

#include <functional>
#include <string>

#include "base/error.h"

namespace lw {

// A stop was requested for the guarded run, or the camera command it started under was superseded.
extern const Error errCalStopped;

// errCalStopped when a stop was requested or the stop hook (a superseded camera command) says so.
Status calCheckStop();
// Requests a stop of the guarded run ("Stopping calibration..."), or logs that none is running.
void stopCalibration();
// True while at least one guarded run is active.
bool calRunning();

// Start-up: the extra stop condition and the show pause.
void setCalStopHook(std::function<bool()> hook);
void setCalPauseHook(std::function<void(const std::string& reason)> hook);
// Pauses the show for a measuring run through the installed hook (nothing without one).
void calibrationPause(const std::string& reason);

// Ends a guarded run: clears the pattern and its tokens, runs the stop function and reports how the run
// ended (unwinding: what the run returned; an error that is neither a stop nor a lost camera is the run's
// own failure, which it has logged).
using CalGuardEnd = std::function<void(const Status& unwinding)>;
// Starts a guarded run named name ("Calibration", "Scan") that runs stop when it ends.
CalGuardEnd calGuardStop(const std::string& name, std::function<void()> stop);
// calGuardStop whose end also stops the live camera session.
CalGuardEnd calGuard(const std::string& name);
// Runs body as a guarded run; a fault thrown inside is logged once as a PANIC line and goes no further.
Status calGuardedRun(const std::string& name, std::function<void()> stop, const std::function<Status()>& body);

// Opens a calibration flow (calibrationActive holds while any is open) and pauses the show; run the
// returned end function on every way out.
std::function<void()> calibrationFlowBegin(const std::string& reason);

}  // namespace lw
