#include "effects/core/fx_audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "effects/core/fx_math.h"

namespace lw {
namespace {

double nonNeg(double x) { return std::isfinite(x) && x > 0 ? x : 0; }
double unit(double x) { return std::isfinite(x) ? clamp01(x) : 0; }

}  // namespace

fxAudioFeed& fxAudioInputs() {
  static fxAudioFeed f;
  return f;
}

double fxAudioPulse(const fxAudioFeed& feed) { return unit((feed.gain.load() - 0.85) / 0.75); }
double fxAudioPulse() { return fxAudioPulse(fxAudioInputs()); }

fxAudio fxCaptureAudioSnapshot(const fxAudioFeed& feed, std::int64_t wallNs, bool exporting, double t) {
  double bpm = feed.micBPM.load();
  if (!(bpm > 0)) bpm = feed.tapBPM.load();
  if (!(bpm > 0) || !std::isfinite(bpm)) bpm = 120;
  double phase = std::isfinite(t) ? std::fmod(t * bpm / 60, 1.0) : 0;
  if (phase < 0) phase += 1;
  if (phase >= 1) phase = 0;  // -tiny + 1 rounds to 1

  fxAudio quiet;
  quiet.BeatPhase = phase;
  quiet.BPM = bpm;
  if (exporting) return quiet;

  double bass = nonNeg(feed.bass.load()), mid = nonNeg(feed.mid.load()), high = nonNeg(feed.high.load());
  double level = nonNeg(feed.level.load());
  double buildup = unit(feed.buildup.load());
  double conf = unit(feed.transientConf.load());
  std::int64_t lastBeat = feed.lastBeatNs.load(), lastTransient = feed.lastTransientNs.load();
  double gain = feed.gain.load();
  double pulse = fxAudioPulse(feed);

  bool active = feed.micRunning.load() || gain != 1 || level > 0 || bass > 0 || mid > 0 || high > 0 ||
                buildup > 0 || conf > 0;
  if (!active) return quiet;

  fxAudio a = quiet;
  a.Level = clamp01(std::max(level, pulse));
  a.Bass = clamp01(bass);
  a.Mid = clamp01(mid);
  a.High = clamp01(high);

  std::int64_t now = wallNs;
  if (now == 0) {
    now = std::chrono::duration_cast<std::chrono::nanoseconds>(
              std::chrono::system_clock::now().time_since_epoch())
              .count();
  }

  pulse *= 0.65;
  if (lastBeat >= 1 && lastBeat <= now) {
    double dt = static_cast<double>(now - lastBeat) / 1e9;
    if (dt < 0.45) {
      pulse = std::max(pulse, std::exp(-6.5 * dt));
      a.HasBeat = dt < 0.12;
    }
  }
  bool imminent = conf > 0.35;
  if (!imminent && lastTransient > 0 && lastTransient <= now &&
      static_cast<double>(now - lastTransient) / 1e9 < 0.08) {
    imminent = true;
    conf = std::max(conf, 0.5);
  }
  if (imminent && conf > pulse) pulse = conf;
  a.BeatPulse = clamp01(pulse);
  a.Spatial = {2 * clamp01(0.45 * (a.High - a.Bass) + 0.5) - 1, 2 * clamp01(0.8 * buildup + 0.2) - 1,
               2 * clamp01(0.65 * a.Mid + 0.35) - 1};
  a.TransientConf = conf;
  a.Buildup = buildup;
  a.TransientImminent = imminent;
  a.HasAudio = true;
  return a;
}

fxAudio fxCaptureAudioSnapshot(std::int64_t wallNs, bool exporting, double t) {
  return fxCaptureAudioSnapshot(fxAudioInputs(), wallNs, exporting, t);
}

}  // namespace lw
