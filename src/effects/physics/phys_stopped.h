// The Physics page's Stop: while set, the projector's physics stays dark and automatic reviews are refused.
// Set by the Physics page's Stop and after removing physics from all scenes; pages clear it right before an
// explicit preview.
#pragma once

#include <atomic>

namespace lw {

extern std::atomic<bool> physStopped;

}  // namespace lw
