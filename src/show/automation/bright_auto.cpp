#include "show/automation/bright_auto.h"

#include <array>
#include <cmath>
#include <map>
#include <mutex>

#include "base/checked_cast.h"
#include "base/format.h"
#include "base/log.h"
#include "render/renderer.h"

namespace lw {

namespace {

const std::array<BrightAuto, 4>& builtIn() {
  static const std::array<BrightAuto, 4> list{{{"fadein", 3, 0}, {"fadein", 8, 0}, {"pulse", 4, 0.3}, {"pulse", 8, 0.5}}};
  return list;
}

bool same(const BrightAuto& a, const BrightAuto& b) {
  return a.preset == b.preset && a.secs == b.secs && a.depth == b.depth;
}

}  // namespace

bool brightAutoValid(const std::optional<BrightAuto>& b) {
  if (!b) return false;
  if (!std::isfinite(b->secs)) return false;
  if (b->preset == "pulse") return b->secs >= 0.5 && b->secs <= 600 && std::isfinite(b->depth) && b->depth >= 0 && b->depth <= 1;
  if (b->preset == "fadein") return b->secs > 0 && b->secs <= 600;
  return false;
}

std::string brightAutoLabel(const std::optional<BrightAuto>& b) {
  if (!b) return "Off";
  if (!brightAutoValid(b)) return "INVALID settings - ignored, saved brightness applies";
  if (b->preset == "pulse") return format("Slow pulse every %gs, dims by %d%%", b->secs, truncToI64(std::round(b->depth * 100)));
  return format("Fade in over %gs at each scene start", b->secs);
}

std::shared_ptr<AutomationSequencer> brightAutoSequencer(const BrightAuto& b) {
  auto seq = NewAutomationSequencer();
  auto track = seq->AddTrack("bright", "Brightness", "output.brightness");
  if (b.preset == "pulse") {
    track->AddKeyframe({0, 1.0});
    track->AddKeyframe({b.secs / 2, 1 - b.depth});
    track->AddKeyframe({b.secs, 1.0});
    track->LoopMode = 1;
  } else {
    track->AddKeyframe({0, 0.0});
    track->AddKeyframe({b.secs, 1.0});
    track->LoopMode = 0;
  }
  return seq;
}

std::optional<BrightAuto> nextBrightAuto(const std::optional<BrightAuto>& cur) {
  const auto& list = builtIn();
  if (!cur) return list.front();
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    if (same(list[i], *cur)) return list[i + 1];
  }
  return std::nullopt;
}

void scaleFrameBGR(Frame& f, std::uint32_t m) {
  for (std::size_t i = 0; i + 2 < f.Pix.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) f.Pix[i + c] = static_cast<std::uint8_t>((f.Pix[i + c] * m) >> 8);
  }
}

double BrightAutoState::factor(const std::optional<BrightAuto>& setting, double t) {
  if (!setting) {
    autoSeq.reset();
    autoKey.reset();
    autoBad = false;
    return 1;
  }
  if (!brightAutoValid(setting)) {
    if (!autoBad) {
      autoBad = true;
      logf("Brightness automation: IGNORED - invalid settings (%s, %gs). Output runs at full saved brightness.",
           setting->preset, setting->secs);
    }
    return 1;
  }
  autoBad = false;
  if (!autoSeq || !autoKey || !same(*autoKey, *setting)) {
    autoSeq = brightAutoSequencer(*setting);
    autoKey = setting;
  }
  if (!std::isfinite(t)) return 1;
  const auto track = autoSeq->GetTrack("bright");
  const double v = track ? track->Evaluate(t < 0 ? 0 : t) : 1;
  if (std::isnan(v)) return 1;
  return std::clamp(v, 0.0, 1.0);
}

void BrightAutoState::apply(const std::optional<BrightAuto>& setting, Frame& f, double t) {
  const double k = factor(setting, t);
  if (k >= 1) return;
  scaleFrameBGR(f, static_cast<std::uint32_t>(std::clamp<std::int64_t>(truncToI64(256 * k + 0.5), 0, 256)));
}

void applyBrightAutoFinal(const Renderer& r, Frame& f, double t) {
  // One cached animation per renderer, for the few renderers alive at a time (the player's, a preview's).
  static std::mutex mu;
  static std::map<std::uint64_t, BrightAutoState> states;
  std::lock_guard lk(mu);
  auto it = states.find(r.serial);
  if (it == states.end()) {
    if (states.size() >= 8) states.erase(states.begin());  // the oldest serial
    it = states.emplace(r.serial, BrightAutoState{}).first;
  }
  const std::optional<BrightAuto> none;
  it->second.apply(r.P ? r.P->output.brightauto : none, f, t);
}

}  // namespace lw
