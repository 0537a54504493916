#include "project/rig_archive.h"

#include <algorithm>
#include <system_error>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/format.h"
#include "project/map_predictor.h"
#include "project/project_json.h"

namespace lw {

namespace fs = std::filesystem;

std::string rigArchiveStamp(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto secs = floor<seconds>(t);
  const auto frac = duration_cast<nanoseconds>(t - secs).count();
  LocalTime lt = civilTime(t, false);
  return format("%04d%02d%02d-%02d%02d%02d.%09d", lt.year, lt.month, lt.day, lt.hour, lt.minute, lt.second, frac);
}

fs::path withSuffix(const fs::path& path, std::string_view suffix) {
  fs::path p = path;
  p += std::string(suffix);
  return p;
}

void resetRigProject(Project& p) {
  MapCfg fresh;
  fresh.mode = "identity";
  fresh.projRes = p.map.projRes;
  p.map = std::move(fresh);
  p.uncalibrated_show = false;
  p.scan.reset();
  p.litarea.reset();
  p.camlens.reset();
  p.depthprior.reset();
  p.depthmetric.reset();
  p.depthprops.clear();
  p.housescan.reset();
  p.glbview.reset();
  p.relief.reset();
  p.t3rig.reset();
  p.vc_colour_run.clear();
  p.vc_comp_percent.reset();
  p.surfaces = std::vector<Surface>{};
}

std::vector<fs::path> rigArchivedSetupCandidates(const fs::path& projectPath) {
  const std::string prefix = projectPath.filename().string() + std::string(kRigArchiveInfix);
  std::vector<std::string> names;
  std::error_code ec;
  const fs::path dir = projectPath.parent_path().empty() ? fs::path(".") : projectPath.parent_path();
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (n.starts_with(prefix)) names.push_back(std::move(n));
  }
  std::sort(names.begin(), names.end(), std::greater<>());
  std::vector<fs::path> out;
  for (const std::string& n : names) {
    const fs::path p = projectPath.parent_path() / n;
    auto bytes = readFileBytes(p);
    if (!bytes) continue;
    auto proj = decodeProject(*bytes);
    if (!proj) continue;
    const bool mapped = proj->map.mode == "camera" && fiducialPredictor(proj->map).ok;
    if (mapped || proj->scan) out.push_back(p);
  }
  return out;
}

Result<std::optional<std::string>> readOptionalFile(const fs::path& path) {
  auto bytes = readFileBytes(path);
  if (bytes) return std::optional<std::string>(std::move(*bytes));
  if (errorIs(bytes.error(), errNotExist)) return std::optional<std::string>();
  return fail(bytes.error());
}

Status applySideFiles(const std::vector<SideFileContent>& files) {
  for (const SideFileContent& f : files) {
    if (f.content) {
      if (auto s = writeFileAtomic(f.path, *f.content); !s) return s;
    } else {
      std::error_code ec;
      fs::remove(f.path, ec);
      if (ec) return fail(format("remove %s: %s", f.path.string(), ec.message()));
    }
  }
  return {};
}

}  // namespace lw
