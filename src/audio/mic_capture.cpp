#include "audio/mic_capture.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "base/format.h"
#include "platform/audio_device.h"

namespace lw {
namespace {

std::mutex zeverMicCaptureMu;  // admits one capture at a time; only ever tried
std::mutex strandedMu;         // guards zeverMicStranded
std::shared_ptr<zeverMicCaptureSession> zeverMicStranded;

std::string trimSpace(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n\v\f");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n\v\f") - b + 1);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

Result<std::vector<AudioDevice>> microphones(AudioSystem& sys) {
  auto in = sys.inputs();
  if (!in) return in;
  std::erase_if(*in, [](const AudioDevice& d) { return d.monitor; });
  return in;
}

ZeverAudioDevice micOf(std::uint32_t index, const std::string& name, const std::string& server) {
  return {makeZeverDeviceID("mic", index, name), index, name, "mic", server};
}

// The capture session over a sound-server capture stream: one buffer for the whole recording, filled as
// the stream delivers; done when it is full or the device went away.
class ServerMicSession final : public zeverMicCaptureSession {
 public:
  ServerMicSession(std::unique_ptr<AudioCapture> cap, std::size_t n) : cap_(std::move(cap)), pcm_(n) {}
  Status close() override { return cap_->close(); }
  Status prepare() override { return {}; }
  Status queue() override { return {}; }
  void releaseMemory() override { std::vector<std::int16_t>().swap(pcm_); }
  Status reset() override { return cap_->flush(); }
  Status start() override { return cap_->start(); }
  Status unprepare() override { return {}; }
  std::vector<float> samples(std::uint32_t bytes) override {
    std::vector<float> out(std::min<std::size_t>(bytes / 2, pcm_.size()));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(pcm_[i]) / 32768.0f;
    return out;
  }
  Snap snapshot() override {
    if (!ended_ && got_ < pcm_.size()) {
      auto r = cap_->read(std::span(pcm_).subspan(got_));
      if (r) {
        got_ += r->samples;
        ended_ = r->ended;
      } else {
        ended_ = true;
      }
    }
    const auto len = static_cast<std::uint32_t>(pcm_.size() * 2);
    const bool done = got_ == pcm_.size() || ended_;
    return {done ? kHdrDone : kHdrInQueue, static_cast<std::uint32_t>(got_ * 2), len};
  }

 private:
  std::unique_ptr<AudioCapture> cap_;
  std::vector<std::int16_t> pcm_;
  std::size_t got_ = 0;
  bool ended_ = false;
};

Error joined(const Status& capture, const Status& cleanup) {
  if (capture) return cleanup.error();
  return Error(capture.error().message() + "\n" + cleanup.error().message());
}

}  // namespace

std::string makeZeverDeviceID(const std::string& kind, std::uint32_t index, const std::string& name) {
  return format("%s:%d:%s", kind, static_cast<std::uint64_t>(index), trimSpace(name));
}

std::string zeverDeviceNameFromID(const std::string& id) {
  const auto a = id.find(':');
  if (a == std::string::npos) return id;
  const auto b = id.find(':', a + 1);
  if (b == std::string::npos) return id;
  return id.substr(b + 1);
}

Result<std::vector<ZeverAudioDevice>> EnumerateZeverMics(AudioSystem& sys) {
  auto mics = microphones(sys);
  if (!mics) return fail(mics.error());
  std::vector<ZeverAudioDevice> out;
  for (const AudioDevice& d : *mics) {
    std::string name = trimSpace(d.description);
    if (name.empty()) name = format("Microphone %d", static_cast<std::uint64_t>(d.index) + 1);
    out.push_back(micOf(d.index, name, d.name));
  }
  return out;
}

Result<ZeverAudioDevice> FindWebcamOrDefaultMic(AudioSystem& sys) {
  auto mics = microphones(sys);
  if (!mics) return fail(mics.error());
  if (mics->empty()) return fail(Error("no microphone capture device detected"));
  ZeverAudioDevice fallback = micOf(kDefaultDeviceIndex, "Default System Microphone", "");
  for (std::size_t i = 0; i < mics->size(); ++i) {
    const AudioDevice& d = (*mics)[i];
    const std::string name = trimSpace(d.description);
    const std::string l = lower(name);
    for (const char* word : {"webcam", "camera", "usb", "c920", "brio"}) {
      if (l.find(word) != std::string::npos) return micOf(d.index, name, d.name);
    }
    if (i == 0 && !name.empty()) fallback = micOf(d.index, name, d.name);
  }
  return fallback;
}

