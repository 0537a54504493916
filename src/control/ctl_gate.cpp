#include "control/ctl_gate.h"

#include <string>

namespace lw {

OneSlotGate& controlRequestGate() {
  static auto* g = new OneSlotGate();
  return *g;
}

Result<OneSlotGate::Hold> admitControlRequest() {
  OneSlotGate::Hold h = controlRequestGate().tryEnter();
  if (!h) return fail(std::string(kControlNotAdmitted));
  return h;
}

}  // namespace lw
