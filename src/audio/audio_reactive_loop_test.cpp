#include "audio/audio_reactive_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "audio/beat_factor.h"
#include "effects/core/audio_reactive.h"
#include "effects/core/fx_audio.h"
#include "platform/audio_memory.h"
#include "render/player.h"
#include "testing/log_lines.h"
#include "testing/private_pulse.h"

namespace lw {
namespace {

using testing::takeLogLines;

// A click of 30 ms every half second over a quiet room.
std::int16_t clicks(std::int64_t i, int rate) {
  const std::int64_t in = i % (rate / 2);
  return in < rate * 3 / 100 ? static_cast<std::int16_t>(in % 2 ? 16000 : -16000) : static_cast<std::int16_t>(i % 7 - 3);
}

bool waitFor(const std::function<bool()>& pred, int ms = 15000) {  // generous: a loaded machine is slow, a pass is quick
  for (int i = 0; i < ms / 5; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

bool loggedPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

class MicLoop : public ::testing::Test {
 protected:
  std::shared_ptr<MemoryAudioSystem> sys = std::make_shared<MemoryAudioSystem>(realClock());
  void SetUp() override {
    sys->addInput("mic", "Mic", clicks);
    setAudioSystem(sys);
    audioMode = 1;
    takeLogLines();
  }
  void TearDown() override {
    audioToggle(false);
    EXPECT_TRUE(audioLoopWaitIdle(3000));
    setAudioSystem(nullptr);
    setMicLoopHooks({});
  }
  void expectNeutral() {
    EXPECT_FALSE(audioOn.load());
    EXPECT_FALSE(audioLive.load());
    EXPECT_EQ(audioReactiveMulNow(), 1.0);
    EXPECT_EQ(fxAudioInputs().gain.load(), 1.0);
    EXPECT_EQ(currentBPM(), 0);
    const fxAudioFeed& f = fxAudioInputs();
    EXPECT_EQ(f.level.load() + f.buildup.load() + f.transientConf.load(), 0);
    EXPECT_EQ(f.lastBeatNs.load() + f.lastTransientNs.load(), 0);
    EXPECT_EQ(f.bass.load() + f.mid.load() + f.high.load(), 0);
  }
};

TEST_F(MicLoop, OnListensOffGoesNeutralAndRepeatsAreSilent) {
  audioToggle(true);
  ASSERT_TRUE(waitFor([] { return audioLive.load() && audioLevelF() > 0; }));
  audioToggle(true);
  auto lines = takeLogLines();
  EXPECT_EQ(lines, std::vector<std::string>{
                       "Audio-reactive on: the lights follow the microphone (play your music near the laptop). "
                       "Listening at 44100 Hz - kick, hi-hat, buildup and 25ms lookahead detection on."});
  ASSERT_TRUE(waitFor([] { return audioBeatAt.load() != 0; }));
  const double level = audioLevelF();
  audioToggle(false);
  audioToggle(false);
  EXPECT_EQ(takeLogLines(), std::vector<std::string>{"Audio-reactive off."});
  ASSERT_TRUE(audioLoopWaitIdle(3000));
  expectNeutral();
  EXPECT_GT(level, 0);
  EXPECT_GT(audioLevelF(), 0);  // the last level stays readable
  EXPECT_EQ(sys->openCaptures(), 0);
}

TEST_F(MicLoop, PickerAndToggleCommand) {
  audioPick(3);
  EXPECT_EQ(audioMode.load(), 3);
  EXPECT_EQ(audioPickShown(), 3);
  audioToggleCommand();
  EXPECT_EQ(audioPickShown(), 0);
  EXPECT_EQ(audioMode.load(), 3);  // the mode stays for the next switch-on
  audioToggleCommand();
  EXPECT_EQ(audioPickShown(), 3);
  audioPick(0);
  EXPECT_FALSE(audioOn.load());
}

TEST_F(MicLoop, NoSoundServerSaysSoAndStaysOff) {
  setAudioSystem(nullptr);
  ::setenv("PULSE_SERVER", "unix:/nonexistent/native", 1);
  audioToggle(true);
  ASSERT_TRUE(audioLoopWaitIdle(5000));
  auto lines = takeLogLines();
  EXPECT_TRUE(loggedPrefix(lines, "ERROR microphone could not be opened: no sound server is running (")) << lines.size();
  EXPECT_FALSE(audioOn.load());
}

TEST_F(MicLoop, RatesTriedInOrderAndTheirMessages) {
  struct Case {
    std::vector<int> rates;
    std::string line;
  } cases[] = {
      {{16000}, "Audio-reactive on: the lights follow the microphone (play your music near the laptop). Listening at "
                "16000 Hz - kick, hi-hat, buildup and 25ms lookahead detection on."},
      {{8000}, "Audio-reactive on: the lights follow the microphone (play your music near the laptop). Listening at "
               "8000 Hz (this mic is limited - kick and lookahead detection on, hi-hat off)."},
      {{22050}, kMicOpenFailed},
  };
  for (const Case& c : cases) {
    sys->setInputRates("mic", c.rates);
    takeLogLines();
    audioToggle(true);
    ASSERT_TRUE(waitFor([&] { return audioLive.load() || !audioOn.load(); }));
    if (c.line == kMicOpenFailed) {
      ASSERT_TRUE(audioLoopWaitIdle(3000));
      EXPECT_FALSE(audioOn.load());  // the picker shows "Off" again
    }
    auto lines = takeLogLines();
    EXPECT_TRUE(testing::logged(lines, c.line)) << c.line;
    audioToggle(false);
    ASSERT_TRUE(audioLoopWaitIdle(3000));
  }
}

TEST_F(MicLoop, APanicInTheLoopEndsOnlyTheSession) {
  MicLoopHooks h;
  h.vxAudioPCM = [](std::span<const std::int16_t>, int) { throw std::runtime_error("bad block"); };
  setMicLoopHooks(h);
  audioToggle(true);
  ASSERT_TRUE(audioLoopWaitIdle(3000));
  EXPECT_TRUE(testing::logged(takeLogLines(), "ERROR internal in audio: bad block"));
  expectNeutral();
  EXPECT_EQ(sys->openCaptures(), 0);
}

// Run under ThreadSanitizer too (the "concurrency" label), on the memory backend.
class MicLoopConcurrency : public MicLoop {};

TEST_F(MicLoopConcurrency, OnAndOffAHundredTimesLeavesOneTask) {
  for (int i = 0; i < 100; ++i) {
    audioToggle(true);
    audioToggle(false);
  }
  audioToggle(true);
  ASSERT_TRUE(waitFor([] { return audioLive.load(); }));
  EXPECT_EQ(audioLoopTasks(), 1);
  EXPECT_EQ(sys->openCaptures(), 1);
  audioToggle(false);
  ASSERT_TRUE(audioLoopWaitIdle(3000));
  expectNeutral();
  EXPECT_EQ(sys->openCaptures(), 0);
}

// The block work without a device: blocks of rate / 20 samples straight into the processor.
struct Blocks {
  MicBlockProcessor proc{8000};
  int beats = 0;  // every beat the loop heard, whichever detector found it
  std::vector<std::int16_t> loud = std::vector<std::int16_t>(400), quiet = std::vector<std::int16_t>(400, 2);
  Blocks() {
    for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = static_cast<std::int16_t>(i % 2 ? 20000 : -20000);
    // Past the spectrum's first frame, whose first band update always counts as a hit.
    for (int i = 0; i < 16; ++i) feed(quiet);
  }
  bool feed(const std::vector<std::int16_t>& blk) {
    const bool beat = proc.process(blk).beat;
    beats += beat;
    return beat;
  }
  // Quiet blocks, then a loud one every half second until a block gives a beat.
  void untilBeat() {
    for (int i = 0; i < 8; ++i) feed(quiet);
    for (int i = 0; i < 100; ++i) {
      if (feed(i % 10 == 0 ? loud : quiet)) return;
    }
    ADD_FAILURE() << "no beat";
  }
};

TEST_F(MicLoop, MultiplierFollowsEachMode) {
  for (int mode : {1, 2, 3, 4}) {
    audioMode = mode;
    Blocks b;
    takeLogLines();
    const BlockOutcome hit = b.proc.process(b.loud);
    ASSERT_TRUE(hit.beat) << mode;
    const double e = b.proc.envelope();
    const double m = audioReactiveMulNow();
    switch (mode) {
      case 1: EXPECT_DOUBLE_EQ(m, 0.55 + 0.75 * hit.level); break;
      case 2: EXPECT_DOUBLE_EQ(m, 0.85 + 0.45 * e); break;
      case 3: EXPECT_DOUBLE_EQ(m, 0.35 + 1.05 * e); break;
      case 4: EXPECT_DOUBLE_EQ(m, 1.3); break;  // the surge starts at 0 on the hit itself
    }
    if (mode == 4) {
      EXPECT_EQ(takeLogLines(), std::vector<std::string>{"Surge: loud hit heard (loudness 100%)."});
      double most = 0;
      for (int i = 0; i < 40; ++i) {
        b.proc.process(i % 10 == 9 ? b.loud : b.quiet);
        most = std::max(most, audioReactiveMulNow());
      }
      EXPECT_LE(most, 1.6);
      EXPECT_TRUE(takeLogLines().empty());  // no second surge within 6 s
    }
    if (mode == 3) {
      // Past the spectral detector's late kick for the loud block, 20 blocks without a beat.
      const std::vector<std::int16_t> silent(400, 0);
      for (int i = 0; i < 6; ++i) b.proc.process(silent);
      const double e0 = b.proc.envelope();
      for (int i = 0; i < 20; ++i) ASSERT_FALSE(b.proc.process(silent).beat);
      EXPECT_NEAR(b.proc.envelope(), e0 * std::pow(0.93, 20), 1e-12);
      EXPECT_NEAR(audioReactiveMulNow(), 0.35 + 1.05 * e0 * std::pow(0.93, 20), 1e-12);
    }
  }
  EXPECT_NEAR(surge(0.2), 0.5, 1e-12);
  EXPECT_EQ(surge(-0.1) + surge(2.01), 0);
}

TEST_F(MicLoop, BeatsAdvanceTheSceneEveryNBeats) {
  auto p = std::make_shared<Project>();
  p->scenes = std::vector<Scene>(3);
  (*p->scenes)[0].beats_every = 4;
  (*p->scenes)[1].beats_every = 4;
  (*p->scenes)[2].beats_every = 4;
  FakeClock clock;
  std::shared_ptr<Player> pl = newPlayer(p, "", &clock);
  MicLoopHooks h;
  h.player = [pl] { return pl; };
  setMicLoopHooks(h);
  Blocks b;  // made with the hook set: every beat it hears counts, its warm-up's included
  for (int k = 0; k < 8; ++k) {
    b.untilBeat();
    EXPECT_EQ(pl->idx, static_cast<std::size_t>(b.beats / 4 % 3)) << b.beats;
  }
  // A scene without beat steps (and no show-wide default): the counter keeps its value.
  {
    std::lock_guard lk(pl->mu);
    (*p->scenes)[0].beats_every = 0;
    pl->idx = 0;
  }
  b.proc.setBeatCounter(5);
  b.untilBeat();
  EXPECT_EQ(pl->idx, 0u);
  EXPECT_EQ(b.proc.beatCounter(), 5);
  // On a 4-beat scene with the counter at 5, the next beat advances at once and the count starts over.
  {
    std::lock_guard lk(pl->mu);
    pl->idx = 1;
  }
  const int at = b.beats;
  b.untilBeat();
  EXPECT_EQ(pl->idx, 2u);
  EXPECT_EQ(b.proc.beatCounter(), b.beats - at - 1);
}

TEST(MicLoopServer, AClickTrackIntoTheServerSetsTheTempoAndPacesTheShow) {
  testing::PrivatePulse pulse;
  LW_START_PULSE(pulse);
  ASSERT_TRUE(pulse.roomWithMic(44100));
  std::shared_ptr<AudioSystem> sys = audioSystem();
  ASSERT_TRUE(sys);
  auto p = std::make_shared<Project>();
  p->scenes = std::vector<Scene>(1000);
  for (Scene& sc : *p->scenes) sc.beats_every = 4;
  FakeClock clock;
  std::shared_ptr<Player> pl = newPlayer(p, "", &clock);
  MicLoopHooks h;
  h.player = [pl] { return pl; };
  setMicLoopHooks(h);
  std::vector<std::int16_t> track(44100 * 10);  // 10 s of clicks at 120 BPM
  for (std::size_t i = 0; i < track.size(); ++i) track[i] = clicks(static_cast<std::int64_t>(i), 44100);
  audioMode = 2;
  audioToggle(true);
  ASSERT_TRUE(waitFor([] { return audioLive.load(); }));
  std::atomic<bool> playing{true};
  double lowMul = 9, highMul = 0;
  std::thread watch([&] {
    while (playing.load()) {
      lowMul = std::min(lowMul, audioReactiveMulNow());
      highMul = std::max(highMul, audioReactiveMulNow());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(testing::playMono(*sys, "room", 44100, track));
  const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double bpm = currentBPM();
  std::size_t idx;
  {
    std::lock_guard lk(pl->mu);
    idx = pl->idx;
  }
  playing = false;
  watch.join();
  audioToggle(false);
  ASSERT_TRUE(audioLoopWaitIdle(3000));
  setMicLoopHooks({});
  setAudioSystem(nullptr);
  EXPECT_NEAR(bpm, 120, 120 * 0.04);
  // About two beats a second, less the detector's first six blocks: one scene step per four beats.
  const double beats = 2 * std::min(played, 10.0);
  EXPECT_GE(static_cast<double>(idx), std::floor((beats - 3) / 4)) << played;
  EXPECT_LE(static_cast<double>(idx), std::ceil(beats / 4)) << played;
  EXPECT_GE(lowMul, 0.85);  // mode 2: 0.85 + 0.45 x envelope
  EXPECT_LE(highMul, 1.3);
  EXPECT_GT(highMul, 1.25);
}

}  // namespace
}  // namespace lw
