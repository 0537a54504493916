// The acknowledged pattern protocol. A measuring task commits a pattern under its token; the render task
// draws the committed pattern over the next frame it presents and remembers the drawn token; the projector
// window stamps that token when it really paints the frame (with the camera's frame counter and the time);
// the measuring task waits for a fresh stamp of exactly its token before it lets the camera settle and
// reads frames. A pattern not stamped in time is presented again; after the last attempt the caller fails.
//
// Locks: the presentation lock (showOutput().presMu) guards the active pattern; the stamp has its own
// lock. Order: presentation lock, then the camera lock or the stamp lock, never both of those together.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/point.h"
#include "camera/camera_frames_use.h"
#include "render/frame.h"
#include "render/show_output.h"

namespace lw {

// A grey camera picture or plane (w·h samples 0..255, rows top-down); an empty one has w 0.
using gray32 = GrayMean;

// A point in normalised projector coordinates (x times the frame width, y times its height).
using PatternPoint = Pt;
// A dot colour; all zero means white.
struct PatternTint {
  std::uint8_t R = 0, G = 0, B = 0;
  bool operator==(const PatternTint&) const = default;
};

// pct·v/100 rounded to a byte in 32-bit floats; 0 (or less) and 100 (or more) mean full strength.
std::uint8_t gainByte(int pct, float v);
// The pattern gain writers apply to white and planes: 100 when unset or not positive.
int patternGainPct();
void setPatternGain(int pct);
// True from any commit until the pattern is cleared (the player's patternShowing).
bool patternShown();

// The whole active pattern; every commit replaces all of it (fields a commit does not name are zero).
struct PatternValue {
  bool focus = false, on = false, white = false;
  std::vector<PatternPoint> pts;
  double r = 0;  // dot radius as a fraction of the frame width
  PatternToken tok;
  std::vector<float> plane;  // pw·ph samples 0..255
  int pw = 0, ph = 0;
  int gain = 0;
  PatternTint tint;
  std::shared_ptr<const Frame> img;
};

// The process-wide active pattern. The *Locked members expect the caller to hold the presentation lock.
class PatternState {
 public:
  void commitBlackLocked(const PatternToken& tok);
  void commitWhiteLocked(const PatternToken& tok);
  void commitWhiteGainLocked(int gain, const PatternToken& tok);
  void commitPlaneGainLocked(gray32 plane, int gain, const PatternToken& tok);
  void commitDotsLocked(std::vector<PatternPoint> pts, double r, const PatternToken& tok);
  void commitDotsGainLocked(std::vector<PatternPoint> pts, double r, int gain, const PatternToken& tok);
  void commitDotsTintLocked(std::vector<PatternPoint> pts, double r, int gain, PatternTint tint,
                            const PatternToken& tok);
  // Makes pic the projected pattern under tok.
  void commitImageLocked(std::shared_ptr<const Frame> pic, const PatternToken& tok);
  void commitImage(std::shared_ptr<const Frame> pic, const PatternToken& tok);
  // Removes the pattern (the show is seen again).
  void clearLocked();
  void clear();
  // Saving and putting back the whole pattern (a restore counts as a commit unless the value is off).
  PatternValue valueLocked() const { return v_; }
  void restoreLocked(PatternValue v);
  PatternToken tokLocked() const { return v_.tok; }
  std::shared_ptr<const Frame> imgLocked() const { return v_.img; }
  // The token when something was drawn, else the zero token.
  PatternToken drawnTok(bool drew) const { return drew ? v_.tok : PatternToken{}; }
  // The show output's drawPattern slot (under the presentation lock): paints the pattern over pres.
  std::optional<PatternToken> drawLocked(Frame& pres) const;

  // While set (an ambient capture owns the projector's no-light interval), commits change nothing.
  std::atomic<bool> ambientHold{false};

