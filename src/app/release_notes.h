// Release notes, logged once per version.
#pragma once

#include "app/settings_standin.h"

namespace lw {

// When last_ver differs from the version: records the version, logs the candidate-build note, saves the
// settings and logs the notes. Returns true when it logged them.
bool logReleaseNotesIfNew(NativeSettings& st, const char* version);

}  // namespace lw
