// A private PulseAudio daemon for one test process: no sound card, no D-Bus, anonymous access on a socket
// in a temporary folder. Clients of this process (and the programs it starts) reach it through
// PULSE_SERVER and never start a server of their own. Stopped with the object.
#pragma once

#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace lw {
class ChildProcess;
}

namespace lw::testing {

class PrivatePulse {
 public:
  PrivatePulse();
  ~PrivatePulse();
  // False (with the reason in why()) when the daemon is missing or does not answer within 10 s.
  bool start();
  const std::string& why() const { return why_; }
  const std::string& server() const { return server_; }  // "unix:<folder>/native"

  // Runs pactl with the arguments; its standard output, or none when it failed.
  std::optional<std::string> pactl(const std::vector<std::string>& args);
  // A null sink with exactly this format (its monitor then carries the samples bit for bit).
  bool nullSink(const std::string& name, const std::string& description, int rate, int channels,
                const std::string& channelMap);
  // A microphone (not a monitor) that hears the sink's monitor unchanged.
  bool remapMic(const std::string& name, const std::string& description, const std::string& sink, int rate,
                int channels, const std::string& channelMap);
  bool setDefaultSource(const std::string& name);
  // A mono null sink "room" and a default microphone "mic" ("Room Mic") that hears it, at the rate.
  bool roomWithMic(int rate);

 private:
  TempDir dir_;
  std::unique_ptr<ChildProcess> daemon_;
  std::string server_, why_;
};

// True when the test must fail rather than skip for a missing daemon (CI=true).
bool pulseRequired();

}  // namespace lw::testing

// Starts the daemon `p` in a test or skips it (fails it under CI=true).
#define LW_START_PULSE(p)                                                   \
  do {                                                                      \
    if (!(p).start()) {                                                     \
      if (::lw::testing::pulseRequired()) FAIL() << (p).why();              \
      GTEST_SKIP() << "no private PulseAudio daemon: " << (p).why();        \
    }                                                                       \
  } while (0)

namespace lw {
class AudioSystem;
}

namespace lw::testing {

// Plays mono s16 samples into the output in 10 ms blocks (the tail padded with zeros), writing as fast as
// the output takes them; false when the output refused a block or stopped taking them for 2 s.
bool playMono(AudioSystem& sys, const std::string& output, int rate, const std::vector<std::int16_t>& samples);

// Runs a real-time loopback check up to `tries` times and gives "" on the first pass, else the last reason.
// A stream on a loaded machine can underrun and insert silence, so one broken run is retried; a check
// that finds a changed sample fails every try.
template <class F>
std::string firstPass(F&& attempt, int tries = 3) {
  std::string why;
  for (int i = 0; i < tries; ++i) {
    why = attempt();
    if (why.empty()) break;
  }
  return why;
}

}  // namespace lw::testing
