// The audio snapshot the renderer takes once per frame and copies into every surface's effect context.
// It does no signal processing: it shapes the latest values the microphone analysis published.
#pragma once

#include <atomic>
#include <cstdint>

#include "effects/core/fx_ctx.h"

namespace lw {

// The published values the snapshot reads, one atomic each; the microphone capture loop writes them after
// each block, the show controls the tap tempo. Times are ns since 1970, 0 for none.
struct fxAudioFeed {
  std::atomic<bool> micRunning{false};
  std::atomic<double> gain{1.0};  // the loudness multiplier for effects; 1 when nothing drives it
  std::atomic<double> level{0}, buildup{0}, transientConf{0};
  std::atomic<std::int64_t> lastBeatNs{0}, lastTransientNs{0};
  std::atomic<double> bass{0}, mid{0}, high{0};
  std::atomic<double> micBPM{0};  // 0 when no tempo was published lately
  std::atomic<double> tapBPM{0};
};

// The process-wide feed.
fxAudioFeed& fxAudioInputs();

// clamp01((gain - 0.85) / 0.75) of the feed.
double fxAudioPulse(const fxAudioFeed& feed);
double fxAudioPulse();

// wallNs: the frame's wall time (0: the system clock now); t: scene time in seconds. While exporting only
// BeatPhase and BPM are set.
fxAudio fxCaptureAudioSnapshot(const fxAudioFeed& feed, std::int64_t wallNs, bool exporting, double t);
fxAudio fxCaptureAudioSnapshot(std::int64_t wallNs, bool exporting, double t);

}  // namespace lw
