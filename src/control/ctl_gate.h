// One control request at a time: the gate every control request passes, and its refusal.
#pragma once

#include <string_view>

#include "base/error.h"
#include "base/startup_shared.h"

namespace lw {

OneSlotGate& controlRequestGate();

inline constexpr std::string_view kControlNotAdmitted = "not admitted: another control request is active";
// Admits one control request at a time and never queues a second: it is refused at once.
Result<OneSlotGate::Hold> admitControlRequest();

}  // namespace lw
