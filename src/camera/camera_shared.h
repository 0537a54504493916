// The camera side's process-wide objects: the error of a camera session whose owner went away, and the stop
// request of the focus assistant.
#pragma once

#include "base/error.h"
#include "base/startup_shared.h"

namespace lw {

extern const Error errCameraSessionOrphaned;

// One pending stop request for the focus assistant's loop.
StopSlot& focusAssistStop();

}  // namespace lw
