#include "calibration/scan/win_scan_io.h"

#include <cmath>
#include <mutex>

#include "base/log.h"
#include "calibration/dots/calib_guard.h"
#include "calibration/dots/fake_gray.h"
#include "camera/camera_session.h"
#include "camera/capture_frames.h"

namespace lw {

namespace {

std::mutex gNoteMu;
CaptureNote gNote;  // guarded by gNoteMu


// The token announced for the next commit of one I/O; guarded by the presentation lock.
struct Announced {
  PatternToken tok;
};

// Marks the pattern change, then commits under the announced token, which the commit uses up.
void commitAnnounced(const std::shared_ptr<Announced>& a,
                     const std::function<void(PatternState&, const PatternToken&)>& commit) {
  patMark();
  std::lock_guard lk(showOutput().presMu);
  commit(patternState(), a->tok);
  a->tok = {};
}

Status settleAE(Clock& clock) {
  {
    std::lock_guard lk(gNoteMu);
    gNote.settled = false;
  }
  if (fakeCameraMode()) return {};
  auto settled = meanSettle(clock, std::chrono::milliseconds(45), std::chrono::milliseconds(450));
  if (!settled) return std::unexpected(settled.error());
  std::lock_guard lk(gNoteMu);
  gNote.settled = *settled;
  return {};
}

Status stillWait(Clock& clock) {
  {
    std::lock_guard lk(gNoteMu);
    gNote.stable = false;
  }
  if (fakeCameraMode()) return {};
  const Clock::TimePoint deadline = clock.now() + std::chrono::milliseconds(500);
  clock.sleepFor(std::chrono::milliseconds(30));
  auto prev = grayFrames(1);
  if (!prev) return std::unexpected(prev.error());
  if (prev->w == 0) return {};
  int still = 0;
  while (clock.now() < deadline) {
    auto f = grayFrames(1);
    if (!f) return std::unexpected(f.error());
    if (f->w == 0) return {};
    if (frameShift(*prev, *f, 16) < 0.75) {
      if (++still == 2) {
        std::lock_guard lk(gNoteMu);
        gNote.stable = true;
        return {};
      }
    } else {
      still = 0;
    }
    prev = std::move(f);
  }
  return {};
}

Result<gray32> gray(int n, Clock& clock) {
  if (auto s = calCheckStop(); !s) return std::unexpected(s.error());
  if (fakeCameraMode()) {
    clock.sleepFor(std::chrono::milliseconds(60));
    return fakeGray();
  }
  const auto from = std::uint64_t(camSeq());
  auto g = grayFrames(n);
  const auto to = std::uint64_t(camSeq());
  {
    std::lock_guard lk(gNoteMu);
    gNote.from = from;
    gNote.to = to;
  }
  return g;
}

}  // namespace

double meanGray(const gray32& g) {
  if (g.px.empty()) return 0;
  double s = 0;
  for (float v : g.px) s += v;
  return s / double(g.px.size());
}

Result<bool> meanSettle(Clock& clock, std::chrono::milliseconds firstWait, std::chrono::milliseconds limit) {
  const Clock::TimePoint deadline = clock.now() + limit;
  clock.sleepFor(firstWait);
  double prev = 0;
  while (clock.now() < deadline) {
    auto f = grayFrames(1);
    if (!f) return std::unexpected(f.error());
    if (f->w == 0) return false;
    const double m = meanGray(*f);
    if (prev > 0 && std::fabs(prev - m) < 1.5) return true;
    prev = m;
  }
  return false;
}

double frameShift(const gray32& a, const gray32& b, int step) {
  if (a.w != b.w || a.h != b.h || a.px.size() != b.px.size() || a.px.empty() || step < 1) return 1e9;
  double s = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.px.size(); i += std::size_t(step), ++n) s += std::fabs(double(a.px[i]) - b.px[i]);
  return s / double(n);
}

scanIO winScanIO(Clock& clock) {
  auto a = std::make_shared<Announced>();
  Clock* c = &clock;
  scanIO io;
  io.clock = c;
  io.Black = [a] { commitAnnounced(a, [](PatternState& p, const PatternToken& t) { p.commitBlackLocked(t); }); };
  io.White = [a] {
    const int gain = patternGainPct();
    commitAnnounced(a, [gain](PatternState& p, const PatternToken& t) { p.commitWhiteGainLocked(gain, t); });
  };
  io.Plane = [a](const gray32& plane) {
    const int gain = patternGainPct();
    gray32 copy = plane;  // copied before the presentation lock is taken
    commitAnnounced(a, [&](PatternState& p, const PatternToken& t) { p.commitPlaneGainLocked(std::move(copy), gain, t); });
  };
  io.Dots = [a](const std::vector<PatternPoint>& pts, double r) {
    commitAnnounced(a, [&](PatternState& p, const PatternToken& t) { p.commitDotsLocked(pts, r, t); });
  };
  io.commitAnnounced = [a](const std::function<void(PatternState&, const PatternToken&)>& commit) {
    commitAnnounced(a, commit);
  };
  io.Gray = [c](int n) { return gray(n, *c); };
  io.Log = [](const std::string& line) { logf("%s", line); };
  io.Sleep = [c](std::chrono::milliseconds ms) -> Status {
    if (auto s = calCheckStop(); !s) return s;
    c->sleepFor(ms);
    return calCheckStop();
  };
  io.showToken = [a](const PatternToken& t) {
    std::lock_guard lk(showOutput().presMu);
    a->tok = t;
  };
  io.patternAck = [] { return presentStamp(); };
  io.markPresentedAt = [](Clock::TimePoint t) { patMarkAt(t); };
  io.settleAE = [c] { return settleAE(*c); };
  io.stillWait = [c] { return stillWait(*c); };
  io.cameraSeq = [] { return std::uint64_t(camSeq()); };
  io.captureNote = [] {
    std::lock_guard lk(gNoteMu);
    return gNote;
  };
  return io;
}

}  // namespace lw
