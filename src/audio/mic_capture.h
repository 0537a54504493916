// Microphones for the room measurements: the list, the automatic choice (a webcam microphone first), the
// resolution of a saved choice, and one short bounded capture at a time. A capture whose clean-up fails
// leaves its session stranded: its buffer stays alive and every later capture is refused until restart.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/task.h"

namespace lw {

class AudioSystem;

inline constexpr std::uint32_t kDefaultDeviceIndex = 4294967295u;  // the system default device

struct ZeverAudioDevice {
  std::string ID;  // "kind:index:name"
  std::uint32_t WaveIndex = 0;
  std::string Name;
  std::string Kind;
  std::string server;  // the sound server's stable name, used to open it; empty for the default device
};

std::string makeZeverDeviceID(const std::string& kind, std::uint32_t index, const std::string& name);
// The text after the second ":", or the whole id when it has fewer than two.
std::string zeverDeviceNameFromID(const std::string& id);

Result<std::vector<ZeverAudioDevice>> EnumerateZeverMics(AudioSystem& sys);
// The automatic choice: the first microphone whose name speaks of a webcam, else the first microphone
// with a name, else the system default device.
Result<ZeverAudioDevice> FindWebcamOrDefaultMic(AudioSystem& sys);
// A saved id: exactly, else by its name part ignoring case; empty for the automatic choice.
Result<ZeverAudioDevice> ResolveZeverMic(AudioSystem& sys, const std::string& id);

// A cancellation with an optional deadline, read on the given clock.
struct CaptureContext {
  CancelToken cancel;
  std::optional<Clock::TimePoint> deadline;
  Clock* clock = &realClock();
  // The context's error once it ended, else success.
  Status err() const;
};

// The operations a capture runs against, in the order a clean capture uses them.
class zeverMicCaptureSession {
 public:
  virtual ~zeverMicCaptureSession() = default;
  virtual Status close() = 0;
  virtual Status prepare() = 0;
  virtual Status queue() = 0;
  virtual void releaseMemory() = 0;
  virtual Status reset() = 0;
  // Half as many values as bytes recorded, from the start of the buffer, each sample / 32,768.
  virtual std::vector<float> samples(std::uint32_t bytesRecorded) = 0;
  struct Snap {
    std::uint32_t flags = 0, recorded = 0, length = 0;
  };
  virtual Snap snapshot() = 0;
  virtual Status start() = 0;
  virtual Status unprepare() = 0;
};

inline constexpr std::uint32_t kHdrDone = 1, kHdrInQueue = 16;

struct MicCaptureRun {
  std::vector<float> samples;
  bool cleanedUp = false;
  Status err;
};
MicCaptureRun runZeverMicCapture(const CaptureContext& ctx, zeverMicCaptureSession& s);

struct MicCapture {
  std::string id, name;
  std::vector<float> samples;
};
// One complete capture of ms milliseconds at rate Hz; null ctx: "missing capture context". The id and name
// come back with a failure once the device was resolved.
Result<MicCapture> CaptureMicSamplesForDeviceContext(const CaptureContext* ctx, const std::string& id, int ms,
                                                     int rate, MicCapture* partial = nullptr);

// For tests: whether a stranded session refuses captures, and forgetting it (a new process).
bool micCaptureStranded();
void micCaptureForgetStrandedForTesting();

}  // namespace lw
