// The live people snapshot and its short history, taken once per frame by the scene painter and handed to
// every surface's effect context as views. The frame records own their data; the context only points at it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "effects/core/fx_ctx.h"

namespace lw {

struct fxLiveFrame {
  std::int64_t At = 0;  // ns since 1970; 0 when no snapshot was taken
  std::vector<std::vector<fxPoint>> People;
  std::vector<playPoint> Points;
  fxLive view() const { return fxLive{At, People, Points}; }
};

struct fxHistoryFrame {
  double Dwell = 0, ApproachSpeed = 0;
  std::vector<fxSwipe> Swipes;
  fxHistory view() const { return fxHistory{Dwell, ApproachSpeed, Swipes}; }
};

// What the play hub publishes for time t: people outlines (already limited to fresh ones) and play points.
using fxLiveSource = void (*)(std::int64_t t, std::vector<std::vector<fxPoint>>& people,
                              std::vector<playPoint>& points);
// Installed by the play hub at start-up; without one every snapshot is empty apart from its time.
void fxSetLiveSource(fxLiveSource src);

fxLiveFrame fxLiveNow(std::int64_t t);

// Shoelace area; fewer than three points give 0.
double fxPolyArea(std::span<const fxPoint> poly);
// The vertex mean of the largest person with points; of equal areas the first wins.
bool fxLargestCentroid(const fxLive& live, fxPoint& centre);
// The history after the step from prev to cur; only the dwell carries over from h.
fxHistoryFrame fxNextHistory(const fxLive& prev, const fxLive& cur, const fxHistory& h);

}  // namespace lw
