#include "render/show_output.h"

#include "base/settings.h"

namespace lw {

SettingsStore& ShowOutput::settingsStore() const { return settings ? *settings : lw::settingsStore(); }

ShowOutput& showOutput() {
  static ShowOutput out;
  return out;
}

}  // namespace lw
