// The two environment test switches of start-up: the UI trace and the simulated camera.
#pragma once

namespace lw {

// Environment switches, decided from the variable's value (null: unset).
bool uiTraceFromEnv(const char* value);     // on unless the value is exactly "0"
bool fakeCameraFromEnv(const char* value);  // on only for exactly "1"
struct StartupSwitches {
  bool uiTrace = true;
  bool fakeCamera = false;
};
// Read from LW_UI_TRACE and LW_FAKE_CAMERA once, on first use (start-up).
const StartupSwitches& startupSwitches();

}  // namespace lw
