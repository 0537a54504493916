// The show-audio output: one stereo s16 44.1 kHz playback stream on the default output whose buffer holds
// exactly `slots` blocks of 20 ms (882 frames). A write takes exactly one block and never waits: with every
// slot busy it is refused at once. Each device is used by one task at a time; it has no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/error.h"

namespace lw {

class AudioSystem;
class AudioPlayback;

inline constexpr int kShowAudioBlockFrames = 882;
inline constexpr int kShowAudioBlockSamples = 2 * kShowAudioBlockFrames;

class showAudioBackend {
 public:
  virtual ~showAudioBackend() = default;
  virtual Status close() = 0;
  // "{pulse}.<sink>" of the output it plays on, "" when closed or unknown.
  virtual std::string endpoint() = 0;
  // Drops everything not yet played; every slot is free afterwards.
  virtual Status reset() = 0;
  // One block of exactly 1,764 samples: true when queued, false (no error) when every slot is busy.
  virtual Result<bool> write(std::span<const std::int16_t> samples) = 0;
};

class showAudioDevice final : public showAudioBackend {
 public:
  ~showAudioDevice() override;
  Status close() override;
  std::string endpoint() override { return endpointID_; }
  Status reset() override;
  Result<bool> write(std::span<const std::int16_t> samples) override;
  // True when closed or nothing is left to play.
  bool drained();
  bool broken() const { return broken_; }

 private:
  friend Result<std::unique_ptr<showAudioDevice>> newShowAudioDeviceSlots(AudioSystem& sys, int n);
  std::unique_ptr<AudioPlayback> out_;
  bool broken_ = false;
  std::string endpointID_;
};

// n from 2 to 8, else "invalid bounded audio queue".
Result<std::unique_ptr<showAudioDevice>> newShowAudioDeviceSlots(AudioSystem& sys, int n);
// Two slots: at most 40 ms of sound waits in the device.
Result<std::unique_ptr<showAudioDevice>> newShowAudioDevice(AudioSystem& sys);

}  // namespace lw
