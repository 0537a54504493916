#include "control/ctl_token_keep.h"

#include "base/log.h"
#include "base/settings.h"
#include "control/ctl_token.h"

namespace lw {

void ctlTokenKeepToggle(SettingsStore& store) {
  const std::string run = ctlRunToken();
  int outcome = 0;
  store.update([&](nativeSettings& s) {
    if (!s.CtlTokenSaved.empty()) {
      s.CtlTokenSaved.clear();
      outcome = 0;
    } else if (!run.empty()) {
      s.CtlTokenSaved = ctlSavedTokenEncode(run);
      outcome = 1;
    } else {
      outcome = 2;
    }
  });
  if (outcome == 0) {
    logf("Control socket: back to a fresh token every launch (takes effect at the next start).");
  } else if (outcome == 1) {
    logf("Control socket: this token now stays the same between launches - handy for shortcuts. It is stored in the "
         "settings file on this laptop only.");
  } else {
    logf("Control socket: no token this run (see the log) - nothing to keep.");
  }
}

}  // namespace lw
