// Distinguished errors of the LED controller dashboard that callers recognise by identity (errorIs).
#pragma once

#include "base/error.h"

namespace lw {

extern const Error errLightsNotArmed;          // the user has not confirmed that the lights may change
extern const Error errControllerOtherSender;   // another sender owns the controller's realtime stream
extern const Error errControllerChanged;       // someone else changed the controller since our last write
extern const Error errControllerUnrestorable;  // the controller's state cannot be restored

// The names the WLED code uses for the same values.
inline const Error& errWLEDNotArmed = errLightsNotArmed;
inline const Error& errWLEDOtherSender = errControllerOtherSender;
inline const Error& errWLEDChangedElsewhere = errControllerChanged;
inline const Error& errWLEDUnrestorable = errControllerUnrestorable;

}  // namespace lw
