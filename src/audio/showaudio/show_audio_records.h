// The plain values that travel through the show-audio chain: the receipt a rendered frame carries to the
// audio worker (with its activity entries and the dark receipt) and the selection the worker mixes from.
// The user's settings are `showAudioSettings` in base/settings.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lw {

// The showcase demo's soundtrack and narration; only its readiness is read by the selection.
struct demoRoomAudio {
  bool ready = false;
};

// Monotonic instant; zero (the epoch of the clock) means "not set".
using ShowAudioTime = std::chrono::steady_clock::time_point;

// How strongly one sounding effect showed on a frame.
struct showAudioSFXActivity {
  std::string FxID;
  std::uint64_t Changed = 0;  // changed channel values summed over the effect's candidates
  std::uint64_t Pix = 0;
  double Intensity = 0;       // the largest intensity among its candidates
  bool operator==(const showAudioSFXActivity&) const = default;
};

struct showAudioReceipt {
  std::vector<std::string> PlayedFX;
  std::string Epoch;  // empty on a dark receipt
  std::shared_ptr<const demoRoomAudio> Demo;
  std::uintptr_t Output = 0;
  std::uint64_t OutputGeneration = 0;
  std::string PlayID;
  std::uint64_t Sequence = 0;
  ShowAudioTime PaintedAt{};
  double SceneSeconds = 0;
  std::vector<std::string> FX;  // sorted ascending by bytes
  std::vector<showAudioSFXActivity> Activity;
  bool Paused = false, Blackout = false, Calibration = false, Export = false, Focus = false;
  bool SafetyDark = false;
  bool VoiceActive = false;
};

// The receipt of a frame that must be silent: everything empty except SafetyDark.
inline showAudioReceipt darkShowAudioReceipt() {
  showAudioReceipt r;
  r.SafetyDark = true;
  return r;
}

struct showAudioSelection {
  std::string Epoch;
  std::string Family;
  std::shared_ptr<const demoRoomAudio> Demo;
  double SceneSeconds = 0;
  double Gain = 0;
  bool Off = false;
  std::string Reason;  // empty when Off is false
  ShowAudioTime PaintedAt{};
};

}  // namespace lw
