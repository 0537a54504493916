// Sound devices: output streams, microphone capture, device lists, the default devices and change events.
// The real backend speaks to a PulseAudio server (PipeWire's pulse server serves it too); the memory backend
// (audio_memory.h) gives scripted devices on a controllable clock so tests run without a sound card.
// A failed call names its operation and the server's error code: "<operation> failed: PulseAudio error <n>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace lw {

struct AudioDevice {
  std::uint32_t index = 0;  // the server's index; it may change when the device comes back
  std::string name;         // the server's stable name
  std::string description;  // what the user sees
  bool monitor = false;     // a monitor of an output, not a microphone
};

enum class AudioSampleKind { S16, F32 };

enum class AudioChannel {
  Mono,
  FrontLeft,
  FrontRight,
  FrontCenter,
  Lfe,
  RearLeft,
  RearRight,
  SideLeft,
  SideRight,
  TopFrontLeft,
  TopFrontRight,
};

// An output stream's format: interleaved frames of `channels` samples in the order of `map`.
struct PlaybackFormat {
  int rate = 44100;
  AudioSampleKind kind = AudioSampleKind::S16;
  std::vector<AudioChannel> map = {AudioChannel::FrontLeft, AudioChannel::FrontRight};
  int blockFrames = 882;  // every write is exactly one block
  int slots = 4;          // blocks that may wait for the device

  int channels() const { return static_cast<int>(map.size()); }
  std::size_t bytesPerFrame() const { return map.size() * (kind == AudioSampleKind::S16 ? 2 : 4); }
  std::size_t blockBytes() const { return bytesPerFrame() * static_cast<std::size_t>(blockFrames); }
};

// The stereo s16 stream and the 8-channel layout with its two top-front positions.
PlaybackFormat stereoS16Format(int rate, int blockFrames);
PlaybackFormat eightChannelFormat(int rate, int blockFrames, AudioSampleKind kind);

class AudioPlayback {
 public:
  virtual ~AudioPlayback() = default;
  // Queues one block (exactly `blockBytes()`); false, without queueing, when every slot is taken.
  virtual Result<bool> write(std::span<const std::byte> block) = 0;
  // Blocks waiting for the device.
  virtual int queued() = 0;
  // Waits until everything queued was played (at most the given milliseconds).
  virtual Status drain(int timeoutMs) = 0;
  virtual Status close() = 0;
};

struct CaptureRead {
  std::size_t samples = 0;  // samples copied
  bool ended = false;       // the device went away: no more samples will come
};

// A mono s16 capture stream. It opens paused; `start` lets samples flow.
class AudioCapture {
 public:
  virtual ~AudioCapture() = default;
  virtual int rate() const = 0;
  virtual Status start() = 0;
  // Copies what has arrived, at most out.size() samples, without waiting.
  virtual Result<CaptureRead> read(std::span<std::int16_t> out) = 0;
  // Stops the flow and drops what was recorded but not read.
  virtual Status flush() = 0;
  virtual Status close() = 0;
};

enum class AudioEvent { DevicesChanged, DefaultChanged };

class AudioSystem {
 public:
  virtual ~AudioSystem() = default;
  // Outputs and inputs in the server's index order (inputs include the outputs' monitors).
  virtual Result<std::vector<AudioDevice>> outputs() = 0;
  virtual Result<std::vector<AudioDevice>> inputs() = 0;
  // The stable names of the default output and input.
  virtual Result<std::string> defaultOutput() = 0;
  virtual Result<std::string> defaultInput() = 0;
  // An empty device name opens the default device.
  virtual Result<std::unique_ptr<AudioCapture>> openCapture(const std::string& device, int rate) = 0;
  virtual Result<std::unique_ptr<AudioPlayback>> openPlayback(const std::string& device,
                                                              const PlaybackFormat& format) = 0;
  // Calls fn (on a thread of the backend's) after a device came or went or a default changed; returns an
  // id for `unsubscribe`.
  virtual std::uint64_t subscribe(std::function<void(AudioEvent)> fn) = 0;
  virtual void unsubscribe(std::uint64_t id) = 0;
};

// The error of a failed operation, in the one form every audio message uses.
Error audioOpError(std::string_view op, int code);

// Connects to the PulseAudio server the environment names (never starts one); an error when none answers
// within two seconds.
Result<std::shared_ptr<AudioSystem>> makePulseAudioSystem();

// The process's sound system: the PulseAudio server, connected on first use, unless another was put in.
// Null, with the reason in `why`, when no server answers.
std::shared_ptr<AudioSystem> audioSystem(std::string* why = nullptr);
void setAudioSystem(std::shared_ptr<AudioSystem> s);

}  // namespace lw
