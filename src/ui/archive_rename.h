// Renaming a file or folder that another program may hold open for a moment.
#pragma once

#include <filesystem>

#include "base/clock.h"
#include "base/error.h"

namespace lw {

// Up to eight attempts, waiting 100 ms, 200 ms, ... after each failed one; the last error when all fail.
Status archiveRename(const std::filesystem::path& from, const std::filesystem::path& to, Clock& clock = realClock());

}  // namespace lw
