#include "audio/mic_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

#include "platform/audio_device.h"
#include "platform/audio_memory.h"
#include "testing/private_pulse.h"

namespace lw {
namespace {

// A memory sound system with the named microphones (an empty name is a device whose name reads empty);
// `skip` spare outputs first push the microphones' indexes up.
struct Mics {
  std::shared_ptr<MemoryAudioSystem> sys = std::make_shared<MemoryAudioSystem>(realClock());
  explicit Mics(std::vector<std::string> names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      sys->addInput("dev" + std::to_string(i), names[i], [](std::int64_t n, int) { return static_cast<std::int16_t>(n % 1000); });
    }
    setAudioSystem(sys);
    micCaptureForgetStrandedForTesting();
  }
  ~Mics() {
    setAudioSystem(nullptr);
    micCaptureForgetStrandedForTesting();
  }
};

TEST(MicDevices, IdsAndNames) {
  EXPECT_EQ(makeZeverDeviceID("mic", 0, " Microphone Array "), "mic:0:Microphone Array");
  EXPECT_EQ(makeZeverDeviceID("mic", kDefaultDeviceIndex, "X"), "mic:4294967295:X");
  struct {
    const char* id;
    const char* name;
  } cases[] = {{"", ""}, {"mic:1:A:B", "A:B"}, {"mic:1", "mic:1"}, {"plain", "plain"}};
  for (const auto& c : cases) EXPECT_EQ(zeverDeviceNameFromID(c.id), c.name) << c.id;
  Mics m({"Built-in", "", "Webcam C920"});
  auto list = EnumerateZeverMics(*m.sys);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[1].Name, "Microphone 2");  // index 1, named by its place
  EXPECT_EQ((*list)[2].ID, "mic:2:Webcam C920");
}

TEST(MicDevices, AutomaticChoiceAndResolution) {
  struct Case {
    std::vector<std::string> mics;
    std::string id;
    std::string wantId;  // empty: an error is expected
    std::string wantErr;
  } cases[] = {
      {{"Built-in", "Line", "HD Pro c920"}, "", "mic:2:HD Pro c920", ""},
      {{"Built-in", "Line"}, "", "mic:0:Built-in", ""},
      {{"", "Line"}, "", "mic:4294967295:Default System Microphone", ""},
      {{"Studio", "BRIO 4K"}, "", "mic:1:BRIO 4K", ""},
      {{}, "", "", "no microphone capture device detected"},
      {{"Built-in", "USB Audio Device"}, "mic:3:usb audio device", "mic:1:USB Audio Device", ""},
      {{"Built-in", "USB Audio Device"}, "mic:1:USB Audio Device", "mic:1:USB Audio Device", ""},
      {{"Built-in"}, "mic:7:Gone \"Mic\"", "",
       "selected microphone \"Gone \\\"Mic\\\"\" is unavailable; pick another mic in Settings"},
  };
  for (const Case& c : cases) {
    Mics m(c.mics);
    auto r = ResolveZeverMic(*m.sys, c.id);
    if (c.wantId.empty()) {
      ASSERT_FALSE(r) << c.id;
      EXPECT_EQ(r.error().message(), c.wantErr);
    } else {
      ASSERT_TRUE(r) << r.error().message();
      EXPECT_EQ(r->ID, c.wantId) << c.id;
    }
  }
}

TEST(MicCapture, ArgumentsAreCheckedBeforeAnyDevice) {
  Mics m({"Built-in"});
  CaptureContext ctx;
  EXPECT_EQ(CaptureMicSamplesForDeviceContext(nullptr, "", 350, 48000).error().message(), "missing capture context");
  m.sys->failOp("pa_context_get_source_info_list", 1, -1);  // any device access would fail differently
  for (auto [rate, ok] : {std::pair{7999, false}, {192001, false}}) {
    auto r = CaptureMicSamplesForDeviceContext(&ctx, "", 350, rate);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "unsupported microphone sample rate " + std::to_string(rate));
  }
  CancelSource cancel;
  cancel.cancel();
  CaptureContext done{cancel.token(), std::nullopt, &realClock()};
  EXPECT_EQ(CaptureMicSamplesForDeviceContext(&done, "", 350, 8000).error().message(), "canceled");
}

TEST(MicCapture, DefaultsAndAShortDeadline) {
  Mics m({"Built-in"});
  CaptureContext ctx;
  auto r = CaptureMicSamplesForDeviceContext(&ctx, "", 0, 0);  // 600 ms at 44.1 kHz
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->samples.size(), 26460u);
  EXPECT_EQ(r->id, "mic:0:Built-in");
  EXPECT_EQ(r->samples[999], 999 / 32768.0f);
  CaptureContext shortCtx;
  shortCtx.deadline = realClock().now() + std::chrono::milliseconds(100);
  const auto t0 = std::chrono::steady_clock::now();
  auto late = CaptureMicSamplesForDeviceContext(&shortCtx, "", 1000, 8000);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message(), "context deadline exceeded");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(600));
  EXPECT_FALSE(micCaptureStranded());  // the clean-up ran, so the next capture is admitted
  EXPECT_TRUE(CaptureMicSamplesForDeviceContext(&ctx, "", 50, 8000));
}

