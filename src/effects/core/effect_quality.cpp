#include "effects/core/effect_quality.h"

#include <algorithm>
#include <atomic>

namespace lw {
namespace {
std::atomic<int> level{0};
}  // namespace

void effectQualitySync(const nativeSettings& s) { level.store(std::clamp(s.EffectQuality, 0, 2)); }

int effectQualityLevel() { return level.load(); }

}  // namespace lw
