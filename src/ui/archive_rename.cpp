#include "ui/archive_rename.h"

#include <system_error>

#include "base/format.h"

namespace lw {

Status archiveRename(const std::filesystem::path& from, const std::filesystem::path& to, Clock& clock) {
  std::error_code ec;
  for (int attempt = 1; attempt <= 8; ++attempt) {
    std::filesystem::rename(from, to, ec);
    if (!ec) return {};
    if (attempt < 8) clock.sleepFor(std::chrono::milliseconds(100 * attempt));
  }
  return fail(format("rename %s %s: %s", from.string(), to.string(), ec.message()));
}

}  // namespace lw
