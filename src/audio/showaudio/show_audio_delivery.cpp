#include "audio/showaudio/show_audio_delivery.h"

namespace lw {

namespace {

bool stamped(std::uint64_t generation, const showAudioReceipt& r) {
  return generation != 0 && r.Sequence != 0 && !r.Epoch.empty() && r.PaintedAt != ShowAudioTime{};
}

}  // namespace

bool showAudioMailbox::offer(std::uint64_t generation, const showAudioReceipt& r) {
  if (!stamped(generation, r)) return false;
  std::lock_guard lock(mu_);
  if (generation < generation_) return false;
  if (generation == generation_ && (stopped_ || r.Sequence <= sequence_)) return false;
  generation_ = generation;
  sequence_ = r.Sequence;
  stopped_ = false;
  pending_ = showAudioDelivery{generation, r, false};
  dirty_ = true;
  return true;
}

bool showAudioMailbox::stop(std::uint64_t generation) {
  if (generation == 0) return false;
  std::lock_guard lock(mu_);
  if (generation < generation_) return false;
  generation_ = generation;
  sequence_ = 0;
  stopped_ = true;
  pending_ = showAudioDelivery{generation, {}, true};
  dirty_ = true;
  return true;
}

std::optional<showAudioDelivery> showAudioMailbox::take() {
  std::lock_guard lock(mu_);
  if (!dirty_) return std::nullopt;
  dirty_ = false;
  return std::exchange(pending_, {});
}

bool showAudioReceiptGuard::offer(std::uint64_t generation, const showAudioReceipt& r) {
  if (!stamped(generation, r) || generation < generation_) return false;
  if (generation == generation_) {
    if (r.Epoch != epoch_ || r.Sequence <= sequence_ || r.PaintedAt <= paintedAt_) return false;
  } else if (valid_ && r.Epoch == epoch_ && r.PaintedAt <= paintedAt_) {
    return false;
  }
  generation_ = generation;
  sequence_ = r.Sequence;
  epoch_ = r.Epoch;
  paintedAt_ = r.PaintedAt;
  current_ = r;
  valid_ = true;
  return true;
}

bool showAudioReceiptGuard::invalidate(std::uint64_t generation) {
  if (generation == 0 || generation < generation_) return false;
  *this = showAudioReceiptGuard{};
  generation_ = generation;
  return true;
}

showAudioSelection showAudioReceiptGuard::selectNow(const showAudioSettings& s, ShowAudioTime now) const {
  if (!valid_) {
    showAudioSelection off;
    off.Off = true;
    off.Reason = "no presented show receipt";
    return off;
  }
  return showAudioSelect(s, now, current_);
}

bool apply(const showAudioDelivery& d, showAudioReceiptGuard& g) {
  return d.stop ? g.invalidate(d.generation) : g.offer(d.generation, d.receipt);
}

void showAudioPresentState::compose(ShowAudioTime now, showAudioMailbox& mb, const showAudioReceipt& r) {
  if (r.Epoch.empty() || r.SafetyDark || r.Export || r.Focus || r.Calibration || r.Blackout || r.Paused) {
    invalidate(mb);
    return;
  }
  if (r.Epoch != epoch_) {
    ++generation_;
    sequence_ = 0;
    epoch_ = r.Epoch;
    mb.stop(generation_);
    ++generation_;
  }
  ++sequence_;
  composed_.Receipt = r;
  composed_.Receipt.Sequence = sequence_;
  composed_.Receipt.PaintedAt = {};
  composed_.ComposedAt = now;
}

bool showAudioPresentState::paintForOutput(showAudioMailbox& mb, ShowAudioTime now, bool isProjector, bool paintOK,
                                           bool calibrationActive, std::uintptr_t projectorWindow,
                                           std::uint64_t demoOutputGeneration) {
  if (!isProjector) return false;
  const auto& staged = composed_.Receipt;
  const bool usable = paintOK && !(staged.Output != 0 && (staged.Output != projectorWindow ||
                                                          staged.OutputGeneration != demoOutputGeneration));
  if (usable && !calibrationActive && composed_.ComposedAt != ShowAudioTime{} && now >= composed_.ComposedAt &&
      now - composed_.ComposedAt <= std::chrono::milliseconds(static_cast<int>(kShowAudioFreshMs)) &&
      !staged.Epoch.empty()) {
    showAudioReceipt offered = staged;
    offered.PaintedAt = now;
    return mb.offer(generation_, offered);
  }
  invalidate(mb);
  return false;
}

void showAudioPresentState::invalidate(showAudioMailbox& mb) {
  ++generation_;
  sequence_ = 0;
  epoch_.clear();
  composed_ = {};
  mb.stop(generation_);
}

}  // namespace lw