TEST(MicCapture, APartFillAndAFailedCleanUp) {
  Mics m({"Built-in"});
  CaptureContext ctx;
  m.sys->endInputAfter("dev0", 16799);  // the device goes away two bytes short
  auto r = CaptureMicSamplesForDeviceContext(&ctx, "", 350, 48000);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "incomplete microphone capture: recorded 33598 of 33600 bytes");
  EXPECT_EQ(m.sys->openCaptures(), 0);  // cleaned up
  m.sys->endInputAfter("dev0", -1);
  m.sys->failOp("pa_stream_flush", 9);
  r = CaptureMicSamplesForDeviceContext(&ctx, "", 50, 8000);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "pa_stream_flush failed: PulseAudio error 9");
  EXPECT_EQ(m.sys->openCaptures(), 1);  // never closed: the stream stays with the stranded session
  EXPECT_EQ(CaptureMicSamplesForDeviceContext(&ctx, "", 50, 8000).error().message(),
            "microphone cleanup unresolved; restart required before another capture");
}

// A session that fails where it is told to, for the joined error of a failing capture and clean-up.
struct ScriptedSession : zeverMicCaptureSession {
  std::string failAt;
  std::vector<std::string> calls;
  Status op(const char* name) {
    calls.push_back(name);
    if (failAt == name) return fail(std::string(name) + " failed: PulseAudio error 1");
    return {};
  }
  Status close() override { return op("close"); }
  Status prepare() override { return op("prepare"); }
  Status queue() override { return op("queue"); }
  void releaseMemory() override { calls.push_back("release"); }
  Status reset() override { return op("reset"); }
  std::vector<float> samples(std::uint32_t b) override { return std::vector<float>(b / 2); }
  Snap snapshot() override { return {kHdrDone, 6, 8}; }
  Status start() override { return op("start"); }
  Status unprepare() override { return op("unprepare"); }
};

TEST(MicCapture, CleanUpStopsAtTheFirstFailure) {
  struct Case {
    const char* failAt;
    std::vector<std::string> calls;
    std::string err;
    bool cleaned;
  } cases[] = {
      {"", {"prepare", "queue", "start", "reset", "unprepare", "close", "release"},
       "incomplete microphone capture: recorded 6 of 8 bytes", true},
      {"unprepare", {"prepare", "queue", "start", "reset", "unprepare"},
       "incomplete microphone capture: recorded 6 of 8 bytes\nunprepare failed: PulseAudio error 1", false},
      {"prepare", {"prepare", "reset", "close", "release"}, "prepare failed: PulseAudio error 1", true},
  };
  for (const Case& c : cases) {
    ScriptedSession s;
    s.failAt = c.failAt;
    MicCaptureRun run = runZeverMicCapture(CaptureContext{}, s);
    EXPECT_EQ(s.calls, c.calls) << c.failAt;
    ASSERT_FALSE(run.err);
    EXPECT_EQ(run.err.error().message(), c.err);
    EXPECT_EQ(run.cleanedUp, c.cleaned);
  }
}

TEST(MicCapture, OnThePrivateServerExactlyThePlayedSamples) {
  testing::PrivatePulse pulse;
  LW_START_PULSE(pulse);
  ASSERT_TRUE(pulse.roomWithMic(48000));
  std::shared_ptr<AudioSystem> sys = audioSystem();
  ASSERT_TRUE(sys);
  std::vector<std::int16_t> played(48000 * 2);
  for (std::size_t i = 0; i < played.size(); ++i) played[i] = static_cast<std::int16_t>((i * 7919 + 5) % 60001 - 30000);
  // A real-time stream on a loaded machine can underrun (silence inserted) or start late, so the run may take
  // up to three tries; a changed or dropped sample inside the capture fails every try.
  auto attempt = [&]() -> std::string {
    bool playedOK = false;
    std::thread player([&] { playedOK = testing::playMono(*sys, "room", 48000, played); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CaptureContext ctx;
    Result<MicCapture> second = fail(std::string("not run"));
    std::thread other([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      second = CaptureMicSamplesForDeviceContext(&ctx, "", 350, 48000);
    });
    auto r = CaptureMicSamplesForDeviceContext(&ctx, "mic:0:room mic", 350, 48000);
    other.join();
    player.join();
    if (!playedOK) return "playing failed";
    if (!r) return r.error().message();
    if (second || second.error().message() != "microphone capture already in progress") {
      return "the second capture was not refused as already in progress";
    }
    if (r->samples.size() != 16800u) return "captured " + std::to_string(r->samples.size()) + " samples";
    std::vector<std::int16_t> got;
    for (float f : r->samples) got.push_back(static_cast<std::int16_t>(std::lround(f * 32768)));
    if (std::search(played.begin(), played.end(), got.begin(), got.end()) == played.end()) {
      return "the capture is not a contiguous run of what was played";
    }
    return "";
  };
  EXPECT_EQ(testing::firstPass(attempt), "");
}

}  // namespace
}  // namespace lw
