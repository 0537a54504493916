#include "platform/camera_device.h"

#include <atomic>
#include <cctype>
#include <mutex>
#include <thread>

#include "platform/v4l2_camera.h"

namespace lw {

namespace {

std::mutex gSysMu;
std::shared_ptr<CameraSystem>& sysSlot() {
  static std::shared_ptr<CameraSystem> s;
  return s;
}

class HeadlessDevice final : public CameraDevice {
 public:
  explicit HeadlessDevice(SimulatedCamera c) : cam_(std::move(c)), start_(std::chrono::steady_clock::now()) {}
  std::vector<CameraMode> modes() override { return {{cam_.w, cam_.h, cam_.fps, kFmtBGR3}}; }
  int setMode(const CameraMode& m) override { return m.w == cam_.w && m.h == cam_.h && m.format == kFmtBGR3 ? 0 : 22; }
  Status start() override { return {}; }
  CameraMode current() override { return {cam_.w, cam_.h, cam_.fps, kFmtBGR3}; }
  Result<bool> read(RawFrame& out, std::chrono::milliseconds timeout) override {
    if (closed_) return fail("the camera is closed");
    const auto period = std::chrono::nanoseconds(1'000'000'000 / std::max(1, cam_.fps));
    const auto due = start_ + period * std::int64_t(seq_);
    const auto now = std::chrono::steady_clock::now();
    if (due > now) {
      if (due - now > timeout) {
        std::this_thread::sleep_for(timeout);
        return false;
      }
      std::this_thread::sleep_until(due);
    }
    buf_.assign(std::size_t(cam_.w) * std::size_t(cam_.h) * 3, 0);
    const std::uint64_t n = seq_++;
    if (!cam_.frame || !cam_.frame(n, buf_)) return false;
    if (buf_.size() != std::size_t(cam_.w) * std::size_t(cam_.h) * 3) return fail("simulated frame of the wrong size");
    out = {kFmtBGR3, cam_.w, cam_.h, cam_.w * 3, buf_, std::int64_t(n)};
    return true;
  }
  void close() override { closed_ = true; }

  int queryControl(std::uint32_t id, CameraControlInfo& out) override {
    std::lock_guard lk(cam_.controls->mu);
    auto it = cam_.controls->table.find(id);
    if (it == cam_.controls->table.end()) return camctl::kNoSuchControl;
    out = it->second.info;
    return 0;
  }
  int getControl(std::uint32_t id, std::int32_t& value) override {
    std::lock_guard lk(cam_.controls->mu);
    auto it = cam_.controls->table.find(id);
    if (it == cam_.controls->table.end()) return camctl::kNoSuchControl;
    value = it->second.value;
    return 0;
  }
  int setControl(std::uint32_t id, std::int32_t value) override {
    std::lock_guard lk(cam_.controls->mu);
    auto it = cam_.controls->table.find(id);
    if (it == cam_.controls->table.end()) return camctl::kNoSuchControl;
    SimulatedControl& c = it->second;
    if (c.refuseChange != 0 && value != c.value) return c.refuseChange;
    if (value < c.info.minimum || value > c.info.maximum) return camctl::kBadValue;
    if (!c.ignoreSet) c.value = value;
    return 0;
  }

 private:
  SimulatedCamera cam_;
  std::chrono::steady_clock::time_point start_;
  std::uint64_t seq_ = 0;
  bool closed_ = false;
  std::vector<std::uint8_t> buf_;
};

class HeadlessSystem final : public CameraSystem {
 public:
  explicit HeadlessSystem(std::vector<SimulatedCamera> cams) : cams_(std::move(cams)) {
    for (auto& c : cams_)
      if (!c.controls) c.controls = typicalWebcamControls();
  }
  std::vector<CameraEntry> list() override {
    std::vector<CameraEntry> out;
    for (std::size_t i = 0; i < cams_.size(); ++i) out.push_back({cams_[i].name, cams_[i].path, "sim:" + std::to_string(i)});
    return out;
  }
  Result<std::unique_ptr<CameraDevice>> open(const CameraEntry& e) override {
    for (std::size_t i = 0; i < cams_.size(); ++i)
      if (e.node == "sim:" + std::to_string(i)) {
        if (cams_[i].onOpen)
          if (Status st = cams_[i].onOpen(); !st) return fail(st.error());
        return std::unique_ptr<CameraDevice>(new HeadlessDevice(cams_[i]));
      }
    return fail("no such simulated camera");
  }
  Result<std::unique_ptr<CameraDevice>> openCompat(const CameraEntry& e) override { return open(e); }

 private:
  std::vector<SimulatedCamera> cams_;
};

}  // namespace

int CameraDevice::queryControl(std::uint32_t, CameraControlInfo&) { return camctl::kNoSuchControl; }
int CameraDevice::getControl(std::uint32_t, std::int32_t&) { return camctl::kNoSuchControl; }
int CameraDevice::setControl(std::uint32_t, std::int32_t) { return camctl::kNoSuchControl; }

std::shared_ptr<SimulatedControls> typicalWebcamControls() {
  auto c = std::make_shared<SimulatedControls>();
  auto add = [&](std::uint32_t id, std::int32_t lo, std::int32_t hi, std::int32_t step, std::int32_t def) {
    c->table[id] = SimulatedControl{{lo, hi, step, def}, def, 0, false};
  };
  add(camctl::kExposureAuto, 0, 3, 1, camctl::kExposureModeAperture);
  add(camctl::kExposureAbsolute, 3, 2047, 1, 250);
  add(camctl::kFocusAuto, 0, 1, 1, 1);
  add(camctl::kFocusAbsolute, 0, 250, 5, 0);
  add(camctl::kAutoWhiteBalance, 0, 1, 1, 1);
  add(camctl::kWhiteBalanceTemperature, 2000, 6500, 1, 4600);
  add(camctl::kGain, 0, 255, 1, 64);
  return c;
}

std::string fourccText(std::uint32_t code) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    char c = char((code >> (8 * i)) & 0xFF);
    if (!std::isprint(static_cast<unsigned char>(c))) return "?";
    s += c;
  }
  return s;
}

std::shared_ptr<CameraSystem> cameraSystem() {
  std::lock_guard lk(gSysMu);
  auto& s = sysSlot();
  if (!s) s = makeV4l2CameraSystem(realV4l2Kernel());
  return s;
}

std::shared_ptr<CameraSystem> setCameraSystem(std::shared_ptr<CameraSystem> cs) {
  std::lock_guard lk(gSysMu);
  auto old = std::move(sysSlot());
  sysSlot() = std::move(cs);
  return old;
}

std::shared_ptr<CameraSystem> makeHeadlessCameraSystem(std::vector<SimulatedCamera> cams) {
  return std::make_shared<HeadlessSystem>(std::move(cams));
}

}  // namespace lw
