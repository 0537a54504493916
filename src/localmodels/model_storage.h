// Local AI model storage and the local-model preferences start-up applies.
#pragma once

#include <optional>

#include "base/error.h"
#include "base/settings.h"

namespace lw {

// Download outcomes the model downloads report and their callers recognise by identity.
extern const Error errDownloadCanceled;  // the part already downloaded is kept for a resume
extern const Error errResumeIgnored;     // the server answered a resume request with the whole file

// Loads the model storage settings; an error keeps model downloads blocked.
// Stand-in until local models exist: there is no storage setting to load, so it succeeds.
Status modelStorageLoad();

// Makes the edge-refine model the default mask refiner once; true when prefs changed (the caller saves).
// Stand-in until local models exist: no refiner is installable, so the preferences stay as they are.
bool lmEnableRefineDefault(std::optional<lmPrefs>& prefs);

}  // namespace lw
