#include "app/settings_standin.h"

#include <mutex>

namespace lw {

namespace {
std::mutex gMu;
NativeSettings gSaved;
}  // namespace

NativeSettings loadSettings() {
  std::lock_guard lk(gMu);
  return gSaved;
}

Status saveSettings(const NativeSettings& s) {
  std::lock_guard lk(gMu);
  gSaved = s;
  return {};
}

}  // namespace lw
