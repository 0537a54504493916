#include "camera/vc_startup_restore.h"

namespace lw {

void vcStartupRestore() {}

}  // namespace lw
