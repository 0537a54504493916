// The pure rules of show audio: the family of the effects a frame showed, whether anything may sound and
// at what gain, reading a loop at the show clock's position, and the 16-bit limiter. No state, no locks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/showaudio/show_audio_records.h"
#include "base/error.h"
#include "base/settings.h"

namespace lw {

// One decoded recording, read-only once built.
struct showAudioPCM {
  std::string ID;
  int Rate = 44100;
  int Channels = 2;
  std::vector<std::int16_t> Samples;  // interleaved, left first
  int LoopStart = 0;
  int LoopEnd = 0;

  // "invalid reviewed audio PCM/loop" for every cause.
  Status validate() const;
  // Left and right (full scale 1.0) of the loop at scene time t plus a frame offset; silence when invalid.
  std::pair<double, double> sample(double t, long long offset) const;
};

inline constexpr double kShowAudioFreshMs = 250;
inline constexpr double kShowAudioGainCeiling = 0.28;
inline constexpr double kShowAudioVoiceDuck = 0.22;

// Family of one effect id, or "" when it has none.
std::string_view showAudioFamilyOf(std::string_view fxID);
// The dominant family of the ids (count, then name); "" when none has a family.
std::string showAudioFamily(const std::vector<std::string>& ids);

showAudioSelection showAudioSelect(const showAudioSettings& s, ShowAudioTime now, const showAudioReceipt& r);

// Clamps to ±0.65 of full scale and rounds half away from zero; 0 for NaN or infinity.
std::int16_t showAudioLimit(double x);

}  // namespace lw
