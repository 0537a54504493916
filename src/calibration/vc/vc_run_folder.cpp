#include "calibration/vc/vc_run_folder.h"

#include <system_error>

#include "base/atomic_file.h"
#include "base/format.h"

namespace lw {

namespace fs = std::filesystem;

namespace {

fs::path advancedPath(const fs::path& projectPath) { return vcVespercalDir(projectPath) / "advanced.json"; }

}  // namespace

fs::path vcVespercalDir(const fs::path& projectPath) {
  fs::path p = projectPath;
  p.replace_extension();
  p += ".vespercal";
  return p;
}

void VcAdvanced::clear(std::string_view key) {
  auto& m = fields.members();
  std::erase_if(m, [&](const json::Member& x) { return x.first == key; });
}

Result<VcAdvanced> vcLoadAdvanced(const fs::path& projectPath) {
  auto bytes = readFileBytes(advancedPath(projectPath));
  if (!bytes) {
    if (errorIs(bytes.error(), errNotExist)) return VcAdvanced{};
    return fail(bytes.error());
  }
  auto v = json::parse(*bytes);
  if (!v) return fail(v.error());
  if (!v->isObject()) return fail("advanced settings: not a JSON object");
  return VcAdvanced{std::move(*v)};
}

Status vcSaveAdvanced(const fs::path& projectPath, const VcAdvanced& adv) {
  if (!adv.fields.isObject()) return fail("advanced settings: not a JSON object");
  std::error_code ec;
  fs::create_directories(vcVespercalDir(projectPath), ec);
  if (ec) return fail(format("advanced settings: %s", ec.message()));
  auto text = json::write(adv.fields, {.indent = 1});
  if (!text) return fail(text.error());
  return writeFileAtomic(advancedPath(projectPath), *text);
}

VcPageState& vcTabGet() {
  static VcPageState s;
  return s;
}

}  // namespace lw
