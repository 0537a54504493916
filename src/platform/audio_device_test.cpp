#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "platform/audio_device.h"
#include "platform/audio_memory.h"
#include "testing/private_pulse.h"

namespace lw {
namespace {

std::vector<std::int16_t> ramp(std::size_t n) {
  std::vector<std::int16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::int16_t>((i * 7919 + 13) % 60000 - 30000);
  return v;
}

TEST(AudioPulse, ListsDefaultsPlaysAndRecordsBitExact) {
  testing::PrivatePulse pulse;
  LW_START_PULSE(pulse);
  ASSERT_TRUE(pulse.nullSink("room", "Room Speakers", 48000, 1, "mono"));
  ASSERT_TRUE(pulse.remapMic("mic", "USB Mic", "room", 48000, 1, "mono"));
  ASSERT_TRUE(pulse.setDefaultSource("mic"));
  auto sys = makePulseAudioSystem();
  ASSERT_TRUE(sys) << sys.error().message();

  auto outs = (*sys)->outputs();
  ASSERT_TRUE(outs);
  ASSERT_EQ(outs->size(), 1u);
  EXPECT_EQ((*outs)[0].name, "room");
  EXPECT_EQ((*outs)[0].description, "Room Speakers");
  auto ins = (*sys)->inputs();
  ASSERT_TRUE(ins);
  int mics = 0, monitors = 0;
  for (const AudioDevice& d : *ins) (d.monitor ? monitors : mics) += 1;
  EXPECT_EQ(mics, 1);
  EXPECT_EQ(monitors, 1);
  EXPECT_EQ((*sys)->defaultInput().value_or(""), "mic");

  // What is played comes back from the microphone unchanged, as one contiguous run. A real-time stream on
  // a loaded machine can underrun and insert silence, so the run may take up to three tries; a single
  // changed sample inside a run still fails every try.
  const std::vector<std::int16_t> played = ramp(48000);
  auto attempt = [&]() -> std::string {
    auto cap = (*sys)->openCapture("", 48000);
    if (!cap) return "capture: " + cap.error().message();
    if (!(*cap)->start()) return "capture did not start";
    bool playedOK = false;
    std::thread player([&] { playedOK = testing::playMono(**sys, "room", 48000, played); });
    std::vector<std::int16_t> got;
    std::vector<std::int16_t> buf(4800);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool readOK = true;
    while (got.size() < 48000 && std::chrono::steady_clock::now() < end) {
      auto r = (*cap)->read(buf);
      if (!r) { readOK = false; break; }
      got.insert(got.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(r->samples));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    player.join();
    const bool flushed = (*cap)->flush().has_value();
    const bool closed = (*cap)->close().has_value();
    if (!readOK || !playedOK || !flushed || !closed) return "a stream call failed";
    auto first = std::search(got.begin(), got.end(), played.begin(), played.begin() + 64);
    if (first == got.end()) return "the played run never arrived";
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(got.end() - first), played.size());
    std::size_t same = 0;
    while (same < n && first[static_cast<std::ptrdiff_t>(same)] == played[same]) ++same;
    if (n <= 24000) return "only " + std::to_string(n) + " samples came back";
    if (same != n) return "sample " + std::to_string(same) + " came back changed";
    return "";
  };
  EXPECT_EQ(testing::firstPass(attempt), "");
}

TEST(AudioPulse, EightChannelStreamsOpenAndDeviceChangesAreReported) {
  testing::PrivatePulse pulse;
  LW_START_PULSE(pulse);
  auto sys = makePulseAudioSystem();
  ASSERT_TRUE(sys);
  std::atomic<int> changes{0};
  (*sys)->subscribe([&](AudioEvent) { ++changes; });
  ASSERT_TRUE(pulse.nullSink("eight", "Eight", 48000, 8,
                             "front-left,front-right,front-center,lfe,side-left,side-right,top-front-left,top-front-right"));
  for (int i = 0; i < 200 && changes.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(changes.load(), 0);
  for (AudioSampleKind kind : {AudioSampleKind::S16, AudioSampleKind::F32}) {
    auto out = (*sys)->openPlayback("eight", eightChannelFormat(48000, 480, kind));
    ASSERT_TRUE(out) << out.error().message();
    std::vector<std::byte> block(eightChannelFormat(48000, 480, kind).blockBytes());
    EXPECT_TRUE((*out)->write(block).value_or(false));
    EXPECT_FALSE((*out)->write(std::span(block).first(10)));  // a part block is refused
    EXPECT_TRUE((*out)->close());
  }
}

TEST(AudioPulse, NoServerIsAnErrorNotAHang) {
  ::setenv("PULSE_SERVER", "unix:/nonexistent/native", 1);
  auto sys = makePulseAudioSystem();
  ASSERT_FALSE(sys);
  EXPECT_NE(sys.error().message().find("pa_context_connect failed: PulseAudio error"), std::string::npos);
}

TEST(AudioMemory, ScriptedMicrophoneFollowsTheClockAndFaultsNameTheirOperation) {
  FakeClock clock;
  auto sys = std::make_shared<MemoryAudioSystem>(clock);
  sys->addInput("cam", "Webcam", [](std::int64_t i, int) { return static_cast<std::int16_t>(i); });
  sys->addOutput("spk", "Speakers");
  EXPECT_EQ(sys->defaultInput().value(), "cam");
  auto cap = sys->openCapture("", 8000);
  ASSERT_TRUE(cap);
  ASSERT_TRUE((*cap)->start());
  std::vector<std::int16_t> buf(1000);
  EXPECT_EQ((*cap)->read(buf)->samples, 0u);
  clock.advance(std::chrono::milliseconds(50));
  auto r = (*cap)->read(buf);
  ASSERT_EQ(r->samples, 400u);
  EXPECT_EQ(buf[399], 399);
  sys->endInputAfter("cam", 600);
  clock.advance(std::chrono::seconds(1));
  r = (*cap)->read(buf);
  EXPECT_EQ(r->samples, 200u);
  EXPECT_TRUE(r->ended);

  sys->failOp("pa_stream_disconnect", 2);
  EXPECT_EQ((*cap)->close().error().message(), "pa_stream_disconnect failed: PulseAudio error 2");
  EXPECT_TRUE((*cap)->close());  // one time only

  // Output: bounded slots, and every accepted byte is recorded.
  PlaybackFormat f = stereoS16Format(8000, 80);
  f.slots = 2;
  auto out = sys->openPlayback("", f);
  ASSERT_TRUE(out);
  std::vector<std::byte> block(f.blockBytes(), std::byte{7});
  EXPECT_TRUE((*out)->write(block).value());
  EXPECT_TRUE((*out)->write(block).value());
  EXPECT_FALSE((*out)->write(block).value());
  clock.advance(std::chrono::milliseconds(10));  // one block played
  EXPECT_TRUE((*out)->write(block).value());
  EXPECT_EQ(sys->played("spk").size(), 3 * f.blockBytes());
}

}  // namespace
}  // namespace lw