Result<ZeverAudioDevice> ResolveZeverMic(AudioSystem& sys, const std::string& id) {
  if (id.empty()) return FindWebcamOrDefaultMic(sys);
  auto mics = EnumerateZeverMics(sys);
  if (!mics) return fail(mics.error());
  for (const ZeverAudioDevice& d : *mics) {
    if (d.ID == id) return d;
  }
  const std::string name = zeverDeviceNameFromID(id);
  for (const ZeverAudioDevice& d : *mics) {
    if (lower(d.Name) == lower(name)) return d;
  }
  return fail(Error(format("selected microphone %q is unavailable; pick another mic in Settings", name)));
}

Status CaptureContext::err() const {
  if (cancel.canceled()) return fail(errCanceled);
  if (deadline && clock->now() >= *deadline) return fail(Error("context deadline exceeded"));
  return {};
}

MicCaptureRun runZeverMicCapture(const CaptureContext& ctx, zeverMicCaptureSession& s) {
  MicCaptureRun run;
  bool prepared = false;
  Status capture = [&]() -> Status {
    if (Status e = ctx.err(); !e) return e;
    if (Status e = s.prepare(); !e) return e;
    prepared = true;
    if (Status e = s.queue(); !e) return e;
    if (Status e = s.start(); !e) return e;
    for (;;) {
      if (Status e = ctx.err(); !e) return e;
      const auto snap = s.snapshot();
      if (snap.flags & kHdrDone) {
        if ((snap.flags & kHdrInQueue) || snap.length == 0 || snap.recorded != snap.length || snap.recorded % 2 != 0) {
          return fail(Error(format("incomplete microphone capture: recorded %d of %d bytes", snap.recorded, snap.length)));
        }
        run.samples = s.samples(snap.recorded);
        if (run.samples.size() != snap.recorded / 2) return fail(Error("microphone sample count mismatch"));
        return {};
      }
      if (ctx.cancel.sleepFor(std::chrono::milliseconds(5), *ctx.clock)) return fail(errCanceled);
    }
  }();
  Status cleanup = s.reset();
  if (cleanup && prepared) cleanup = s.unprepare();
  if (cleanup) cleanup = s.close();
  if (cleanup) {
    s.releaseMemory();
    run.cleanedUp = true;
  }
  if (!cleanup) {
    run.samples.clear();
    run.err = fail(joined(capture, cleanup));
  } else {
    run.err = capture;
  }
  if (!run.err) run.samples.clear();
  return run;
}

Result<MicCapture> CaptureMicSamplesForDeviceContext(const CaptureContext* ctx, const std::string& id, int ms,
                                                     int rate, MicCapture* partial) {
  if (!ctx) return fail(Error("missing capture context"));
  std::unique_lock held(zeverMicCaptureMu, std::try_to_lock);
  if (!held.owns_lock()) return fail(Error("microphone capture already in progress"));
  if (micCaptureStranded()) {
    return fail(Error("microphone cleanup unresolved; restart required before another capture"));
  }
  if (ms < 1) ms = 600;
  if (ms > 3000) ms = 3000;
  if (rate < 1) rate = 44100;
  if (rate < 8000 || rate > 192000) return fail(Error(format("unsupported microphone sample rate %d", rate)));
  if (Status e = ctx->err(); !e) return fail(e.error());
  std::string why;
  std::shared_ptr<AudioSystem> sys = audioSystem(&why);
  if (!sys) return fail(Error(format("no sound server is running (%s)", why)));
  auto dev = ResolveZeverMic(*sys, id);
  if (!dev) return fail(dev.error());
  MicCapture out{dev->ID, dev->Name, {}};
  if (partial) *partial = out;
  const auto n = static_cast<std::size_t>(static_cast<std::int64_t>(ms) * rate / 1000);
  auto cap = sys->openCapture(dev->server, rate);
  if (!cap) return fail(cap.error());
  auto session = std::make_shared<ServerMicSession>(std::move(*cap), n);
  CaptureContext derived = *ctx;
  const Clock::TimePoint end = ctx->clock->now() + std::chrono::milliseconds(ms + 400);
  if (!derived.deadline || end < *derived.deadline) derived.deadline = end;
  MicCaptureRun run = runZeverMicCapture(derived, *session);
  if (!run.cleanedUp) {
    std::lock_guard lk(strandedMu);
    zeverMicStranded = session;
  }
  if (!run.err) return fail(run.err.error());
  out.samples = std::move(run.samples);
  return out;
}

bool micCaptureStranded() {
  std::lock_guard lk(strandedMu);
  return zeverMicStranded != nullptr;
}

void micCaptureForgetStrandedForTesting() {
  std::lock_guard lk(strandedMu);
  zeverMicStranded.reset();
}

}  // namespace lw
