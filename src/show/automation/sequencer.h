// A small keyframe animation engine for numeric show parameters: named tracks, each driving one parameter
// through keyframes with step, linear or cubic Bezier segments and a loop mode outside their time range.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace lw {

struct BezierKeyframe {
  double Time = 0;
  double Value = 0;
  std::array<double, 2> HandleIn{};   // (time, value) offsets from the keyframe
  std::array<double, 2> HandleOut{};  // (time, value) offsets from the keyframe
  int Interpolation = 1;              // of the segment to the next keyframe: 0 step, 2 Bezier, else linear
};

// One animated parameter. No lock of its own: a track shared between threads needs the caller's exclusion.
struct TimelineTrack {
  std::string ID, Name, TargetParam;
  std::vector<BezierKeyframe> Keyframes;  // rising Time
  int LoopMode = 1;                        // 0 hold, 1 loop, 2 ping-pong; other values leave the time as is

  // Appends and re-sorts by Time.
  void AddKeyframe(const BezierKeyframe& k);
  // The value at time x (seconds).
  double Evaluate(double x) const;
};

class AutomationSequencer {
 public:
  // A new track with LoopMode 1, replacing one with the same id.
  std::shared_ptr<TimelineTrack> AddTrack(const std::string& id, const std::string& name,
                                          const std::string& target);
  // The track, or null.
  std::shared_ptr<TimelineTrack> GetTrack(const std::string& id) const;

 private:
  mutable std::shared_mutex mu;
  std::map<std::string, std::shared_ptr<TimelineTrack>> Tracks;  // guarded by mu
};

std::shared_ptr<AutomationSequencer> NewAutomationSequencer();

// The Bezier segment from a to b at time x.
double bezierSegment(const BezierKeyframe& a, const BezierKeyframe& b, double x);

}  // namespace lw
