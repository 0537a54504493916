#include "effects/core/audio_reactive.h"

namespace lw {

std::atomic<double> audioReactiveMul{1.0};
std::atomic<double> currentBPMValue{0.0};

}  // namespace lw
