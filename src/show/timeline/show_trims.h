// Process-wide show trims read lock-free by effects: the master dimmer, the safe-peak limiter, the scene
// crossfade shown on the playback page, the room EQ target curve, and the tap tempo; beside them the music
// drop detector the player asks. None of these values is saved.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "base/clock.h"

namespace lw {

inline constexpr std::array<std::string_view, 3> roomEQTargetNames{
    "Flat Reference", "Cinema Warm (+2dB Low)", "Late-Night Clarity (Voice/Mid)"};

struct TrimRGB {
  float r = 0, g = 0, b = 0;
};

class ShowTrims {
 public:
  void SetMasterDimmer(float level);
  float GetMasterDimmer() const;
  void SetSafePeakLimiter(bool on) { limiter_.store(on, std::memory_order_relaxed); }
  bool GetSafePeakLimiter() const { return limiter_.load(std::memory_order_relaxed); }
  // The channels times the dimmer; with the limiter on, each lowered to at most 0.85. Per pixel: two atomic
  // loads, no lock.
  TrimRGB ApplyMasterShowTrim(float r, float g, float b) const;
  void SetCrossfadeDuration(float s);
  float GetCrossfadeDuration() const;
  // Stores the index (0 for one outside the table); the caller applies it to the room correction.
  void SetRoomEQTargetPreset(int i);
  int GetRoomEQTargetPreset() const { return eq_.load(std::memory_order_relaxed); }
  // Records one tap; the tempo afterwards.
  double RecordBeatTap(Clock::TimePoint at);
  // The tap tempo (120 until a valid tap sequence sets another). Lock-free.
  double CurrentTempoBPM() const { return bpm_.load(std::memory_order_relaxed); }
  // One step of the drop detector on the current microphone level.
  bool dropStep(double level, double beatAgoSec);

 private:
  std::atomic<std::uint32_t> dimmer_{0x3f800000u};  // the bits of 1.0f
  std::atomic<bool> limiter_{false};
  std::atomic<std::uint32_t> crossfade_{0x3f000000u};  // the bits of 0.5f
  std::atomic<int> eq_{0};
  std::atomic<double> bpm_{120};
  std::mutex tapMu;
  std::deque<Clock::TimePoint> taps;  // guarded by tapMu; oldest first, at most 5
  std::mutex dropMu;
  double dropAvg = 0;      // guarded by dropMu
  bool dropHasAvg = false;  // guarded by dropMu
};

// The process's trims.
ShowTrims& showTrims();

// Free forms for effect code.
inline float GetMasterDimmer() { return showTrims().GetMasterDimmer(); }
inline TrimRGB ApplyMasterShowTrim(float r, float g, float b) { return showTrims().ApplyMasterShowTrim(r, g, b); }
inline double CurrentTempoBPM() { return showTrims().CurrentTempoBPM(); }

// What the trims ask of other subsystems, filled at start-up; empty hooks answer "no" (no GPU, no
// knowledge loaded, nothing to apply).
struct ShowTrimHooks {
  std::function<bool()> hybridGPU;                // the hybrid GPU switch is on
  std::function<bool()> knowledgeLoaded;          // the room knowledge is loaded
  std::function<void(int)> applyRoomEQTarget;     // applies a target preset to the active room correction
};
void setShowTrimHooks(ShowTrimHooks h);

// Stores the preset and applies it through the hook.
void SetRoomEQTargetPreset(int i);
// Whether the music just dropped (false while audio-reactive listening is off).
bool beatDropDetected(const Clock& clock);
// "<GPU+CPU|CPU> | <knowledge|Outline> | Dimmer N% | N BPM".
std::string RoomSenseTelemetrySummary();
// The label of one of the trims panel's five buttons (ids 24600..24604); empty for another id.
std::string trimButtonLabel(int id);
// Carries out a click on one of the five buttons (ids 24600..24604) and logs it; false for another id.
bool trimCommand(int id, Clock::TimePoint now);

}  // namespace lw
