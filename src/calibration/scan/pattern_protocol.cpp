#include "calibration/scan/pattern_protocol.h"

#include <algorithm>
#include <mutex>

#include "base/checked_cast.h"
#include "base/format.h"
#include "calibration/dots/draw_pattern.h"
#include "camera/camera_session.h"
#include "render/player.h"

namespace lw {

namespace {

std::atomic<int> gPatternGain{100};

std::mutex gStampMu;
PresentStamp gStamp;  // guarded by gStampMu

}  // namespace

std::uint8_t gainByte(int pct, float v) {
  const float x = (pct <= 0 || pct >= 100) ? v + 0.5f : float(pct) * v / 100.0f + 0.5f;
  return std::uint8_t(std::clamp<std::int64_t>(truncToI64(x), 0, 255));
}

int patternGainPct() {
  const int g = gPatternGain.load();
  return g > 0 ? g : 100;
}

void setPatternGain(int pct) { gPatternGain.store(pct); }

bool patternShown() { return patternShowing.load(); }

void PatternState::setLocked(PatternValue v) {
  if (ambientHold.load()) return;
  v.on = true;
  v_ = std::move(v);
  patternShowing.store(true);
}

void PatternState::commitBlackLocked(const PatternToken& tok) {
  PatternValue v;
  v.tok = tok;
  setLocked(std::move(v));
}

void PatternState::commitWhiteLocked(const PatternToken& tok) { commitWhiteGainLocked(0, tok); }

void PatternState::commitWhiteGainLocked(int gain, const PatternToken& tok) {
  PatternValue v;
  v.white = true;
  v.gain = gain;
  v.tok = tok;
  setLocked(std::move(v));
}

void PatternState::commitPlaneGainLocked(gray32 plane, int gain, const PatternToken& tok) {
  PatternValue v;
  v.pw = plane.w;
  v.ph = plane.h;
  v.plane = std::move(plane.px);
  v.gain = gain;
  v.tok = tok;
  setLocked(std::move(v));
}

void PatternState::commitDotsLocked(std::vector<PatternPoint> pts, double r, const PatternToken& tok) {
  commitDotsTintLocked(std::move(pts), r, 0, {}, tok);
}

void PatternState::commitDotsGainLocked(std::vector<PatternPoint> pts, double r, int gain, const PatternToken& tok) {
  commitDotsTintLocked(std::move(pts), r, gain, {}, tok);
}

void PatternState::commitDotsTintLocked(std::vector<PatternPoint> pts, double r, int gain, PatternTint tint,
                                        const PatternToken& tok) {
  PatternValue v;
  v.pts = std::move(pts);
  v.r = r;
  v.gain = gain;
  v.tint = tint;
  v.tok = tok;
  setLocked(std::move(v));
}

void PatternState::commitImageLocked(std::shared_ptr<const Frame> pic, const PatternToken& tok) {
  PatternValue v;
  v.img = std::move(pic);
  v.tok = tok;
  setLocked(std::move(v));
}

void PatternState::commitImage(std::shared_ptr<const Frame> pic, const PatternToken& tok) {
  std::lock_guard lk(showOutput().presMu);
  commitImageLocked(std::move(pic), tok);
}

void PatternState::clearLocked() {
  v_ = PatternValue{};
  patternShowing.store(false);
}

void PatternState::clear() {
  std::lock_guard lk(showOutput().presMu);
  clearLocked();
}

void PatternState::restoreLocked(PatternValue v) {
  const bool shown = v.on || v.focus || v.pw > 0;
  v_ = std::move(v);
  patternShowing.store(shown);
}

std::optional<PatternToken> PatternState::drawLocked(Frame& pres) const {
  if (!drawPattern(v_, pres)) return std::nullopt;
  return drawnTok(true);
}

PatternState& patternState() {
  static PatternState s;
  return s;
}

void stampPresent(const PatternToken& tok, Clock::TimePoint at) {
  if (tok.RunID == 0) return;
  const std::int64_t seq = camSeq();  // the camera lock is released before the stamp lock is taken
  std::lock_guard lk(gStampMu);
  gStamp.tok = tok;
  gStamp.camSeq = std::uint64_t(seq);
  ++gStamp.count;
  gStamp.at = at;
}

PresentStamp presentStamp() {
  std::lock_guard lk(gStampMu);
  return gStamp;
}

std::uint64_t ackCount(const scanIO& io) { return io.patternAck ? io.patternAck().count : 0; }

Status scanSettle(const scanIO& io, std::chrono::milliseconds settle) {
  if (!io.settleAE) return io.Sleep(settle);
  if (auto s = io.settleAE(); !s) return s;
  return io.stillWait ? io.stillWait() : Status{};
}

Result<PatternAwait> awaitPattern(const scanIO& io, std::uint64_t base, std::chrono::milliseconds wait,
                                  std::chrono::milliseconds settle, const PatternToken& tok) {
  if (!io.patternAck) {
    // Only a simulated room may count a pattern as shown without seeing it painted.
    if (!io.simulated) return PatternAwait{{}, 0, "no-ack"};
    if (auto s = scanSettle(io, settle); !s) return std::unexpected(s.error());
    return PatternAwait{{}, 0, "settle-fallback"};
  }
  const Clock::TimePoint deadline = io.clock->now() + wait;
  while (io.clock->now() < deadline) {
    const PresentStamp st = io.patternAck();
    if (st.tok == tok && st.count > base) return PatternAwait{st.at, st.camSeq, "ack+fresh"};
    if (auto s = io.Sleep(std::chrono::milliseconds(10)); !s) return std::unexpected(s.error());
  }
  return PatternAwait{{}, 0, "ack-timeout"};
}

Result<bool> showPatternAcked(const scanIO& io, const std::function<void()>& show, std::int64_t runID,
                              std::int64_t* seq, std::chrono::milliseconds settle, int attempts,
                              const std::function<void(const scanDiag&)>& diag, PatternToken tok,
                              const std::string& failFormat) {
  tok.RunID = runID;
  tok.Seq = *seq;
  for (int i = 0; i < attempts; ++i) {
    const std::uint64_t base = ackCount(io);
    if (io.showToken) io.showToken(tok);
    const Clock::TimePoint t0 = io.clock->now();
    show();
    auto w = awaitPattern(io, base, kPatternAckWait, settle, tok);
    if (!w) return std::unexpected(w.error());
    scanDiag d;
    d.Tok = tok;
    d.RequestedAt = t0;
    d.PresentedAt = w->at;
    d.AckWaitMs = std::chrono::duration_cast<std::chrono::milliseconds>(io.clock->now() - t0).count();
    d.Retries = i;
    d.Reason = w->outcome;
    if (w->outcome == "ack+fresh") d.CamSeqAtPaint = (w->camSeq == 0 && io.cameraSeq) ? io.cameraSeq() : w->camSeq;
    if (diag) diag(d);
    if (w->outcome == "ack+fresh") {
      if (io.markPresentedAt) io.markPresentedAt(w->at);
      if (auto s = scanSettle(io, settle); !s) return std::unexpected(s.error());
      ++*seq;
      return true;
    }
    if (w->outcome == "settle-fallback") {
      ++*seq;
      return true;
    }
    if (w->outcome == "no-ack") break;  // presenting again cannot help an I/O that never acknowledges
    if (i + 1 < attempts) {
      io.Log(format("Scan: pattern %d (%s) was not painted within %d ms - re-presenting (attempt %d of %d).", tok.Seq,
                    tok.Kind, int(kPatternAckWait.count()), i + 2, attempts));
    }
  }
  io.Log(format(failFormat, tok.Seq, tok.Kind, attempts));
  return false;
}

}  // namespace lw
