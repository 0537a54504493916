#include "localmodels/model_storage.h"

namespace lw {

const Error errDownloadCanceled =
    Error::sentinel("canceled (the part already downloaded is kept, press the button again to resume)");
const Error errResumeIgnored = Error::sentinel("server ignored the resume request");

Status modelStorageLoad() { return {}; }

bool lmEnableRefineDefault(std::optional<lmPrefs>&) { return false; }

}  // namespace lw
