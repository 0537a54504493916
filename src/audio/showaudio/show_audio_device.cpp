#include "audio/showaudio/show_audio_device.h"

#include <mutex>
#include <vector>

#include "platform/audio_device.h"

namespace lw {

namespace {

// Devices whose close failed stay referenced for the rest of the run; nothing reads them.
std::mutex retiredMu;
std::vector<std::unique_ptr<AudioPlayback>>& retired() {
  static auto* v = new std::vector<std::unique_ptr<AudioPlayback>>;
  return *v;
}

}  // namespace

Result<std::unique_ptr<showAudioDevice>> newShowAudioDeviceSlots(AudioSystem& sys, int n) {
  if (n < 2 || n > 8) return fail("invalid bounded audio queue");
  PlaybackFormat f = stereoS16Format(44100, kShowAudioBlockFrames);
  f.slots = n;
  auto out = sys.openPlayback("", f);
  if (!out) return std::unexpected(out.error());
  auto d = std::unique_ptr<showAudioDevice>(new showAudioDevice);
  d->out_ = std::move(*out);
  const std::string sink = d->out_->device();
  if (!sink.empty()) d->endpointID_ = "{pulse}." + sink;
  return d;
}

Result<std::unique_ptr<showAudioDevice>> newShowAudioDevice(AudioSystem& sys) { return newShowAudioDeviceSlots(sys, 2); }

showAudioDevice::~showAudioDevice() { (void)close(); }

Result<bool> showAudioDevice::write(std::span<const std::int16_t> samples) {
  if (!out_ || broken_) return fail("audio device unavailable");
  if (samples.size() != static_cast<std::size_t>(kShowAudioBlockSamples)) {
    return fail("audio buffer must be exactly 20ms stereo PCM");
  }
  auto r = out_->write(std::as_bytes(samples));
  if (!r) {
    broken_ = true;
    return std::unexpected(r.error());
  }
  return *r;
}

Status showAudioDevice::reset() {
  if (!out_) return {};
  if (Status st = out_->flush(); !st) {
    broken_ = true;
    return st;
  }
  return {};
}

Status showAudioDevice::close() {
  if (!out_) return {};
  Status st = out_->flush();
  if (st) st = out_->close();
  if (!st) {
    broken_ = true;
    std::lock_guard lk(retiredMu);
    retired().push_back(std::move(out_));
    endpointID_.clear();
    return st;
  }
  out_.reset();
  endpointID_.clear();
  return {};
}

bool showAudioDevice::drained() { return !out_ || out_->queued() == 0; }

}  // namespace lw
