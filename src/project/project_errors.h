// Distinguished errors of the project layer that callers recognise by identity (errorIs), also when wrapped.
#pragma once

#include "base/error.h"

namespace lw {

extern const Error errSurfaceDiskRecovery;  // a surface's saved data could not be fully recovered from disk

}  // namespace lw
