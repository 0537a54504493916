// What was rendered and what actually reached the projector window, per reporting period of at least a
// minute: the render task counts frames, the window's paint counts paints, skips and failed blits, and the
// render task writes one summary line per period.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "base/clock.h"

namespace lw {

class PresentStats {
 public:
  using Duration = Clock::Duration;
  using TimePoint = Clock::TimePoint;

  // Render task: one rendered frame.
  void noteFrame(Duration took, TimePoint end);
  // Window paint that got the presentation lock: projector or preview, whether the blit worked and the
  // presentation generation it showed.
  void notePaint(bool projector, Duration took, TimePoint end, bool blitOK, std::uint64_t gen);
  // Projector paint skipped because the presentation lock was held.
  void noteSkip();
  // The period's summary line when a period of at least 60 s is over (empty when none is due or nothing
  // reached a projector); every period past 60 s starts a new one.
  std::string report(TimePoint now, int scalePct);

 private:
  std::mutex mu_;
  std::optional<TimePoint> since_;
  std::int64_t frames_ = 0, projPaints_ = 0, prevPaints_ = 0, newFrames_ = 0, blitFailed_ = 0, skipped_ = 0;
  std::int64_t renderTotal_ = 0, projPaintTotal_ = 0, prevPaintTotal_ = 0;  // nanoseconds
  std::int64_t maxPaintGap_ = 0, maxNewFrameGap_ = 0;                        // nanoseconds
  std::optional<TimePoint> lastPaintAt_, lastNewFrameAt_;
  std::uint64_t lastProjGen_ = 0;
  bool haveProjGen_ = false;
};

// The process-wide record.
PresentStats& presentStats();

}  // namespace lw
