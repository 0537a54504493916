// The per-device latest-frame store and the pattern clock: the two small pieces every camera consumer
// stands on. A store holds exactly one frame, bound to one device identity, one capture session and one
// generation, so a frame of a retired or different capture can never pass for a current one. The pattern
// clock is the monotonic time of the last change of the projected calibration pattern.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace lw {

// A monotonic reading; the zero value means "no time".
using CamTime = std::chrono::steady_clock::time_point;

// The optics lock report of a device (focus and zoom held for paired capture). Only independent readers
// fill it; the camera session's store keeps the empty report.
struct dualOpticsReport {
  std::int32_t FocusValue = 0, ZoomValue = 0;
  bool Enabled = false, Settling = false, Drift = false, FocusLocked = false, ZoomLocked = false;
  std::string Note;
  CamTime Checked{};
};

struct captureDeviceFrame {
  std::string DeviceID, SessionID;
  std::uint64_t Generation = 0, Sequence = 0;
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Gray;  // Width·Height, rows top-down
  std::vector<std::uint8_t> BGR;   // 3·Width·Height, blue, green, red
  std::int64_t SourceTimestamp = 0;
  CamTime Received{};
  dualOpticsReport Optics;
};

class captureDeviceFrames {
 public:
  captureDeviceFrames(std::string device, std::string session, std::uint64_t generation);

  // Copies both buffers into a new latest frame. Errors: "invalid capture frame", "retired or
  // unidentified capture session", "nonmonotonic host receipt"; a refused frame changes nothing.
  Status publish(std::uint64_t generation, int width, int height, std::span<const std::uint8_t> gray,
                 std::int64_t sourceTime, std::span<const std::uint8_t> bgr, CamTime received);
  // A copy of the latest frame with its own buffers; false when closed or empty.
  bool snapshot(captureDeviceFrame& out) const;
  // Closes the store and drops its frame; any number of times, from any thread.
  void retire();

  // The device identity (the session's store learns it from the opened camera).
  void setDevice(std::string device);
  std::string device() const;
  std::string session() const;
  void setOptics(dualOpticsReport r);
  bool closed() const;

 private:
  // The following fields are protected by mu_.
  mutable std::mutex mu_;
  std::string device_, session_;
  std::uint64_t generation_ = 0;
  std::uint64_t sequence_ = 0;
  bool hasFrame_ = false;
  captureDeviceFrame frame_;
  bool closed_ = false;
  dualOpticsReport optics_;
};

std::shared_ptr<captureDeviceFrames> newCaptureDeviceFrames(std::string device, std::string session,
                                                            std::uint64_t generation);

// The settled pattern a pair was taken for.
struct capturePatternEpoch {
  std::string ID;
  CamTime SettledAt{};
  std::uint64_t RigGeneration = 0;
};

struct captureStaticPair {
  captureDeviceFrame Left, Right;
  capturePatternEpoch Pattern;
};

// A left/right pair provably taken after the pattern settled, each newer than its after-sequence and no
// older than maxAge at now.
Result<captureStaticPair> capturePairForPattern(const captureDeviceFrames* left, const captureDeviceFrames* right,
                                                const capturePatternEpoch& epoch, std::uint64_t generation,
                                                std::uint64_t afterLeft, std::uint64_t afterRight, CamTime now,
                                                std::chrono::nanoseconds maxAge);

// The pattern clock. Marks and reads round-trip to the nanosecond; nothing marked reads as the zero time.
// It keeps monotonic readings so that a step of the wall clock cannot admit frames of an older pattern.
void patMark();
void patMarkAt(CamTime t);
CamTime patChangedAt();

}  // namespace lw
