#include "show/show_automation.h"

#include <algorithm>
#include <numeric>

#include "show/scene_envelope.h"
#include "show/transitions.h"

namespace lw {

bool loopTick(loopState& s, std::int64_t idx, std::int64_t n, std::int64_t limit) {
  if (n <= 0 || limit <= 0) return false;
  if (idx < s.last) ++s.Loops;
  s.last = idx;
  return s.Loops >= limit;
}

std::vector<std::int64_t> shuffleOrder(std::int64_t n, std::int64_t seed) {
  constexpr std::uint64_t kMul = 6364136223846793005ULL;
  constexpr std::uint64_t kInc = 1442695040888963407ULL;
  std::vector<std::int64_t> order(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
  std::iota(order.begin(), order.end(), 0);
  std::uint64_t state = static_cast<std::uint64_t>(seed) * kMul + kInc;
  for (std::int64_t i = n - 1; i >= 1; --i) {
    state = state * kMul + kInc;
    const auto j = static_cast<std::int64_t>((state >> 33) % static_cast<std::uint64_t>(i + 1));
    std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
  }
  return order;
}

void safeModeScene(Scene& sc) {
  if (!sc.assign) return;
  for (auto& [id, a] : *sc.assign) {
    if (a.speed > 1.2) a.speed = 1.2;
    if (a.inten > 1) a.inten = 1;
  }
}

const ShowSlot* showAutomationSlot() {
  static const ShowSlot slot{loopTick, shuffleOrder, safeModeScene, compositeTrans, envelope};
  return &slot;
}

}  // namespace lw
