// Cameras: list, open, modes, read raw frames. One process-wide CameraSystem: V4L2 by default, or the
// headless backend whose cameras are fed by a frame-source callback (tests and the camera-less program).
// Raw frames are handed over as the driver gives them (format, size, bytes per line, data); the camera
// area converts them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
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

// The headless backend: each simulated camera produces BGR frames through its callback, paced at fps.
struct SimulatedCamera {
  std::string name, path;
  int w = 640, h = 480, fps = 30;
  // Fills a w·h·3 BGR frame for the given frame number; false: no frame this time.
  std::function<bool(std::uint64_t seq, std::vector<std::uint8_t>& bgr)> frame;
};
std::shared_ptr<CameraSystem> makeHeadlessCameraSystem(std::vector<SimulatedCamera> cams);

}  // namespace lw
