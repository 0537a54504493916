// Cameras: list, open, modes, read raw frames. One process-wide CameraSystem: V4L2 by default, or the
// headless backend whose cameras are fed by a frame-source callback (tests and the camera-less program).
// Raw frames are handed over as the driver gives them (format, size, bytes per line, data); the camera
// area converts them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace lw {

// Four-character pixel format codes.
constexpr std::uint32_t fourcc(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
         std::uint32_t(std::uint8_t(d)) << 24;
}
inline constexpr std::uint32_t kFmtMJPG = fourcc('M', 'J', 'P', 'G');
inline constexpr std::uint32_t kFmtYUYV = fourcc('Y', 'U', 'Y', 'V');
inline constexpr std::uint32_t kFmtNV12 = fourcc('N', 'V', '1', '2');
inline constexpr std::uint32_t kFmtBGR3 = fourcc('B', 'G', 'R', '3');  // 24-bit B, G, R
std::string fourccText(std::uint32_t code);  // "MJPG", or "?" for a code that is not four printable characters

// One listed capture device.
struct CameraEntry {
  std::string name;  // the card name
  // The device path in the form the identity rules parse:
  // \\?\usb#vid_VVVV&pid_PPPP&mi_II#<serial, else the USB port path>#{v4l}; empty when not a USB device.
  std::string path;
  std::string node;  // e.g. /dev/video0
};

struct CameraMode {
  int w = 0, h = 0;
  int fps = 0;  // whole frames a second, 0 when unknown
  std::uint32_t format = 0;
};

struct RawFrame {
  std::uint32_t format = 0;
  int w = 0, h = 0;
  int bytesPerLine = 0;
  std::span<const std::uint8_t> data;  // valid until the next read or close
  std::int64_t sourceTime = 0;         // the driver's own time stamp (ns), carried only
};

// Driver controls by their V4L2 ids (the values of linux/videodev2.h, checked by the V4L2 backend).
namespace camctl {
inline constexpr std::uint32_t kGain = 0x00980913;                    // V4L2_CID_GAIN
inline constexpr std::uint32_t kAutoGain = 0x00980912;                // V4L2_CID_AUTOGAIN
inline constexpr std::uint32_t kAutoWhiteBalance = 0x0098090c;        // V4L2_CID_AUTO_WHITE_BALANCE
inline constexpr std::uint32_t kWhiteBalanceTemperature = 0x0098091a;  // V4L2_CID_WHITE_BALANCE_TEMPERATURE
inline constexpr std::uint32_t kExposureAuto = 0x009a0901;            // V4L2_CID_EXPOSURE_AUTO (menu)
inline constexpr std::uint32_t kExposureAbsolute = 0x009a0902;        // V4L2_CID_EXPOSURE_ABSOLUTE (100 µs)
inline constexpr std::uint32_t kFocusAbsolute = 0x009a090a;           // V4L2_CID_FOCUS_ABSOLUTE
inline constexpr std::uint32_t kFocusAuto = 0x009a090c;               // V4L2_CID_FOCUS_AUTO
// V4L2_EXPOSURE_AUTO menu values.
inline constexpr std::int32_t kExposureModeAuto = 0, kExposureModeManual = 1, kExposureModeShutter = 2,
                              kExposureModeAperture = 3;
// The driver error of a control the camera does not have (ENOTTY) and of a refused value (EINVAL).
inline constexpr int kNoSuchControl = 25, kBadValue = 22;
}  // namespace camctl

// One control's range as the driver reports it.
struct CameraControlInfo {
  std::int32_t minimum = 0, maximum = 0, step = 0, defaultValue = 0;
};

class CameraDevice {
 public:
  virtual ~CameraDevice() = default;
  // The offered modes in the driver's order (at most 200).
  virtual std::vector<CameraMode> modes() = 0;
  // Selects a mode: 0 when the driver took it, else the driver's error code.
  virtual int setMode(const CameraMode& m) = 0;
  // Starts streaming in whatever mode is set (the driver's current one when none was chosen).
  virtual Status start() = 0;
  virtual CameraMode current() = 0;
  // Waits up to timeout for a frame. true: a frame in out; false: none yet; error: the device failed.
  virtual Result<bool> read(RawFrame& out, std::chrono::milliseconds timeout) = 0;
  virtual void close() = 0;
  // Driver controls. Each returns 0 or the driver's error code (camctl::kNoSuchControl when the camera has
  // no such control); call them only on the thread that reads the camera.
  virtual int queryControl(std::uint32_t id, CameraControlInfo& out);
  virtual int getControl(std::uint32_t id, std::int32_t& value);
  virtual int setControl(std::uint32_t id, std::int32_t value);
};

class CameraSystem {
 public:
  virtual ~CameraSystem() = default;
  virtual std::vector<CameraEntry> list() = 0;
  virtual Result<std::unique_ptr<CameraDevice>> open(const CameraEntry& e) = 0;
  // The compatibility path: read() I/O asking 640x480 BGR24; no controls, no identity.
  virtual Result<std::unique_ptr<CameraDevice>> openCompat(const CameraEntry& e) = 0;
};

std::shared_ptr<CameraSystem> cameraSystem();
// Replaces the process-wide camera system (start-up, tests); returns the previous one.
std::shared_ptr<CameraSystem> setCameraSystem(std::shared_ptr<CameraSystem> cs);

// The driver controls of one simulated camera: values outlive every open, as a real camera's do.
struct SimulatedControl {
  CameraControlInfo info;
  std::int32_t value = 0;
  int refuseChange = 0;    // a set that would change the value fails with this code (0: accepted)
  bool ignoreSet = false;  // a set "succeeds" but the value stays
};
struct SimulatedControls {
  std::mutex mu;
  std::map<std::uint32_t, SimulatedControl> table;  // guarded by mu
};
// A webcam's usual controls: exposure in aperture-priority auto, automatic focus, white balance and gain.
std::shared_ptr<SimulatedControls> typicalWebcamControls();

// The headless backend: each simulated camera produces BGR frames through its callback, paced at fps.
struct SimulatedCamera {
  std::string name, path;
  int w = 640, h = 480, fps = 30;
  // Its driver controls (null: the typical webcam set is made when the system is made).
  std::shared_ptr<SimulatedControls> controls;
  // Runs at the start of every open (null: none); an error fails the open. Tests hang or fail opens here.
  std::function<Status()> onOpen;
  // Fills a w·h·3 BGR frame for the given frame number; false: no frame this time.
  std::function<bool(std::uint64_t seq, std::vector<std::uint8_t>& bgr)> frame;
};
std::shared_ptr<CameraSystem> makeHeadlessCameraSystem(std::vector<SimulatedCamera> cams);

}  // namespace lw
