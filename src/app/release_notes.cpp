#include "app/release_notes.h"

#include "base/log.h"

namespace lw {

bool logReleaseNotesIfNew(NativeSettings& st, const char* version) {
  if (st.last_ver == version) return false;
  st.last_ver = version;
  logf("This is candidate build %s: please report anything that looks wrong through Send logs now.", version);
  if (auto s = saveSettings(st); !s) logf("Settings not saved: %v", s.error());
  logf("WHAT'S NEW in %s: the window shell, displays and dialogs run on Linux through the new platform layer.",
       version);
  logf("WHAT'S NEW in %s: SIGTERM and Ctrl+C close the program the same way as closing its window.", version);
  return true;
}

}  // namespace lw
