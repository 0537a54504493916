#include "show/timeline/show_trims.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/checked_cast.h"
#include "base/format.h"
#include "base/hook_slot.h"
#include "base/log.h"
#include "effects/core/audio_reactive.h"
#include "effects/core/fx_audio.h"

namespace lw {

namespace {

HookSlot<ShowTrimHooks>& hooks() {
  static HookSlot<ShowTrimHooks> s;
  return s;
}

float loadF(const std::atomic<std::uint32_t>& a) { return std::bit_cast<float>(a.load(std::memory_order_relaxed)); }
void storeF(std::atomic<std::uint32_t>& a, float v) { a.store(std::bit_cast<std::uint32_t>(v), std::memory_order_relaxed); }

std::int64_t percentOf(double v) { return truncToI64(std::round(v * 100)); }

}  // namespace

void ShowTrims::SetMasterDimmer(float level) {
  if (!std::isnan(level)) level = std::clamp(level, 0.1f, 1.0f);
  storeF(dimmer_, level);
}

float ShowTrims::GetMasterDimmer() const {
  const float v = loadF(dimmer_);
  return v > 0 ? v : 1.0f;  // also NaN
}

TrimRGB ShowTrims::ApplyMasterShowTrim(float r, float g, float b) const {
  const float d = GetMasterDimmer();
  TrimRGB o{r * d, g * d, b * d};
  if (GetSafePeakLimiter()) {
    o.r = std::min(o.r, 0.85f);
    o.g = std::min(o.g, 0.85f);
    o.b = std::min(o.b, 0.85f);
  }
  return o;
}

void ShowTrims::SetCrossfadeDuration(float s) {
  if (s < 0) s = 0;
  if (s > 5) s = 5;
  storeF(crossfade_, s);
}

float ShowTrims::GetCrossfadeDuration() const { return loadF(crossfade_); }

void ShowTrims::SetRoomEQTargetPreset(int i) {
  if (i < 0 || i >= static_cast<int>(roomEQTargetNames.size())) i = 0;
  eq_.store(i, std::memory_order_relaxed);
}

double ShowTrims::RecordBeatTap(Clock::TimePoint at) {
  std::lock_guard lk(tapMu);
  if (!taps.empty() && at - taps.back() > std::chrono::milliseconds(2500)) taps.clear();
  taps.push_back(at);
  while (taps.size() > 5) taps.pop_front();
  if (taps.size() >= 2) {
    const double interval = std::chrono::duration<double>(taps.back() - taps.front()).count() /
                            static_cast<double>(taps.size() - 1);
    if (interval > 0.25 && interval < 2) {
      bpm_.store(std::round(60 / interval), std::memory_order_relaxed);
      fxAudioInputs().tapBPM.store(bpm_.load(std::memory_order_relaxed));  // the effects' fallback tempo
    }
  }
  return bpm_.load(std::memory_order_relaxed);
}

bool ShowTrims::dropStep(double level, double beatAgoSec) {
  double avg = 0;
  {
    std::lock_guard lk(dropMu);
    if (!dropHasAvg) {
      dropAvg = level;
      dropHasAvg = true;
    }
    dropAvg = 0.97 * dropAvg + 0.03 * level;
    avg = dropAvg;
  }
  return beatAgoSec < 4 && level < 0.65 * avg && level < 0.25;
}

ShowTrims& showTrims() {
  static ShowTrims* t = new ShowTrims;
  return *t;
}

void setShowTrimHooks(ShowTrimHooks h) { hooks().set(std::move(h)); }

void SetRoomEQTargetPreset(int i) {
  showTrims().SetRoomEQTargetPreset(i);
  const auto h = hooks().get();
  if (h->applyRoomEQTarget) h->applyRoomEQTarget(showTrims().GetRoomEQTargetPreset());
}

bool beatDropDetected(const Clock& clock) {
  if (!audioOn.load()) return false;
  const double level = audioLevel.load();
  const std::int64_t last = audioBeatAt.load();
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(clock.wallNow().time_since_epoch()).count();
  const double ago = last == 0 ? 1e9 : static_cast<double>(now - last) / 1e9;
  return showTrims().dropStep(level, ago);
}

std::string RoomSenseTelemetrySummary() {
  const auto h = hooks().get();
  const bool gpu = h->hybridGPU && h->hybridGPU();
  const bool know = h->knowledgeLoaded && h->knowledgeLoaded();
  return format("%s | %s | Dimmer %d%% | %.0f BPM", gpu ? "GPU+CPU" : "CPU", know ? "VadoviVI+Depth" : "Outline",
                percentOf(showTrims().GetMasterDimmer()), showTrims().CurrentTempoBPM());
}

std::string trimButtonLabel(int id) {
  ShowTrims& t = showTrims();
  switch (id) {
    case 24600: return format("Master Dimmer: %d%% (cycle)", percentOf(t.GetMasterDimmer()));
    case 24601: return t.GetSafePeakLimiter() ? "Safe-Peak Limiter: ON (<=85%)" : "Safe-Peak Limiter: OFF";
    case 24602: return format("Scene Crossfade: %.1fs (cycle)", static_cast<double>(t.GetCrossfadeDuration()));
    case 24603: return format("Tap Tempo: %.0f BPM (tap)", t.CurrentTempoBPM());
    case 24604:
      return "Room EQ Target: " +
             std::string(roomEQTargetNames[static_cast<std::size_t>(std::clamp(t.GetRoomEQTargetPreset(), 0, 2))]);
    default: return "";
  }
}

bool trimCommand(int id, Clock::TimePoint now) {
  ShowTrims& t = showTrims();
  switch (id) {
    case 24600: {
      const float d = t.GetMasterDimmer();
      t.SetMasterDimmer(d >= 0.99f ? 0.25f : d + 0.25f);
      logf("Show Dimmer set to %d%%", percentOf(t.GetMasterDimmer()));
      return true;
    }
    case 24601:
      t.SetSafePeakLimiter(!t.GetSafePeakLimiter());
      logf("Safe-Peak Limiter: %v", t.GetSafePeakLimiter());
      return true;
    case 24602: {
      const float c = t.GetCrossfadeDuration();
      t.SetCrossfadeDuration(c < 0.2f ? 0.5f : c < 1 ? 1.5f : c < 2.5f ? 3.0f : 0.0f);
      logf("Scene Crossfade set to %.1fs", static_cast<double>(t.GetCrossfadeDuration()));
      return true;
    }
    case 24603:
      logf("Tap Tempo: %.0f BPM", t.RecordBeatTap(now));
      return true;
    case 24604:
      SetRoomEQTargetPreset((t.GetRoomEQTargetPreset() + 1) % static_cast<int>(roomEQTargetNames.size()));
      logf("Room EQ Target Curve: %s", std::string(roomEQTargetNames[static_cast<std::size_t>(t.GetRoomEQTargetPreset())]));
      return true;
    default: return false;
  }
}

}  // namespace lw
