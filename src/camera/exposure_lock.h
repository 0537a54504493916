// The scan lock: exposure, focus, white balance and gain held at their current values in manual mode for
// the length of a measurement, the old settings remembered and written back exactly when the lock is
// lifted or the camera closes; and the exposure and gain sweep on the locked camera. Every driver call
// runs on the camera session's capture task, which owns the device.
//
// On V4L2 each setting is a pair: an automatic-mode control (EXPOSURE_AUTO, FOCUS_AUTO,
// AUTO_WHITE_BALANCE, AUTOGAIN when the camera has it) and a value control. A read gives (value, flags):
// flags 2 when the automatic control is off or absent, 1 when it is on. The exact automatic menu value is
// kept (cameras use aperture priority as their automatic exposure) and written back on restore. Control
// values outlive the process, so the saved settings are journalled in the data folder before the lock
// takes hold and restored at the next start when the program ended without lifting it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"

namespace lw {

class CameraDevice;
struct camSession;

// One setting of the scan lock.
struct CamProp {
  const char* name;         // as used in messages
  std::uint32_t value;      // the value control
  std::uint32_t automatic;  // the automatic-mode control (0: none)
  std::int32_t manual;      // the automatic control's value that means manual
};
// The four settings in lock order: exposure, focus, white balance, gain.
const std::vector<CamProp>& scanLockProps();

// One remembered setting.
struct savedCamProp {
  std::uint32_t prop = 0;  // the value control
  std::int32_t value = 0;
  std::int32_t flags = 0;  // 2 manual, 1 automatic
  bool hasAuto = false;
  std::int32_t autoValue = 0;  // the automatic control's exact value before the lock
  std::string name;
};

struct CamRead {
  std::int32_t value = 0, flags = 0;
  bool hasAuto = false;
  std::int32_t autoValue = 0;
  bool ok = false;
};

// The driver controls of one open camera.
struct camControl {
  CameraDevice* dev = nullptr;

  struct Range {
    std::int32_t minimum = 0, maximum = 0, step = 0, defaultValue = 0;
    bool ok = false;
  };
  Range ctrlRange(const CamProp& p) const;
  CamRead read(const CamProp& p) const;
  // Sets the value in manual mode and reads it back; "" when it held, else the error text.
  std::string setManual(const CamProp& p, std::int32_t value) const;
  // Writes a saved setting back (value, then the automatic mode); true when both read back equal.
  bool restore(const savedCamProp& s) const;
  void close() { dev = nullptr; }
};
camControl camControlsFor(CameraDevice* dev);

struct camScanLock {
  camControl ctrl;
  std::vector<std::string> ok, fail;
  std::vector<savedCamProp> saved;
  bool exposureLocked = false;

  // Writes every saved setting back; the names whose restoration was verified.
  std::vector<std::string> unlock();
  void close() { ctrl.close(); }
};

// Opens the controls and holds the four settings (identity: the journal's key).
std::shared_ptr<camScanLock> lockCameraForScan(CameraDevice& dev, const std::string& identity);

// True while a scan lock holds exposure (the calibration's settle step reads it).
extern std::atomic<bool> camExposureHeld;

// Runs fn on the capture task of the running session (or of s when given) and waits until it ran. False
// without running it when no session runs, it has no controls, another session runs, its control queue
// does not take fn within 5 s or the session ends first.
bool cameraControlFor(const std::shared_ptr<camSession>& s,
                      const std::function<void(CameraDevice&, camSession&)>& fn);
void cameraControlDo(const std::function<void(CameraDevice&, camSession&)>& fn);

inline constexpr const char* kCamControlsUnavailable =
    "Camera controls unavailable on this capture path; no lock verified.";

struct ScanLockResult {
  bool locked = false;
  std::string report;
};
ScanLockResult scanLockCamera();
void scanUnlockCamera();
// The camera's close routine, on the capture task: lifts the lock without a summary line.
void scanRestoreOnClose(CameraDevice& dev, camSession& s);

// The sweep, handed in by the scan code that owns it.
struct SweepOutcome {
  int exposure = 0, gain = 0;
  std::string report;
  bool ok = false;
};
using CamSetter = std::function<Status(int)>;
struct ScanSweepSeams {
  // (minimum, maximum, step, count) -> values.
  std::function<std::vector<int>(int, int, int, int)> controlSteps;
  // (exposure setter, gain setter or empty, exposure steps, cache key, gain steps).
  std::function<SweepOutcome(const CamSetter&, const CamSetter&, const std::vector<int>&, const std::string&,
                             const std::vector<int>&)>
      sweepCached;
};
std::string scanSweepCamera(const ScanSweepSeams& seams);

// The journal of settings a lock changed (data folder); restoreCameraControlJournal puts back what a run
// that ended without lifting its lock left behind, opening each journalled camera once.
std::filesystem::path cameraControlJournalPath();
void restoreCameraControlJournal();
// Decodes a journal text (strict); exposed for the fuzz target.
Status checkCameraControlJournal(std::string_view text);

}  // namespace lw
