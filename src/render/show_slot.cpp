#include "render/show_slot.h"

#include <atomic>

namespace lw {

namespace {

std::atomic<const ShowSlot*> gShowSlot{nullptr};

}  // namespace

void setShowSlot(const ShowSlot* slot) { gShowSlot.store(slot, std::memory_order_release); }

const ShowSlot& showSlot() {
  static const ShowSlot empty;
  const ShowSlot* s = gShowSlot.load(std::memory_order_acquire);
  return s ? *s : empty;
}

}  // namespace lw
