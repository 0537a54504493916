#include "app/startup_switches.h"

#include <cstdlib>
#include <cstring>

namespace lw {

bool uiTraceFromEnv(const char* value) { return value == nullptr || std::strcmp(value, "0") != 0; }
bool fakeCameraFromEnv(const char* value) { return value != nullptr && std::strcmp(value, "1") == 0; }

const StartupSwitches& startupSwitches() {
  static const StartupSwitches s{uiTraceFromEnv(std::getenv("LW_UI_TRACE")),
                                 fakeCameraFromEnv(std::getenv("LW_FAKE_CAMERA"))};
  return s;
}

}  // namespace lw
