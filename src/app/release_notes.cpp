#include "app/release_notes.h"

#include "base/log.h"

namespace lw {

bool logReleaseNotesIfNew(nativeSettings& st, const char* version) {
  if (st.LastVer == version) return false;
  st.LastVer = version;
  logf("This is candidate build %s: please report anything that looks wrong through Send logs now.", version);
  updateSettings([&](nativeSettings& s) { s.LastVer = version; });
  logf("WHAT'S NEW in %s: the window shell, displays and dialogs run on Linux through the new platform layer.",
       version);
  logf("WHAT'S NEW in %s: SIGTERM and Ctrl+C close the program the same way as closing its window.", version);
  return true;
}

}  // namespace lw
