// Audio-reactive mode: a background task records the default microphone in 50 ms blocks, runs the beat
// detectors over every block, advances the show on beats when the scene asks for it, and publishes level,
// beat time, build-up, tempo, lookahead and the intensity multiplier (effects/core/audio_reactive.h).
// Switching off stops the task and returns the published values to neutral.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/audio_lookahead.h"
#include "audio/beat.h"
#include "audio/beatflux.h"
#include "audio/showaudio/spectrum.h"

namespace lw {

class Player;

// What the loop hands to its neighbours; an empty hook is skipped.
struct MicLoopHooks {
  std::function<std::shared_ptr<Player>()> player;  // the application's player, or none
  std::function<void(std::span<const std::int16_t>, int rate)> vxAudioPCM;
  std::function<void(const std::array<float, Spectrum::kBands>&)> vxAudioBands;
  std::function<bool(std::span<const std::int16_t>, int rate)> clapFeed;
  // Runs the action as the clap trigger's mode says and returns what it did ("next scene", "burst", "").
  std::function<std::string(const std::function<void()>& action)> clapAct;
};
void setMicLoopHooks(MicLoopHooks h);

struct BlockOutcome {
  bool beat = false;
  double level = 0;
};

// The work of one capture session over its blocks: the detectors, the beat envelope, the beat-advance
// counter and the surge time. Allocated once per session.
class MicBlockProcessor {
 public:
  explicit MicBlockProcessor(int rate);
  // One block of rate / 20 samples: every beat source, the hand-offs, the beat handling and the published
  // values.
  BlockOutcome process(std::span<const std::int16_t> block);

  int rate() const { return rate_; }
  double envelope() const { return envelope_; }
  std::int64_t beatCounter() const { return counter_; }
  void setBeatCounter(std::int64_t c) { counter_ = c; }

 private:
  void spectrumStep(bool& beat);
  void beatStep(bool beat);
  void levelStep(bool beat, double level);

  int rate_;
  beatDet det_;
  Spectrum spec_;
  spectralBeat flux_;
  PredictiveAudioBuffer ahead_;
  std::vector<float> conv_;
  double envelope_ = 0;
  std::int64_t counter_ = 0;
  std::int64_t lastSurgeNs_ = 0;  // 0: none yet
  std::int64_t samples_ = 0;      // samples processed in this session
  std::int64_t lastBeatSample_ = -(std::int64_t{1} << 40);  // samples_ at the last beat
};

// The loud-hit envelope s seconds after a loud hit: a smoothstep rise over 0.4 s, a smoothstep fall over
// the next 1.6 s, 0 outside 0..2 s.
double surge(double s);

// Switches audio-reactive mode on or off (the GUI thread's call).
void audioToggle(bool on);
// The control window's audio-reactive picker: item n above 0 stores n as the mode and switches on, item 0
// switches off. It shows the mode while audio-reactive mode is on, item 0 otherwise.
void audioPick(int item);
int audioPickShown();
// The audio-reactive toggle command: the opposite of what is on.
void audioToggleCommand();

// How many capture tasks exist right now (a stopping one included).
int audioLoopTasks();
// Waits up to the given milliseconds until no capture task is left; true when none is.
bool audioLoopWaitIdle(int ms);

// The first listening message's rate threshold and the texts of the loop.
inline constexpr const char* kMicOpenFailed =
    "ERROR microphone could not be opened. Check the system sound settings (input device and mute), then try again.";

}  // namespace lw
