#include "project/project_refs.h"

#include <system_error>

#include "base/format.h"

namespace fs = std::filesystem;

namespace lw {
namespace {

bool inside(const fs::path& root, const fs::path& p) {
  std::error_code ec;
  const fs::path r = fs::weakly_canonical(root, ec);
  if (ec) return false;
  const fs::path c = fs::weakly_canonical(p, ec);
  if (ec) return false;
  auto ri = r.begin(), ci = c.begin();
  for (; ri != r.end(); ++ri, ++ci) {
    if (ri->empty()) continue;  // a trailing separator
    if (ci == c.end() || *ri != *ci) return false;
  }
  return true;
}

}  // namespace

Result<fs::path> resolveProjectRef(std::string_view ref, std::span<const fs::path> roots) {
  if (ref.empty()) return fail("empty file name");
  if (ref.find('\0') != std::string_view::npos) return fail("file name holds a NUL character");
  if (ref.front() == '/' || ref.front() == '\\' ||
      (ref.size() >= 2 && ref[1] == ':' && ((ref[0] >= 'A' && ref[0] <= 'Z') || (ref[0] >= 'a' && ref[0] <= 'z')))) {
    return fail(format("absolute file name %q is not allowed in a project", ref));
  }
  std::size_t start = 0;
  while (start <= ref.size()) {
    std::size_t end = ref.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = ref.size();
    if (ref.substr(start, end - start) == "..") return fail(format("file name %q leaves its folder", ref));
    start = end + 1;
  }
  std::optional<fs::path> first;
  for (const fs::path& root : roots) {
    if (root.empty()) continue;
    const fs::path candidate = root / fs::path(std::string(ref));
    if (!inside(root, candidate)) continue;
    if (!first) first = candidate;
    std::error_code ec;
    if (fs::exists(candidate, ec)) return candidate;
  }
  if (!first) return fail(format("no folder may hold %q", ref));
  return *first;
}

}  // namespace lw
