// Least forms of the scanning services; "Acknowledged calibration patterns" and "Structured-light capture
// and decoding" complete them.
#include "calibration/scan/scan_services.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "base/format.h"
#include "camera/camera_session.h"

namespace lw {

namespace {

std::mutex gStampMu;
std::optional<PresentStamp> gStamp;  // guarded by gStampMu

struct CachedSweep {
  int exposure = 0, gain = 0;
  double swing = 0;
};
std::mutex gSweepMu;
std::map<std::string, CachedSweep> gSweeps;  // guarded by gSweepMu

struct Swing {
  double swing = 0, clipped = 0;
};

std::optional<Swing> measureSwing(const scanIO& io) {
  if (!io.White || !io.Black) return std::nullopt;
  auto w = io.White();
  auto b = io.Black();
  if (!w || !b || w->px.empty() || w->px.size() != b->px.size()) return std::nullopt;
  double sw = 0, sb = 0;
  std::size_t clipped = 0;
  for (std::size_t i = 0; i < w->px.size(); ++i) {
    sw += w->px[i];
    sb += b->px[i];
    if (w->px[i] >= 250) ++clipped;
  }
  const double n = double(w->px.size());
  return Swing{(sw - sb) / n, double(clipped) / n};
}

void say(const scanIO& io, const std::string& line) {
  if (io.Log) io.Log(line);
}

bool apply(const CamSetter& setExp, const CamSetter& setGain, int e, int g) {
  if (!setExp || !setExp(e)) return false;
  return !setGain || bool(setGain(g));
}

}  // namespace

void PatternState::commitImageLocked(std::shared_ptr<const Frame> pic, const PatternToken& tok) {
  if (ambientHold.load()) return;
  img_ = std::move(pic);
  tok_ = tok;
}

void PatternState::commitImage(std::shared_ptr<const Frame> pic, const PatternToken& tok) {
  std::lock_guard lk(showOutput().presMu);
  commitImageLocked(std::move(pic), tok);
}

void PatternState::clearLocked() {
  img_.reset();
  tok_ = {};
}

void PatternState::clear() {
  std::lock_guard lk(showOutput().presMu);
  clearLocked();
}

std::optional<PatternToken> PatternState::drawLocked(Frame& pres) const {
  if (!img_ || img_->W <= 0 || img_->H <= 0 || pres.W <= 0 || pres.H <= 0) return std::nullopt;
  const Frame& src = *img_;
  if (src.W == pres.W && src.H == pres.H) {
    std::memcpy(pres.Pix.data(), src.Pix.data(), std::min(pres.Pix.size(), src.Pix.size()));
    return tok_;
  }
  for (std::int64_t y = 0; y < pres.H; ++y) {  // nearest pixel when the projector size differs
    const std::int64_t sy = y * src.H / pres.H;
    for (std::int64_t x = 0; x < pres.W; ++x) {
      const std::int64_t sx = x * src.W / pres.W;
      std::memcpy(&pres.Pix[std::size_t((y * pres.W + x) * 4)], &src.Pix[std::size_t((sy * src.W + sx) * 4)], 4);
    }
  }
  return tok_;
}

PatternState& patternState() {
  static PatternState s;
  return s;
}

void stampPresent(const PatternToken& tok, Clock::TimePoint at) {
  const std::int64_t seq = camSeq();
  std::lock_guard lk(gStampMu);
  gStamp = PresentStamp{tok, seq, at};
}

std::optional<PresentStamp> lastPresentStamp() {
  std::lock_guard lk(gStampMu);
  return gStamp;
}

std::vector<int> controlSteps(int minimum, int maximum, int step, int count) {
  if (maximum < minimum || count <= 0) return {};
  if (step <= 0) step = 1;
  const long long whole = (static_cast<long long>(maximum) - minimum) / step;
  if (count == 1 || whole < 1) return {minimum};
  std::vector<int> out;
  for (int i = 0; i < count; ++i) {
    const int v = int(minimum + static_cast<long long>(step) * (whole * i / (count - 1)));
    if (out.empty() || out.back() != v) out.push_back(v);
  }
  return out;
}

SweepOutcome exposureSweepCached(const scanIO& io, const CamSetter& setExposure, const CamSetter& setGain,
                                 const std::vector<int>& exposureSteps, const std::string& key,
                                 const std::vector<int>& gainSteps) {
  if (!key.empty()) {
    std::optional<CachedSweep> c;
    {
      std::lock_guard lk(gSweepMu);
      if (auto it = gSweeps.find(key); it != gSweeps.end()) c = it->second;
    }
    if (c) {
      if (!apply(setExposure, setGain, c->exposure, c->gain)) {
        say(io, "The camera refused the previous session's setting - running the full sweep again.");
      } else {
        const auto m = measureSwing(io);
        if (m && m->clipped < 0.02 && m->swing >= 0.8 * c->swing && m->swing <= 1.25 * c->swing) {
          return {c->exposure, c->gain,
                  format("Scan exposure sweep: kept the setting measured in the previous session after re-checking "
                         "it - white-black swing %.0f/255 with under 2%% clipped.",
                         m->swing),
                  true};
        }
        say(io, format("The camera setting from the previous session no longer matches the room (swing %.0f/255 now, "
                       "%.0f before) - running the full sweep again.",
                       m ? m->swing : 0.0, c->swing));
      }
    }
  }
  const std::vector<int> gains = gainSteps.empty() ? std::vector<int>{0} : gainSteps;
  std::optional<CachedSweep> best;
  double bestClip = 0;
  for (int g : gains) {
    for (int e : exposureSteps) {
      if (!apply(setExposure, gainSteps.empty() ? CamSetter{} : setGain, e, g)) continue;
      if (io.Sleep) io.Sleep(std::chrono::milliseconds(100));
      const auto m = measureSwing(io);
      if (!m || m->clipped >= 0.02) continue;
      if (!best || m->swing > best->swing) {
        best = CachedSweep{e, g, m->swing};
        bestClip = m->clipped;
      }
    }
  }
  if (!best) return {0, 0, "Scan exposure sweep: no setting gave a usable white-black swing.", false};
  (void)apply(setExposure, gainSteps.empty() ? CamSetter{} : setGain, best->exposure, best->gain);
  std::string report = format("Scan exposure sweep: chose exposure %d", best->exposure);
  if (!gainSteps.empty()) report += format(" and gain %d", best->gain);
  report += format(" - white-black swing %.0f/255 with %.1f%% clipped.", best->swing, 100 * bestClip);
  if (!key.empty()) {
    std::lock_guard lk(gSweepMu);
    gSweeps[key] = *best;
  }
  return {best->exposure, best->gain, report, true};
}

void clearExposureSweepCache() {
  std::lock_guard lk(gSweepMu);
  gSweeps.clear();
}

std::string scanSweepCamera(const scanIO& io) {
  ScanSweepSeams seams;
  seams.controlSteps = controlSteps;
  seams.sweepCached = [&io](const CamSetter& e, const CamSetter& g, const std::vector<int>& es, const std::string& k,
                            const std::vector<int>& gs) { return exposureSweepCached(io, e, g, es, k, gs); };
  return lw::scanSweepCamera(seams);
}

}  // namespace lw
