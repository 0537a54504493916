// Render proof of painted regions: while armed, the scene painter reports every pixel each plan blends into
// the frame; when the scene is finished the proof judges each effect plan against the final frame and
// publishes one immutable record of the plans that lit pixels of their own (candidates) and, for every other
// effect plan, why not (drops). Show audio arms it before each frame and reads the record after it.
//
// Hot path: `written` is an inline call with the row worker's index (0..15); it takes no lock and
// allocates nothing. Each worker writes only its own counters, which sit on cache lines of their own.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/hook_slot.h"

namespace lw {

struct Frame;

inline constexpr int kProofWorkers = 16;

struct alignas(128) showAudioRowCounters {
  std::uint64_t r = 0, g = 0, b = 0, px = 0;
};

struct showAudioCandidate {
  std::string FxID, SurfaceID;
  std::uint64_t ChangedR = 0, ChangedG = 0, ChangedB = 0, Pix = 0;
  double Intensity = 0;
};

struct showAudioDrop {
  std::string FxID, SurfaceID, Reason;
  bool RetainedDemoOverlap = false;
};

struct showAudioRenderRecord {
  std::uint64_t Seq = 0, Rev = 0;
  double ClockT = 0, Fade = 0;
  std::string SceneName;
  bool Partial = false, FinalBlack = false, LooksActive = false, Tombstone = false;
  std::chrono::system_clock::time_point At{};
  std::vector<showAudioCandidate> Candidates;  // by FxID
  std::vector<showAudioDrop> Drops;            // by FxID + SurfaceID
  std::uint64_t TotalPx = 0, TotalChanged = 0;
};

inline constexpr std::string_view kProofPartialReason = "render was partial: a paint task caught a panic";

// What the painter knows about a plan when it begins it.
struct ProofPlanInfo {
  const void* demo = nullptr;  // the showcase plan of the assignment, or null
  bool demoStudy = false;      // that showcase plan has a study: row-aligned bits
  std::string fxID, surfID;
  bool isFX = false;  // the assignment's type is "fx"
  int x0 = 0, y0 = 0, w = 0, h = 0;
};

struct showAudioProofState;

struct showAudioPlanProof {
  ProofPlanInfo info;
  showAudioProofState* owner = nullptr;
  double inten = 0;
  bool drew = false;
  std::array<showAudioRowCounters, kProofWorkers> counters{};
  std::unique_ptr<std::atomic<std::uint64_t>[]> bitmap;  // ordinary plans
  std::vector<std::uint64_t> rowBitmap;                  // showcase study plans
  int rowWords = 0;

  // One blend write: worker 0..15, plan-local index, byte offset in the frame, B G R before and after.
  inline void written(int worker, int local, int off, std::uint8_t b0, std::uint8_t g0, std::uint8_t r0,
                      std::uint8_t b1, std::uint8_t g1, std::uint8_t r1);
  void panicked();
  std::array<std::uint64_t, 4> totals() const;  // R, G, B, Px
  bool wroteLocal(int i) const;
  int frameOffset(int i) const;
  bool retainedDemoOverlap(const Frame& f) const;
};

struct showAudioProofState {
  std::uint64_t seq = 0, gen = 0, rev = 0;
  double clockT = 0, fade = 1;
  bool looks = false;
  std::atomic<bool> partial{false};
  std::vector<std::unique_ptr<showAudioPlanProof>> planRecs;
  std::vector<std::uint8_t> writers;  // blend writes per frame pixel, saturating at 255
  int fW = 0, fH = 0;
  std::string scene;

  void noteLooks() { looks = true; }
  showAudioPlanProof* beginPlan(int index, const ProofPlanInfo& plan, double intensity);
  void endPlan(int /*index*/) {}
};

inline void showAudioPlanProof::written(int worker, int local, int off, std::uint8_t b0, std::uint8_t g0,
                                        std::uint8_t r0, std::uint8_t b1, std::uint8_t g1, std::uint8_t r1) {
  if (worker < 0 || worker >= kProofWorkers) return;
  auto& c = counters[static_cast<std::size_t>(worker)];
  c.b += static_cast<std::uint64_t>(std::abs(int{b0} - int{b1}));
  c.g += static_cast<std::uint64_t>(std::abs(int{g0} - int{g1}));
  c.r += static_cast<std::uint64_t>(std::abs(int{r0} - int{r1}));
  ++c.px;
  const auto i = static_cast<std::size_t>(local);
  if (!rowBitmap.empty()) {
    const std::size_t row = i / static_cast<std::size_t>(info.w), col = i % static_cast<std::size_t>(info.w);
    rowBitmap[row * static_cast<std::size_t>(rowWords) + col / 64] |= std::uint64_t{1} << (col % 64);
  } else if (bitmap) {
    bitmap[i / 64].fetch_or(std::uint64_t{1} << (i % 64), std::memory_order_relaxed);
  }
  if (owner) {
    std::uint8_t& n = owner->writers[static_cast<std::size_t>(off) / 4];
    if (n != 255) ++n;
  }
}

// The renderer's part: arming, sequences and the published record.
class ShowAudioProof {
 public:
  // Family of an effect id ("" for none); effect plans without a family are not judged.
  using FamilyFn = std::string_view (*)(std::string_view fxID);
  explicit ShowAudioProof(FamilyFn family) : family_(family) {}

  // An export renderer is never armed.
  void set(bool on, bool exportRenderer = false);
  std::shared_ptr<const showAudioRenderRecord> latest() const { return latest_.load(); }
  std::uint64_t seq() const { return seq_.load(); }
  std::uint64_t gen() const { return gen_.load(); }
  bool armed() const { return on_.load(); }

  // Null when disarmed.
  std::unique_ptr<showAudioProofState> begin(const std::string* sceneName, int plans, std::uint64_t rev,
                                             const Frame& f, double clockT, double fade);
  void finish(std::unique_ptr<showAudioProofState> st, const Frame& f);

 private:
  FamilyFn family_;
  std::atomic<bool> on_{false};
  std::atomic<std::uint64_t> seq_{0}, gen_{0};
  std::mutex pubMu_;
  AtomicShared<const showAudioRenderRecord> latest_;
  bool everPublished_ = false;           // under pubMu_
  std::vector<std::uint8_t> spareWriters_;  // under pubMu_: the writers plane, reused between frames
};

}  // namespace lw
