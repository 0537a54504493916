#include "show/automation/sequencer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace lw {

namespace {
constexpr double kSameTime = 1e-6;
}

void TimelineTrack::AddKeyframe(const BezierKeyframe& k) {
  Keyframes.push_back(k);
  std::stable_sort(Keyframes.begin(), Keyframes.end(),
                   [](const BezierKeyframe& a, const BezierKeyframe& b) { return a.Time < b.Time; });
}

double bezierSegment(const BezierKeyframe& a, const BezierKeyframe& b, double x) {
  const double p0 = a.Time, p1 = a.Time + a.HandleOut[0], p2 = b.Time + b.HandleIn[0], p3 = b.Time;
  const double v0 = a.Value, v1 = a.Value + a.HandleOut[1], v2 = b.Value + b.HandleIn[1], v3 = b.Value;
  double s = std::clamp((x - p0) / (p3 - p0), 0.0, 1.0);
  for (int step = 0; step < 8; ++step) {
    const double u = 1 - s;
    const double f = u * u * u * p0 + 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s * p3 - x;
    if (std::abs(f) < 1e-5) break;
    const double d = 3 * u * u * (p1 - p0) + 6 * u * s * (p2 - p1) + 3 * s * s * (p3 - p2);
    if (std::abs(d) < 1e-6) break;
    s -= f / d;
    if (s < 0) {
      s = 0;
      break;
    }
    if (s > 1) {
      s = 1;
      break;
    }
  }
  const double u = 1 - s;
  return u * u * u * v0 + 3 * u * u * s * v1 + 3 * u * s * s * v2 + s * s * s * v3;
}

double TimelineTrack::Evaluate(double x) const {
  const std::size_t n = Keyframes.size();
  if (n == 0) return 0;
  if (n == 1) return Keyframes[0].Value;
  const double t0 = Keyframes.front().Time, t1 = Keyframes.back().Time, span = t1 - t0;
  if (span <= kSameTime) return Keyframes[0].Value;
  if (x < t0 || x > t1) {
    if (LoopMode == 0) return x < t0 ? Keyframes.front().Value : Keyframes.back().Value;
    if (LoopMode == 1) {
      double r = std::fmod(x - t0, span);
      if (r < 0) r += span;
      x = t0 + r;
    } else if (LoopMode == 2) {
      double r = std::fmod(x - t0, 2 * span);
      if (r < 0) r += 2 * span;
      x = r > span ? t1 - (r - span) : t0 + r;
    }
  }
  std::size_t i = 0;
  for (std::size_t j = 0; j + 1 < n; ++j) {
    if (Keyframes[j].Time <= x && x <= Keyframes[j + 1].Time) {
      i = j;
      break;
    }
  }
  const BezierKeyframe& a = Keyframes[i];
  const BezierKeyframe& b = Keyframes[i + 1];
  if (b.Time - a.Time <= kSameTime) return a.Value;
  if (a.Interpolation == 0) return a.Value;
  if (a.Interpolation == 2) return bezierSegment(a, b, x);
  return a.Value + (x - a.Time) / (b.Time - a.Time) * (b.Value - a.Value);
}

std::shared_ptr<TimelineTrack> AutomationSequencer::AddTrack(const std::string& id, const std::string& name,
                                                             const std::string& target) {
  auto t = std::make_shared<TimelineTrack>();
  t->ID = id;
  t->Name = name;
  t->TargetParam = target;
  std::unique_lock lk(mu);
  Tracks[id] = t;
  return t;
}

std::shared_ptr<TimelineTrack> AutomationSequencer::GetTrack(const std::string& id) const {
  std::shared_lock lk(mu);
  const auto it = Tracks.find(id);
  return it == Tracks.end() ? nullptr : it->second;
}

std::shared_ptr<AutomationSequencer> NewAutomationSequencer() { return std::make_shared<AutomationSequencer>(); }

}  // namespace lw
