#include "platform/audio_device.h"

#include <mutex>

#include "base/format.h"

namespace lw {
namespace {

std::mutex sysMu;  // guards the two below
std::shared_ptr<AudioSystem> sys;
std::string sysWhy;

}  // namespace

PlaybackFormat stereoS16Format(int rate, int blockFrames) {
  PlaybackFormat f;
  f.rate = rate;
  f.blockFrames = blockFrames;
  return f;
}

PlaybackFormat eightChannelFormat(int rate, int blockFrames, AudioSampleKind kind) {
  PlaybackFormat f;
  f.rate = rate;
  f.kind = kind;
  f.blockFrames = blockFrames;
  f.map = {AudioChannel::FrontLeft, AudioChannel::FrontRight,   AudioChannel::FrontCenter,  AudioChannel::Lfe,
           AudioChannel::SideLeft,  AudioChannel::SideRight,    AudioChannel::TopFrontLeft, AudioChannel::TopFrontRight};
  return f;
}

Error audioOpError(std::string_view op, int code) { return Error(format("%s failed: PulseAudio error %d", op, code)); }

std::shared_ptr<AudioSystem> audioSystem(std::string* why) {
  std::lock_guard lk(sysMu);
  if (!sys) {
    auto made = makePulseAudioSystem();
    if (made) {
      sys = *made;
    } else {
      sysWhy = made.error().message();
    }
  }
  if (!sys && why) *why = sysWhy;
  return sys;
}

void setAudioSystem(std::shared_ptr<AudioSystem> s) {
  std::lock_guard lk(sysMu);
  sys = std::move(s);
  sysWhy.clear();
}

}  // namespace lw
