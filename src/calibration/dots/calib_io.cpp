#include "calibration/dots/calib_io.h"

#include <mutex>

#include "calibration/dots/dot_images.h"
#include "calibration/dots/fake_gray.h"
#include "calibration/scan/win_scan_io.h"

namespace lw {

namespace {

Status calibSettle(Clock& clock) {
  if (fakeCameraMode()) return {};
  if (calibExposureLocked().load()) {
    clock.sleepFor(std::chrono::milliseconds(32));
    return {};
  }
  auto settled = meanSettle(clock, std::chrono::milliseconds(32), std::chrono::milliseconds(320));
  if (!settled) return std::unexpected(settled.error());
  return {};
}

}  // namespace

std::atomic<bool>& calibExposureLocked() {
  static std::atomic<bool> locked{false};
  return locked;
}

calibIO winCalibIO(Clock& clock) {
  calibIO io;
  static_cast<scanIO&>(io) = winScanIO(clock);
  // Dots follow the pattern gain here.
  const auto commit = io.commitAnnounced;
  io.DotsTint = [commit](const std::vector<PatternPoint>& pts, double r, PatternTint tint) {
    const int gain = patternGainPct();
    std::vector<PatternPoint> copy = pts;
    commit([&](PatternState& p, const PatternToken& t) { p.commitDotsTintLocked(std::move(copy), r, gain, tint, t); });
  };
  io.Dots = [tint = io.DotsTint](const std::vector<PatternPoint>& pts, double r) { tint(pts, r, {}); };
  Clock* c = &clock;
  io.settleAE = [c] { return calibSettle(*c); };
  io.stillWait = nullptr;
  return io;
}

Result<std::optional<std::array<std::uint8_t, 256>>> poseSample(const calibIO& io) {
  io.Black();
  if (auto s = io.Sleep(std::chrono::milliseconds(200)); !s) return std::unexpected(s.error());
  auto dark = io.Gray(3);
  if (!dark) return std::unexpected(dark.error());
  io.Dots({{0.5, 0.5}}, 1.5);
  if (auto s = io.Sleep(std::chrono::milliseconds(200)); !s) {
    io.Black();
    return std::unexpected(s.error());
  }
  auto lit = io.Gray(3);
  io.Black();
  if (!lit) return std::unexpected(lit.error());
  return poseFingerprint(diffImg(*dark, *lit));
}

}  // namespace lw