 private:
  void setLocked(PatternValue v);
  // The following field is protected by showOutput().presMu.
  PatternValue v_;
};
PatternState& patternState();

// The last paint of a pattern: its token, how many paints were stamped so far (only ever rises), the paint
// time and the camera frame counter at that time.
struct PresentStamp {
  PatternToken tok;
  std::uint64_t count = 0;
  Clock::TimePoint at{};
  std::uint64_t camSeq = 0;
};
// Records a paint of tok at the given time (the projector window, under the presentation lock). A zero
// token (RunID 0) is never stamped.
void stampPresent(const PatternToken& tok, Clock::TimePoint at);
PresentStamp presentStamp();

// The per-attempt record of an acknowledged pattern.
struct scanDiag {
  PatternToken Tok;
  Clock::TimePoint RequestedAt{}, PresentedAt{};
  std::int64_t AckWaitMs = 0;
  int Retries = 0;
  std::uint64_t CamSeqAtPaint = 0;
  std::string Reason;
  std::uint64_t CaptureWin[2] = {0, 0};
  bool SettledOK = false, StableOK = false;
};

// What the camera saw during the last Gray, settleAE and stillWait.
struct CaptureNote {
  std::uint64_t from = 0, to = 0;
  bool settled = false, stable = false;
};

// The projector and camera as a measurement sees them. Log, Sleep and the pattern and camera methods are
// always there; the optional companions are empty when the I/O does not offer them. Sleep and Gray return
// the stop (or lost camera) that ends a guarded run. Only an I/O that declares itself simulated may settle
// without acknowledgement.
struct scanIO {
  std::function<void()> Black;
  std::function<void(const std::vector<PatternPoint>& pts, double r)> Dots;
  std::function<Result<gray32>(int n)> Gray;
  std::function<void(const std::string& line)> Log;
  std::function<void(const gray32& plane)> Plane;
  std::function<Status(std::chrono::milliseconds)> Sleep;
  std::function<void()> White;

  std::function<PresentStamp()> patternAck;
  std::function<void(const PatternToken&)> showToken;
  std::function<void(Clock::TimePoint)> markPresentedAt;
  std::function<Status()> settleAE;
  std::function<Status()> stillWait;
  std::function<std::uint64_t()> cameraSeq;
  std::function<CaptureNote()> captureNote;
  // The I/O's commit step: marks the pattern change and, under the presentation lock, commits through the
  // given function under the token announced with showToken, which that one commit uses up.
  std::function<void(const std::function<void(PatternState&, const PatternToken&)>&)> commitAnnounced;

  bool simulated = false;
  Clock* clock = &realClock();
};

inline constexpr std::chrono::milliseconds kPatternAckWait{1500};

// The stamp count the I/O reports, 0 without acknowledgement support.
std::uint64_t ackCount(const scanIO& io);

struct PatternAwait {
  Clock::TimePoint at{};
  std::uint64_t camSeq = 0;
  std::string outcome;  // "ack+fresh", "ack-timeout", "settle-fallback" or "no-ack"
};
// Waits (polling every 10 ms) for a stamp of exactly tok whose count is above base.
Result<PatternAwait> awaitPattern(const scanIO& io, std::uint64_t base, std::chrono::milliseconds wait,
                                  std::chrono::milliseconds settle, const PatternToken& tok);
// The camera settle after a pattern: the exposure and still waits when offered, else Sleep(settle).
Status scanSettle(const scanIO& io, std::chrono::milliseconds settle);
// Shows a pattern (show commits it) until it is acknowledged: true once acknowledged, false after the last
// failed attempt (failFormat logged with Seq, Kind and attempts). *seq advances only on success.
Result<bool> showPatternAcked(const scanIO& io, const std::function<void()>& show, std::int64_t runID,
                              std::int64_t* seq, std::chrono::milliseconds settle, int attempts,
                              const std::function<void(const scanDiag&)>& diag, PatternToken tok,
                              const std::string& failFormat);

}  // namespace lw
