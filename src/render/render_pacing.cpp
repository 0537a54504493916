#include "render/render_pacing.h"

namespace lw {

Clock::TimePoint renderPaceNext(Clock::TimePoint prev, Clock::TimePoint now) {
  const Clock::TimePoint candidate = prev + kRenderTick;
  return now > candidate ? now : candidate;
}

std::string resumeBlockedWhy(bool projectLoaded, std::size_t enabledScenes) {
  if (!projectLoaded) return "no project is loaded";
  if (enabledScenes > 0) return "unknown";
  return "no enabled scenes in the project - enable or create one on the Scenes page";
}

double meanMs(std::int64_t totalNs, std::int64_t count) {
  if (count == 0) return 0;
  return static_cast<double>(totalNs) / static_cast<double>(count) / 1'000'000.0;
}

}  // namespace lw
