#include "render/present_stats.h"

#include <algorithm>

#include "base/format.h"
#include "render/render_pacing.h"

namespace lw {

namespace {

std::int64_t ns(Clock::Duration d) { return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); }

}  // namespace

void PresentStats::noteFrame(Duration took, TimePoint end) {
  std::lock_guard lk(mu_);
  if (!since_) since_ = end;
  ++frames_;
  renderTotal_ += ns(took);
}

void PresentStats::notePaint(bool projector, Duration took, TimePoint end, bool blitOK, std::uint64_t gen) {
  std::lock_guard lk(mu_);
  if (!since_) since_ = end;
  if (!projector) {
    if (blitOK) {
      ++prevPaints_;
      prevPaintTotal_ += ns(took);
    }
    return;
  }
  if (!blitOK) {
    ++blitFailed_;
    return;
  }
  ++projPaints_;
  projPaintTotal_ += ns(took);
  if (!haveProjGen_ || gen != lastProjGen_) {
    ++newFrames_;
    lastProjGen_ = gen;
    haveProjGen_ = true;
    if (lastNewFrameAt_) maxNewFrameGap_ = std::max(maxNewFrameGap_, ns(end - *lastNewFrameAt_));
    lastNewFrameAt_ = end;
  }
  if (lastPaintAt_) maxPaintGap_ = std::max(maxPaintGap_, ns(end - *lastPaintAt_));
  lastPaintAt_ = end;
}

void PresentStats::noteSkip() {
  std::lock_guard lk(mu_);
  ++skipped_;
}

std::string PresentStats::report(TimePoint now, int scalePct) {
  std::lock_guard lk(mu_);
  if (!since_ || ns(now - *since_) < 60'000'000'000) return "";
  const double s = static_cast<double>(ns(now - *since_)) / 1e9;
  std::string line;
  if (projPaints_ == 0 && (blitFailed_ > 0 || skipped_ > 0)) {
    line = format(
        "Show output (last %.0f s): NO frame delivered to the projector (%d blits failed, %d paints skipped while "
        "a frame was being written).",
        s, blitFailed_, skipped_);
  } else if (projPaints_ > 0) {
    line = format(
        "Show output (last %.0f s): %.1f FPS delivered to the projector (%d new frames in %d paints), %.1f frames "
        "rendered/s, render work %.1f ms at %d%% size, projector paint %.1f ms, preview paint %.1f ms (%d paints), "
        "longest paint gap %.0f ms, longest new-frame gap %.0f ms, %d paints skipped while a frame was being "
        "written, %d projector blits failed.",
        s, static_cast<double>(newFrames_) / s, newFrames_, projPaints_, static_cast<double>(frames_) / s,
        meanMs(renderTotal_, frames_), scalePct, meanMs(projPaintTotal_, projPaints_),
        meanMs(prevPaintTotal_, prevPaints_), prevPaints_, static_cast<double>(maxPaintGap_) / 1e6,
        static_cast<double>(maxNewFrameGap_) / 1e6, skipped_, blitFailed_);
  }
  since_ = now;
  lastPaintAt_.reset();
  lastNewFrameAt_.reset();
  frames_ = projPaints_ = prevPaints_ = newFrames_ = blitFailed_ = skipped_ = 0;
  renderTotal_ = projPaintTotal_ = prevPaintTotal_ = 0;
  maxPaintGap_ = maxNewFrameGap_ = 0;
  return line;
}

PresentStats& presentStats() {
  static PresentStats s;
  return s;
}

}  // namespace lw
