// The effect quality level (0 draft, 1 high, 2 ultra) the renderers read.
#pragma once

#include "base/settings.h"

namespace lw {

// Applies the settings' effect quality, clamped to 0..2. The physics page's high-quality switch joins
// here once that page exists.
void effectQualitySync(const nativeSettings& s);
int effectQualityLevel();

}  // namespace lw
