// Carries the show-audio receipt of a frame from the render task to the show-audio worker, but only after
// the projector window painted that very frame: the present state stages it (render task) and offers it
// when painted (GUI thread), a one-slot latest-wins mailbox hands it over, and the worker's guard keeps it
// from going back to an older frame or a stopped show. Generations order stops and restarts, sequences
// order frames within a generation; 0 is never a valid stamp.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "audio/showaudio/show_audio_select.h"

namespace lw {

struct showAudioDelivery {
  std::uint64_t generation = 0;
  showAudioReceipt receipt;
  bool stop = false;  // the receipt is empty then
};

class showAudioMailbox {
 public:
  bool offer(std::uint64_t generation, const showAudioReceipt& r);
  bool stop(std::uint64_t generation);
  std::optional<showAudioDelivery> take();

 private:
  std::mutex mu_;
  showAudioDelivery pending_;
  bool dirty_ = false;
  std::uint64_t generation_ = 0;
  std::uint64_t sequence_ = 0;
  bool stopped_ = false;
};

// The worker's copy of the last accepted receipt; worker task only, no lock.
class showAudioReceiptGuard {
 public:
  bool offer(std::uint64_t generation, const showAudioReceipt& r);
  bool invalidate(std::uint64_t generation);
  showAudioSelection selectNow(const showAudioSettings& s, ShowAudioTime now) const;
  std::uint64_t generation() const { return generation_; }
  bool valid() const { return valid_; }

 private:
  std::uint64_t generation_ = 0;
  std::uint64_t sequence_ = 0;
  std::string epoch_;
  ShowAudioTime paintedAt_{};
  showAudioReceipt current_;
  bool valid_ = false;
};

// A stop invalidates the guard for its generation, a receipt is offered to it; true when the guard changed.
bool apply(const showAudioDelivery& d, showAudioReceiptGuard& g);

struct showAudioComposed {
  showAudioReceipt Receipt;
  ShowAudioTime ComposedAt{};
};

// Owned by the application and used only with the presentation lock held.
class showAudioPresentState {
 public:
  // Render task: stages the receipt of the frame about to be presented.
  void compose(ShowAudioTime now, showAudioMailbox& mb, const showAudioReceipt& r);
  // GUI thread, right after a window painted; true when the mailbox accepted the offer.
  bool paintForOutput(showAudioMailbox& mb, ShowAudioTime now, bool isProjector, bool paintOK, bool calibrationActive,
                      std::uintptr_t projectorWindow, std::uint64_t demoOutputGeneration);
  // Drops whatever is staged and stops the worker's output.
  void invalidate(showAudioMailbox& mb);

  std::uint64_t generation() const { return generation_; }
  const showAudioComposed& composed() const { return composed_; }

 private:
  std::uint64_t generation_ = 0;
  std::uint64_t sequence_ = 0;
  std::string epoch_;
  showAudioComposed composed_;
};

}  // namespace lw
