// The switch that keeps the control socket's token the same between launches (the settings page's toggle
// and the phone remote's own token choice share it).
#pragma once

namespace lw {

class SettingsStore;

// Clears a kept token, or keeps this run's token sealed in the settings; logs which, and saves.
void ctlTokenKeepToggle(SettingsStore& store);

}  // namespace lw
