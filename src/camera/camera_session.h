// The camera session: at most one capture task owns the selected camera, reads it continuously and keeps
// the newest frame in the process-wide latest-frame slot, from which calibration, scanning, sensing, the
// live view, photos and tests take what they need. Starting reuses a live session; stopping waits a
// bounded time, and a driver that does not let go blocks new sessions until its task ends.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/error.h"
#include "camera/camera_identity.h"
#include "camera/capture_frames.h"

namespace lw {

class Clock;
class CameraDevice;
struct RawFrame;
struct camScanLock;

// "camera session orphaned": the session is no longer the frame session.
extern const Error errCamOrphaned;

// A one-shot signal.
class CamSignal {
 public:
  void fire();
  bool fired() const { return fired_.load(); }
  // Waits on clock until fired or the deadline; returns fired().
  bool waitFor(Clock& clock, std::chrono::nanoseconds d);

 private:
  std::atomic<bool> fired_{false};
  mutable std::mutex mu_;
  std::condition_variable cv_;
};

struct camSession {
  std::shared_ptr<captureDeviceFrames> frames;
  std::string captureID;
  // Filled from the ready report.
  std::string identity, label;
  bool controls = false;
  int backend = 0;  // 1 V4L2, 2 the compatibility path
  CamSignal stop, done;
  int w = 0, h = 0;  // set by the starter when the first frame arrived

  // The scan lock held on the open camera; touched only on the capture task.
  std::shared_ptr<camScanLock> scanLock;

  // Control work for the open camera, run on the capture task's thread; a sender waits until it is taken,
  // at most acceptWithin on the camera clock (an error when not taken or the session ended).
  Status sendControl(std::function<void(CameraDevice&)> fn,
                     std::chrono::nanoseconds acceptWithin = std::chrono::seconds(5));
  // The capture task's side: takes one waiting function without blocking.
  std::function<void(CameraDevice&)> takeControl();

 private:
  std::mutex ctlMu_;
  std::condition_variable ctlCv_;
  std::deque<std::pair<std::uint64_t, std::function<void(CameraDevice&)>>> ctl_;
  std::uint64_t ctlNext_ = 0, ctlTaken_ = 0;
};

bool camSessionAlive(const camSession& s);

// The latest-frame slot as a reader sees it. Grey and colour buffers are never written after they are
// stored, so a reader keeps them after the lock.
struct CamFrameView {
  std::shared_ptr<const std::vector<std::uint8_t>> gray, bgr;
  int w = 0, h = 0;
  std::int64_t seq = 0;
  CamTime lastFrameAt{};
  std::int64_t frameIntervalNs = 0;
  std::int64_t sourceTime = 0;
};
CamFrameView camLatest();
std::int64_t camSeq();
std::int64_t camFrameInterval();

// Selection.
extern std::atomic<int> camIndex;      // -1: none selected
extern std::atomic<int> camWantWidth;  // 0: no preference
// What the session's grey image holds: 0 luminance, 1 red, 2 green, 3 blue (others: luminance).
extern std::atomic<int> camGrayChannel;

// The clock the session's waits use (tests); null: the real clock.
void setCameraClock(Clock* clock);
Clock& cameraClock();

std::vector<camInfo> listCameraInfos();
std::vector<std::string> listCameras();

struct CameraLease {
  std::shared_ptr<camSession> session;
  bool created = false;
};
Result<CameraLease> startCameraLease();
Result<std::shared_ptr<camSession>> startCamera();
void stopCameraOwned(const std::shared_ptr<camSession>& s);
void stopCamera();
bool camDriverReleased();
std::shared_ptr<camSession> camRunningSession();
// Held by the two-camera capture rig while it owns the cameras (start refuses meanwhile).
void setAppRigActive(bool on);
// Sets the rig mark when it is clear and admit() (called under the lease lock) says yes; false otherwise.
bool camMarkAppRig(const std::function<bool()>& admit);

// Called under the slot lock by every frame writer.
void camStampAt(CamTime t);
// Empties the latest-frame slot, the frame interval included (tests).
void camResetSlotForTesting();

// Hooks the session calls after the first frame (the rig check and the camera-resolution recheck).
void setCameraFirstFrameHook(std::function<void()> hook);

// Converts one raw frame into colour and grey images (grey by channel); false: the frame is skipped.
bool camConvert(const RawFrame& f, int grayChannel, std::vector<std::uint8_t>& bgr, std::vector<std::uint8_t>& gray);

// The compatibility path's frame conversion: 24-bit rows (bottom-up when height is positive) or YUY2, with
// its own integer formulas. compression 0 with 24 bits, or 0x32595559. false: the frame is dropped.
bool vfwConvert(std::uint32_t compression, int bitCount, int width, int height, const std::uint8_t* data,
                std::size_t len, std::vector<std::uint8_t>& bgr, std::vector<std::uint8_t>& gray);

// Frames a session task may store; exposed for the compatibility path.
Status camStoreFrame(const std::shared_ptr<camSession>& s, int w, int h, std::vector<std::uint8_t> gray,
                     std::vector<std::uint8_t> bgr, std::int64_t sourceTime, const std::string& identity,
                     bool publish);

}  // namespace lw
