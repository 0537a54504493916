#include "audio/audio_reactive_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "audio/audio_stops.h"
#include "base/checked_cast.h"
#include "base/hook_slot.h"
#include "base/log.h"
#include "base/task.h"
#include "effects/core/audio_reactive.h"
#include "effects/core/fx_audio.h"
#include "platform/audio_device.h"
#include "render/player.h"

namespace lw {
namespace {

HookSlot<MicLoopHooks>& hooksSlot() {
  static auto* s = new HookSlot<MicLoopHooks>();
  return *s;
}

constexpr std::array<int, 3> kRates = {44100, 16000, 8000};

// The sessions: the token of the newest one, the newest task, and the count of live tasks.
struct Sessions {
  std::mutex mu;  // guards token changes together with audioOn, and `last`
  std::atomic<std::uint64_t> token{0};
  Task last;
  std::mutex countMu;  // guards live
  std::condition_variable countCv;
  int live = 0;
};

Sessions& sessions() {
  static auto* s = new Sessions();
  return *s;
}

bool current(std::uint64_t token) { return sessions().token.load() == token; }

void setLive(bool on) {
  audioLive.store(on);
  fxAudioInputs().micRunning.store(on);
}

// The neutral state of a finished session (the snapshot copies, tempo, multiplier and flags).
void clearSessionValues() {
  audioSessionStart();  // the tempo and the snapshot copies
  setLive(false);
  audioOn.store(false);
  setAudioMul(1.0);
}

double smoothstep01(double x) { return x * x * (3 - 2 * x); }

}  // namespace

void setMicLoopHooks(MicLoopHooks h) { hooksSlot().set(std::move(h)); }

double surge(double s) {
  if (!(s >= 0) || s > 2) return 0;
  if (s < 0.4) return smoothstep01(s / 0.4);
  return 1 - smoothstep01((s - 0.4) / 1.6);
}

MicBlockProcessor::MicBlockProcessor(int rate)
    : rate_(rate), spec_(rate), flux_(newSpectralBeat()), ahead_(rate, 120), conv_(static_cast<std::size_t>(rate / 20)) {}

BlockOutcome MicBlockProcessor::process(std::span<const std::int16_t> block) {
  samples_ += static_cast<std::int64_t>(block.size());
  const auto [energyBeat, level] = det_.feed(block, rate_);
  bool beat = energyBeat;
  conv_.resize(block.size());
  for (std::size_t i = 0; i < block.size(); ++i) conv_[i] = static_cast<float>(block[i]) / 32768.0f;
  ahead_.PushSamples(conv_);
  const Anticipation a = ahead_.DetectTransientAnticipation(25);
  fxAudioInputs().transientConf.store(a.confidence);
  if (a.transient && a.confidence > 0.35) {
    fxAudioInputs().lastTransientNs.store(tempoNow());
    beat = true;
  }
  const auto hooks = hooksSlot().get();
  if (hooks->vxAudioPCM) hooks->vxAudioPCM(block, rate_);
  if (hooks->clapFeed && hooks->clapFeed(block, rate_) && hooks->clapAct) {
    const std::string what = hooks->clapAct([&hooks] {
      if (auto pl = hooks->player ? hooks->player() : nullptr) pl->BeatNext();
    });
    logf("Clap heard: %s.", what);
  }
  if (spec_.push(block)) spectrumStep(beat);
  beatStep(beat);
  levelStep(beat, level);
  return {beat, level};
}

void MicBlockProcessor::spectrumStep(bool& beat) {
  const auto& bands = spec_.bands();
  flux_.update(spec_, bands, spec_.lastPushFrames());
  double sum[3] = {0, 0, 0};
  int count[3] = {0, 0, 0};
  for (int i = 0; i < Spectrum::kBands; ++i) {
    const double f = Spectrum::bandFreq(i);
    const int g = f < 250 ? 0 : f < 2000 ? 1 : 2;
    sum[g] += bands[static_cast<std::size_t>(i)];
    ++count[g];
  }
  if (count[0] > 0 && count[1] > 0 && count[2] > 0) {
    hmPublishLevels(sum[0] / count[0], sum[1] / count[1], sum[2] / count[2]);
  }
  const auto hooks = hooksSlot().get();
  if (hooks->vxAudioBands) hooks->vxAudioBands(bands);
  audioBuildup.store(flux_.Buildup);
  fxAudioInputs().buildup.store(flux_.Buildup);
  // The kick tempo replaces the energy detector's only where its clock is the finer one (an analyser hop
  // shorter than a block, above 20,480 Hz), and only while the energy detector hears a tempo too: alone it
  // reads a tempo into the random flux of a steady tone, a quiet room or noise.
  if (flux_.BPM > 0 && det_.bpmEst() > 0 && Spectrum::kHop * 20 < rate_) publishBPM(flux_.BPM);
  // A kick is seen half an analysis window late (up to a quarter second at 8 kHz): within that lag of a beat
  // already flagged it is the same hit.
  if (flux_.Kick && samples_ - lastBeatSample_ > Spectrum::kSize / 2 + rate_ / 20) beat = true;
}

void MicBlockProcessor::beatStep(bool beat) {
  if (!beat) {
    envelope_ *= 0.93;
    return;
  }
  lastBeatSample_ = samples_;
  const std::int64_t now = tempoNow();
  audioBeatAt.store(now);
  fxAudioInputs().lastBeatNs.store(now);
  const auto hooks = hooksSlot().get();
  if (auto pl = hooks->player ? hooks->player() : nullptr) {
    const std::int64_t n = beatsForScene(*pl);
    if (n > 0 && ++counter_ >= n) {
      pl->BeatNext();
      counter_ = 0;
    }
  }
  envelope_ = 1;
}

void MicBlockProcessor::levelStep(bool beat, double level) {
  audioLevel.store(level);
  fxAudioInputs().level.store(level);
  const double e = envelope_;
  double mul;
  switch (audioMode.load()) {
    case 2: mul = 0.85 + 0.45 * e; break;
    case 3: mul = 0.35 + 1.05 * e; break;
    case 4: {
      const std::int64_t now = tempoNow();
      if (beat && level > 0.25 && (lastSurgeNs_ == 0 || now - lastSurgeNs_ > 6'000'000'000)) {
        logf("Surge: loud hit heard (loudness %d%%).", truncToI64(level * 100));
        lastSurgeNs_ = now;
      }
      const double s = lastSurgeNs_ == 0 ? -1 : static_cast<double>(now - lastSurgeNs_) / 1e9;
      mul = std::min(1.6, (0.85 + 0.45 * e) * (1 + 0.7 * surge(s)));
      break;
    }
    default: mul = 0.55 + 0.75 * level;
  }
  setAudioMul(mul);
}

namespace {

// Ends a session on every way out, a throw included: the capture is stopped, emptied and closed, and the
// published values go neutral unless a newer session owns them.
class SessionEnd {
 public:
  explicit SessionEnd(std::uint64_t token) : token_(token) {}
  ~SessionEnd() {
    if (cap) {
      (void)cap->flush();
      (void)cap->close();
    }
    std::lock_guard lk(sessions().mu);
    if (current(token_)) clearSessionValues();
  }
  SessionEnd(const SessionEnd&) = delete;
  SessionEnd& operator=(const SessionEnd&) = delete;
  std::unique_ptr<AudioCapture> cap;

 private:
  std::uint64_t token_;
};

bool keepListening(std::uint64_t token) {
  if (!audioOn.load() || !current(token)) return false;
  const std::uint64_t stop = audioReactiveStop().tryTake();
  return stop != token;  // a stale request for an older session is simply used up
}

void audioLoop(std::uint64_t token) {
  SessionEnd end(token);
  if (!current(token)) return;
  std::string why;
  std::shared_ptr<AudioSystem> sys = audioSystem(&why);
  if (!sys) {
    logf("ERROR microphone could not be opened: no sound server is running (%s).", why);
    return;
  }
  int rate = 0;
  for (int r : kRates) {
    if (auto c = sys->openCapture("", r)) {
      end.cap = std::move(*c);
      rate = r;
      break;
    }
  }
  if (!end.cap) {
    logf("%s", kMicOpenFailed);
    return;
  }
  (void)end.cap->start();
  {
    std::lock_guard lk(sessions().mu);
    if (!current(token)) return;
    audioSessionStart();
    setLive(true);
  }
  MicBlockProcessor proc(rate);
  if (rate >= 16000) {
    logf("Audio-reactive on: the lights follow the microphone (play your music near the laptop). Listening at %d "
         "Hz - kick, hi-hat, buildup and 25ms lookahead detection on.",
         rate);
  } else {
    logf("Audio-reactive on: the lights follow the microphone (play your music near the laptop). Listening at %d "
         "Hz (this mic is limited - kick and lookahead detection on, hi-hat off).",
         rate);
  }
  std::vector<std::int16_t> block(static_cast<std::size_t>(rate / 20));
  std::size_t fill = 0;
  bool noted = false;
  while (keepListening(token)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (;;) {
      auto got = end.cap->read(std::span(block).subspan(fill));
      if (!got) {
        if (!noted) logf("NOTE: microphone buffer %d was not queued (%v).", 0, got.error());
        noted = true;
        break;
      }
      fill += got->samples;
      if (fill == block.size()) {
        proc.process(block);
        fill = 0;
        continue;
      }
      break;
    }
  }
}

}  // namespace

void audioToggle(bool on) {
  Sessions& s = sessions();
  std::lock_guard lk(s.mu);
  if (audioOn.load() == on) return;
  const std::uint64_t token = s.token.load() + 1;
  s.token.store(token);
  if (!on) {
    clearSessionValues();
    audioReactiveStop().tryPut(token - 1);
    logf("Audio-reactive off.");
    return;
  }
  audioSessionStart();
  audioOn.store(true);
  {
    std::lock_guard c(s.countMu);
    ++s.live;
  }
  Task prev = s.last;
  s.last = goTask("audio", [token, prev] {
    prev.wait();  // one capture at a time: the previous session's task ends first
    runGuarded("audio", [token] { audioLoop(token); }, FailureLog::InternalError);
    Sessions& ss = sessions();
    std::lock_guard c(ss.countMu);
    --ss.live;
    ss.countCv.notify_all();
  });
}

void audioPick(int item) {
  if (item > 0) {
    audioMode.store(item);
    audioToggle(true);
  } else {
    audioToggle(false);
  }
}

int audioPickShown() { return audioOn.load() ? audioMode.load() : 0; }

void audioToggleCommand() { audioToggle(!audioOn.load()); }

int audioLoopTasks() {
  std::lock_guard c(sessions().countMu);
  return sessions().live;
}

bool audioLoopWaitIdle(int ms) {
  Sessions& s = sessions();
  std::unique_lock c(s.countMu);
  return s.countCv.wait_for(c, std::chrono::milliseconds(ms), [&] { return s.live == 0; });
}

}  // namespace lw
