#include "base/startup_shared.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace lw {

void OneSlotGate::Hold::release() {
  if (!gate_) return;
  {
    std::lock_guard g(gate_->mu_);
    gate_->held_ = false;
  }
  gate_->cv_.notify_all();
  gate_ = nullptr;
}

OneSlotGate::Hold OneSlotGate::tryEnter() {
  std::lock_guard g(mu_);
  if (held_) return Hold();
  held_ = true;
  return Hold(this);
}

OneSlotGate::Hold OneSlotGate::enter(const CancelToken& cancel, Clock& clock) {
  std::unique_lock lk(mu_);
  while (held_) {
    if (cancel.canceled()) return Hold();
    clock.waitUntil(cv_, lk, clock.now() + std::chrono::milliseconds(10), [&] { return !held_; });
  }
  if (cancel.canceled()) return Hold();
  held_ = true;
  return Hold(this);
}

bool OneSlotGate::held() const {
  std::lock_guard g(mu_);
  return held_;
}

BoundedQueue<std::function<void()>>& uiQueue() {
  static auto* q = new BoundedQueue<std::function<void()>>(kUiQueueCapacity, QueueFull::Block);
  return *q;
}

std::int64_t runStampNs() {
  static const std::int64_t stamp = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count();
  return stamp;
}

std::atomic<std::uint64_t>& handoffWriteCounter() {
  static auto* c = new std::atomic<std::uint64_t>(0);
  return *c;
}

}  // namespace lw
