#include "audio/showaudio/show_audio_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/audio_device.h"
#include "testing/private_pulse.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

// A private daemon with the stereo sink "show" as default output and one microphone per side of its monitor.
struct ShowSink {
  testing::PrivatePulse pulse;
  std::shared_ptr<AudioSystem> sys;
  std::string setUp() {
    if (!pulse.nullSink("show", "Show Speakers", 44100, 2, "front-left,front-right") ||
        !pulse.remapMic("left", "Left", "show", 44100, 1, "front-left") ||
        !pulse.remapMic("right", "Right", "show", 44100, 1, "front-right") ||
        !pulse.pactl({"set-default-sink", "show"})) {
      return "pactl failed";
    }
    auto s = makePulseAudioSystem();
    if (!s) return s.error().message();
    sys = *s;
    return "";
  }
};

TEST(ShowAudioDevice, SlotsBlocksFullRingAndReset) {
  ShowSink sink;
  LW_START_PULSE(sink.pulse);
  ASSERT_EQ(sink.setUp(), "");
  for (int n : {1, 9}) {
    auto d = newShowAudioDeviceSlots(*sink.sys, n);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message(), "invalid bounded audio queue");
  }
  auto eight = newShowAudioDeviceSlots(*sink.sys, 8);
  ASSERT_TRUE(eight) << eight.error().message();
  EXPECT_EQ((*eight)->endpoint(), "{pulse}.show");
  EXPECT_TRUE((*eight)->close());
  EXPECT_TRUE((*eight)->close());  // closing twice is fine
  EXPECT_EQ((*eight)->endpoint(), "");

  auto d = newShowAudioDevice(*sink.sys);
  ASSERT_TRUE(d) << d.error().message();
  showAudioDevice& dev = **d;
  for (std::size_t n : {1763u, 1766u}) {
    std::vector<std::int16_t> odd(n);
    auto w = dev.write(odd);
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error().message(), "audio buffer must be exactly 20ms stereo PCM");
  }
  std::vector<std::int16_t> block(kShowAudioBlockSamples, 100);
  // The ring holds two blocks: a third quick write is refused without an error, and a reset frees both.
  EXPECT_EQ(dev.write(block).value_or(false), true);
  EXPECT_EQ(dev.write(block).value_or(false), true);
  auto third = dev.write(block);
  ASSERT_TRUE(third) << third.error().message();
  EXPECT_FALSE(*third);
  EXPECT_FALSE(dev.drained());
  ASSERT_TRUE(dev.reset());
  EXPECT_EQ(dev.write(block).value_or(false), true);
  EXPECT_EQ(dev.write(block).value_or(false), true);
  ASSERT_TRUE(dev.close());
  auto closed = dev.write(block);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().message(), "audio device unavailable");
  EXPECT_TRUE(dev.drained());
}

std::vector<std::int16_t> tone(double hz, int frames, double amp) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) v[i] = static_cast<std::int16_t>(std::lround(amp * 32767 * std::sin(2 * std::numbers::pi * hz * i / 44100)));
  return v;
}

// Where `want` starts in `got` and how many samples of it follow unchanged; "" when all of it came back.
std::string compare(const std::vector<std::int16_t>& got, const std::vector<std::int16_t>& want) {
  auto first = std::search(got.begin(), got.end(), want.begin(), want.begin() + 64);
  if (first == got.end()) return "the played run never arrived";
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(got.end() - first), want.size());
  std::size_t same = 0;
  while (same < n && first[static_cast<std::ptrdiff_t>(same)] == want[same]) ++same;
  if (same != want.size()) return std::to_string(same) + " of " + std::to_string(want.size()) + " samples came back";
  return "";
}

TEST(ShowAudioDevice, FiveSecondsOfToneComeBackSampleExact) {
  ShowSink sink;
  LW_START_PULSE(sink.pulse);
  ASSERT_EQ(sink.setUp(), "");
  constexpr int kFrames = 5 * 44100;
  const auto left = tone(1000, kFrames, 0.5), right = tone(1000, kFrames, -0.25);
  auto attempt = [&]() -> std::string {
    auto capL = sink.sys->openCapture("left", 44100), capR = sink.sys->openCapture("right", 44100);
    if (!capL || !capR || !(*capL)->start() || !(*capR)->start()) return "capture did not start";
    // Eight slots (160 ms) keep a loaded machine from underrunning while the test thread sleeps.
    auto dev = newShowAudioDeviceSlots(*sink.sys, 8);
    if (!dev) return dev.error().message();
    std::string writeErr;
    std::thread player([&] {
      std::vector<std::int16_t> block(kShowAudioBlockSamples);
      const auto giveUp = std::chrono::steady_clock::now() + 20s;
      for (int at = 0; at + kShowAudioBlockFrames <= kFrames && std::chrono::steady_clock::now() < giveUp;) {
        for (int i = 0; i < kShowAudioBlockFrames; ++i) {
          block[2 * i] = left[at + i];
          block[2 * i + 1] = right[at + i];
        }
        auto w = (*dev)->write(block);
        if (!w) {
          writeErr = w.error().message();
          return;
        }
        if (*w) at += kShowAudioBlockFrames; else std::this_thread::sleep_for(2ms);
      }
    });
    std::vector<std::int16_t> gotL, gotR, buf(8820);
    const auto end = std::chrono::steady_clock::now() + 9s;
    while (gotR.size() < static_cast<std::size_t>(kFrames) + 44100 && std::chrono::steady_clock::now() < end) {
      for (auto [cap, got] : {std::pair{capL->get(), &gotL}, std::pair{capR->get(), &gotR}}) {
        auto r = cap->read(buf);
        if (r) got->insert(got->end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(r->samples));
      }
      std::this_thread::sleep_for(5ms);
    }
    player.join();
    if (!writeErr.empty()) return writeErr;
    if (auto why = compare(gotL, left); !why.empty()) return "left: " + why;
    if (auto why = compare(gotR, right); !why.empty()) return "right: " + why;
    return "";
  };
  EXPECT_EQ(testing::firstPass(attempt), "");
}

}  // namespace
}  // namespace lw
