// STAND-IN for the settings file until it lands: the few settings start-up reads, kept in memory.
#pragma once

#include <string>

#include "base/error.h"

namespace lw {

struct NativeSettings {
  int effect_quality = 1;
  bool beat_advance = false;
  std::string last_ver;
  std::string source_dir;
  std::string Monitor;
  bool NoMonitor = false;
  bool CtlWindowed = false;
};

NativeSettings loadSettings();
Status saveSettings(const NativeSettings& s);

}  // namespace lw
