#include "localmodels/model_storage.h"

namespace lw {

Status modelStorageLoad() { return {}; }

bool lmEnableRefineDefault(std::optional<lmPrefs>&) { return false; }

}  // namespace lw
