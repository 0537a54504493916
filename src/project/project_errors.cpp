#include "project/project_errors.h"

namespace lw {

const Error errSurfaceDiskRecovery = Error::sentinel("surface disk recovery incomplete");

}  // namespace lw
