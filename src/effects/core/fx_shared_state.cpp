#include "effects/core/fx_shared_state.h"

#include <ctime>

namespace lw {

namespace {

OneSlotGate& newGate() { return *new OneSlotGate(); }

}  // namespace

OneSlotGate& showcasePreparationGate() {
  static OneSlotGate& g = newGate();
  return g;
}

OneSlotGate& doorLibraryPreparationGate() {
  static OneSlotGate& g = newGate();
  return g;
}

OneSlotGate& thumbnailRenderGate() {
  static OneSlotGate& g = newGate();
  return g;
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

const Error errPixelBakeSuperseded = Error::sentinel("pixelfx bake queue full: superseded by newer requests");

}  // namespace lw
