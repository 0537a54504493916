// A scripted camera for tests of the camera session and its users: frames of one grey level, read errors,
// no frames, a pattern flip at a given time and a driver that takes its time to close, all on a fake clock
// that ClockPump runs faster than real time.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "platform/camera_device.h"

namespace lw::testing {

using namespace std::chrono_literals;

// Runs the fake clock about ten times faster than real time while the test waits.
class ClockPump {
 public:
  explicit ClockPump(FakeClock& c) : c_(c), t_([this] {
    while (!stop_) {
      std::this_thread::sleep_for(500us);
      c_.advance(5ms);
    }
  }) {}
  ~ClockPump() {
    stop_ = true;
    t_.join();
  }

 private:
  FakeClock& c_;
  std::atomic<bool> stop_{false};
  std::thread t_;
};

struct Script {
  std::atomic<int> frames{1 << 30};  // frames still to deliver
  std::atomic<int> errors{0};        // read errors before the frames
  std::atomic<bool> noFrames{false};
  std::chrono::nanoseconds closeTakes{0};
  std::atomic<int> opens{0};
  int w = 8, h = 6;
  std::atomic<int> value{0};  // the grey level of delivered frames
  // From this time on (the pattern reached the camera) frames show newValue.
  std::atomic<std::int64_t> flipAtNs{0};
  std::atomic<int> newValue{0};
};

class ScriptedDevice final : public CameraDevice {
 public:
  ScriptedDevice(Script& s, Clock& c) : s_(s), c_(c) {}
  std::vector<CameraMode> modes() override { return {{s_.w, s_.h, 30, kFmtBGR3}}; }
  int setMode(const CameraMode&) override { return 0; }
  Status start() override { return {}; }
  CameraMode current() override { return {s_.w, s_.h, 30, kFmtBGR3}; }
  Result<bool> read(RawFrame& out, std::chrono::milliseconds) override {
    c_.sleepFor(33ms);
    if (s_.errors.load() > 0) {
      s_.errors.fetch_sub(1);
      return fail("device error");
    }
    if (s_.noFrames || s_.frames.load() <= 0) return false;
    s_.frames.fetch_sub(1);
    const std::int64_t flip = s_.flipAtNs.load();
    const bool flipped = flip != 0 && c_.now().time_since_epoch().count() >= flip;
    buf_.assign(std::size_t(s_.w) * s_.h * 3, std::uint8_t(flipped ? s_.newValue.load() : s_.value.load()));
    out = {kFmtBGR3, s_.w, s_.h, s_.w * 3, buf_, 0};
    return true;
  }
  void close() override {
    if (closed_) return;
    closed_ = true;
    if (s_.closeTakes > 0ns) c_.sleepFor(std::chrono::duration_cast<Clock::Duration>(s_.closeTakes));
  }

 private:
  Script& s_;
  Clock& c_;
  std::vector<std::uint8_t> buf_;
  bool closed_ = false;
};

class ScriptedCameraSystem final : public CameraSystem {
 public:
  ScriptedCameraSystem(Script& s, Clock& c) : s_(s), c_(c) {}
  std::vector<CameraEntry> list() override {
    return {{"Sim cam", "\\\\?\\usb#vid_1234&pid_5678&mi_00#sim1#{v4l}", "sim:0"}};
  }
  Result<std::unique_ptr<CameraDevice>> open(const CameraEntry&) override {
    ++s_.opens;
    return std::unique_ptr<CameraDevice>(new ScriptedDevice(s_, c_));
  }
  Result<std::unique_ptr<CameraDevice>> openCompat(const CameraEntry&) override { return fail("no compat"); }

 private:
  Script& s_;
  Clock& c_;
};

}  // namespace lw::testing
