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

#define LW_GATE(name, type)      \
  type& name() {                 \
    static type* g = new type(); \
    return *g;                   \
  }
LW_GATE(controlRequestGate, OneSlotGate)
LW_GATE(showcasePreparationGate, OneSlotGate)
LW_GATE(doorLibraryPreparationGate, OneSlotGate)
LW_GATE(thumbnailRenderGate, OneSlotGate)
LW_GATE(audioReactiveStop, StopSlot)
LW_GATE(focusAssistStop, StopSlot)
#undef LW_GATE

Result<OneSlotGate::Hold> admitControlRequest() {
  OneSlotGate::Hold h = controlRequestGate().tryEnter();
  if (!h) return fail(std::string(kControlNotAdmitted));
  return h;
}

bool uiTraceFromEnv(const char* value) { return value == nullptr || std::strcmp(value, "0") != 0; }
bool fakeCameraFromEnv(const char* value) { return value != nullptr && std::strcmp(value, "1") == 0; }

const StartupSwitches& startupSwitches() {
  static const StartupSwitches s{uiTraceFromEnv(std::getenv("LW_UI_TRACE")),
                                 fakeCameraFromEnv(std::getenv("LW_FAKE_CAMERA"))};
  return s;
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

std::chrono::system_clock::time_point storyEpoch() {
  static const std::chrono::system_clock::time_point epoch = [] {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
  }();
  return epoch;
}

}  // namespace lw
