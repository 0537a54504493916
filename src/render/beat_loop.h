// Beat loops: video loops of 32 beats that play in time with the microphone tempo (120 beats a minute
// without one), recognised by their file name. The renderer keeps one beat clock per loop.
#pragma once

#include <string_view>

namespace lw {

// True when the base name (after the last "/" or "\") is longer than 12 bytes and starts with
// "immerground-" (case-sensitive).
bool isBeatLoopName(std::string_view name);

// The beat clock of one loop.
struct beatState {
  bool started = false;
  double lastT = 0;  // the previous call's time in seconds
  double beats = 0;  // beats counted since the first call
  double pos = 0;    // the last position in seconds

  // The loop position in seconds at time now for a tempo: each step counts at most 0.25 s, a tempo outside
  // 60..200 counts as 120, and 32 beats are 16 s of video.
  double beatAdvance(double now, double bpm);
};

}  // namespace lw
