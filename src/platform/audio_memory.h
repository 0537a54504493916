// The in-memory sound system for tests: scripted microphones whose samples arrive as the given clock moves,
// outputs that play at their rate and record every accepted byte, default devices, change events and
// per-operation faults. Operation names are those of the PulseAudio backend.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "platform/audio_device.h"

namespace lw {

// Sample number i (from the start of a capture) of a scripted microphone at the given rate.
using SampleScript = std::function<std::int16_t(std::int64_t i, int rate)>;

class MemoryAudioSystem final : public AudioSystem, public std::enable_shared_from_this<MemoryAudioSystem> {
 public:
  explicit MemoryAudioSystem(Clock& clock) : clock_(clock) {}

  // Devices get the next free index; a monitor input is added with every output.
  void addInput(const std::string& name, const std::string& description, SampleScript script = {});
  void addOutput(const std::string& name, const std::string& description);
  void removeDevice(const std::string& name);
  void setDefaultInput(const std::string& name);
  void setDefaultOutput(const std::string& name);
  // Rates the input accepts (empty: any).
  void setInputRates(const std::string& name, std::vector<int> rates);
  // A capture of this input ends (the device went) after this many samples.
  void endInputAfter(const std::string& name, std::int64_t samples);
  // The next `times` calls of the operation fail with the code (times < 0: every call from now on).
  void failOp(const std::string& op, int code, int times = 1);
  // Every byte the output accepted, in order.
  std::vector<std::byte> played(const std::string& output) const;
  int openCaptures() const;
  int captureStarts() const;

  Result<std::vector<AudioDevice>> outputs() override;
  Result<std::vector<AudioDevice>> inputs() override;
  Result<std::string> defaultOutput() override;
  Result<std::string> defaultInput() override;
  Result<std::unique_ptr<AudioCapture>> openCapture(const std::string& device, int rate) override;
  Result<std::unique_ptr<AudioPlayback>> openPlayback(const std::string& device, const PlaybackFormat& format) override;
  std::uint64_t subscribe(std::function<void(AudioEvent)> fn) override;
  void unsubscribe(std::uint64_t id) override;

 private:
  friend class MemoryCapture;
  friend class MemoryPlayback;
  struct Dev {
    AudioDevice d;
    bool output = false;
    SampleScript script;
    std::vector<int> rates;
    std::int64_t endAfter = -1;
    std::vector<std::byte> played;
  };
  struct Fault {
    int code = 0, times = 0;
  };
  // Called with mu_ held: the fault's error when the operation is scripted to fail now.
  Status faultLocked(std::string_view op);
  Dev* findLocked(const std::string& name);
  void notify(AudioEvent ev);

  Clock& clock_;
  mutable std::mutex mu_;  // guards everything below
  std::vector<Dev> devs_;
  std::uint32_t nextIndex_ = 0;
  std::string defIn_, defOut_;
  std::map<std::string, Fault, std::less<>> faults_;
  std::map<std::uint64_t, std::function<void(AudioEvent)>> subs_;
  std::uint64_t nextSub_ = 1;
  int openCaptures_ = 0, captureStarts_ = 0;
};

}  // namespace lw
