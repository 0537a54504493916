// The scanning services camera measurements rely on, in their least form until structured-light
// scanning and acknowledged calibration patterns are part of the program: the scan's projector-and-camera
// interface, the global pattern state the projector shows, the control-step spreading and the cached
// exposure sweep.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "camera/exposure_lock.h"
#include "render/frame.h"
#include "render/show_output.h"

namespace lw {

// One grey camera picture as a scan measures it (w·h bytes, rows top-down).
struct ScanGray {
  std::vector<std::uint8_t> px;
  int w = 0, h = 0;
};

// The projector-and-camera interface of a scan. White and Black show full white or black and return the
// settled camera picture; Log writes a line of the scan's log; Sleep waits. Dots, Gray and Plane belong to
// the scans themselves and stay empty here.
struct scanIO {
  std::function<Result<ScanGray>()> Black, White;
  std::function<Status()> Dots, Gray, Plane;
  std::function<void(const std::string&)> Log;
  std::function<void(std::chrono::milliseconds)> Sleep;
};

// The global pattern state: the picture the projector shows over the show and its token. Guarded by the
// show output's presentation lock; the *Locked forms expect the caller to hold it.
class PatternState {
 public:
  // Makes pic the projected pattern under tok; does nothing while an ambient capture owns the projector's
  // no-light interval.
  void commitImageLocked(std::shared_ptr<const Frame> pic, const PatternToken& tok);
  void commitImage(std::shared_ptr<const Frame> pic, const PatternToken& tok);
  // Removes the pattern (the show is seen again).
  void clearLocked();
  void clear();
  PatternToken tokLocked() const { return tok_; }
  std::shared_ptr<const Frame> imgLocked() const { return img_; }
  // The show output's drawPattern slot (under the presentation lock): paints the pattern over pres.
  std::optional<PatternToken> drawLocked(Frame& pres) const;

  std::atomic<bool> ambientHold{false};

 private:
  // The following fields are protected by showOutput().presMu.
  PatternToken tok_;
  std::shared_ptr<const Frame> img_;
};
PatternState& patternState();

// Records that the projector window painted tok (under the presentation lock), with the camera frame
// counter and the time.
struct PresentStamp {
  PatternToken tok;
  std::int64_t camSeq = 0;
  Clock::TimePoint at{};
};
void stampPresent(const PatternToken& tok, Clock::TimePoint at);
std::optional<PresentStamp> lastPresentStamp();

// Count values spread evenly over the whole steps of [minimum, maximum]: first the minimum, last the
// maximum step, repeats dropped; empty when maximum < minimum or count <= 0.
std::vector<int> controlSteps(int minimum, int maximum, int step, int count);

// The exposure sweep with its process-wide cache keyed by camera and frame size.
SweepOutcome exposureSweepCached(const scanIO& io, const CamSetter& setExposure, const CamSetter& setGain,
                                 const std::vector<int>& exposureSteps, const std::string& key,
                                 const std::vector<int>& gainSteps);
void clearExposureSweepCache();

// The locked camera's sweep for a scan: the camera's sweep with the steps and cached sweep above.
std::string scanSweepCamera(const scanIO& io);

}  // namespace lw
