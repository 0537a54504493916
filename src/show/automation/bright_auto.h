// Brightness automation: a project's output setting that pulses the picture or fades each scene in from
// black, built into a one-track keyframe animation and applied to every finished scene frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "project/project.h"
#include "render/frame.h"
#include "show/automation/sequencer.h"

namespace lw {

class Renderer;

// Whether the setting is one the automation runs (false for none).
bool brightAutoValid(const std::optional<BrightAuto>& b);
// The one-line description: "Off", the invalid note, or the pulse or fade-in text.
std::string brightAutoLabel(const std::optional<BrightAuto>& b);
// A new sequencer with the "bright" track of the setting.
std::shared_ptr<AutomationSequencer> brightAutoSequencer(const BrightAuto& b);
// The next setting of the built-in list; none after the last entry or for a setting not in the list.
std::optional<BrightAuto> nextBrightAuto(const std::optional<BrightAuto>& cur);

// Scales the B, G and R bytes of every whole pixel by m/256 (m in 0..256).
void scaleFrameBGR(Frame& f, std::uint32_t m);

// The animation built for one renderer's setting. Used on the render task under the player's mutex.
class BrightAutoState {
 public:
  // The factor 0..1 at scene time t; logs an invalid setting once per run of invalidity.
  double factor(const std::optional<BrightAuto>& setting, double t);
  // Dims the frame in place by the factor; a factor of 1 leaves it untouched.
  void apply(const std::optional<BrightAuto>& setting, Frame& f, double t);

 private:
  std::shared_ptr<AutomationSequencer> autoSeq;
  std::optional<BrightAuto> autoKey;
  bool autoBad = false;
};

// The player's service: the renderer's project setting applied with that renderer's own cached state.
void applyBrightAutoFinal(const Renderer& r, Frame& f, double t);

}  // namespace lw
