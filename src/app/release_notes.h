// Release notes, logged once per version.
#pragma once

#include "base/settings.h"

namespace lw {

// When LastVer differs from the version: records the version, logs the candidate-build note, saves the
// settings and logs the notes. Returns true when it logged them.
bool logReleaseNotesIfNew(nativeSettings& st, const char* version);

}  // namespace lw
