#include "effects/core/fx_live.h"

#include <atomic>
#include <cmath>

namespace lw {
namespace {

std::atomic<fxLiveSource>& liveSource() {
  static std::atomic<fxLiveSource> s{nullptr};
  return s;
}

}  // namespace

bool fxLive::FirstPersonX(double& x) const {
  x = 0;
  if (People.empty() || People[0].empty()) return false;
  double sum = 0;
  for (const fxPoint& p : People[0]) sum += p.X;
  x = sum / static_cast<double>(People[0].size());
  return true;
}

void fxSetLiveSource(fxLiveSource src) { liveSource().store(src); }

fxLiveFrame fxLiveNow(std::int64_t t) {
  fxLiveFrame f;
  f.At = t;
  if (fxLiveSource src = liveSource().load()) src(t, f.People, f.Points);
  return f;
}

double fxPolyArea(std::span<const fxPoint> poly) {
  if (poly.size() < 3) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const fxPoint& a = poly[i];
    const fxPoint& b = poly[(i + 1) % poly.size()];
    sum += a.X * b.Y - b.X * a.Y;
  }
  return std::fabs(sum) / 2;
}

bool fxLargestCentroid(const fxLive& live, fxPoint& centre) {
  double best = -1;
  centre = {};
  for (const std::vector<fxPoint>& person : live.People) {
    if (person.empty()) continue;
    double area = fxPolyArea(person);
    if (area > best) {
      best = area;
      double sx = 0, sy = 0;
      for (const fxPoint& p : person) sx += p.X, sy += p.Y;
      centre = {sx / static_cast<double>(person.size()), sy / static_cast<double>(person.size())};
    }
  }
  return best >= 0;
}

fxHistoryFrame fxNextHistory(const fxLive& prev, const fxLive& cur, const fxHistory& h) {
  fxHistoryFrame out;
  if (prev.At == 0 || cur.At == 0) return out;
  double dt = std::max(0.0, static_cast<double>(cur.At - prev.At) / 1e9);
  out.Dwell = prev.Present() && cur.Present() ? h.Dwell + dt : 0;
  if (dt > 0) {
    fxPoint a, b;
    if (fxLargestCentroid(prev, a) && fxLargestCentroid(cur, b)) {
      out.ApproachSpeed = std::hypot(b.X - a.X, b.Y - a.Y) / dt;
    }
    for (const playPoint& c : cur.Points) {
      if (c.ID == 0) continue;
      for (const playPoint& p : prev.Points) {
        if (p.ID != c.ID) continue;
        out.Swipes.push_back({c.X, c.Y, (c.X - p.X) / dt, (c.Y - p.Y) / dt});
        break;
      }
    }
  }
  return out;
}

}  // namespace lw
