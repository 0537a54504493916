#include "calibration/side_files.h"

#include <system_error>

#include "base/atomic_file.h"
#include "base/data_dir.h"
#include "base/json_record.h"
#include "project/project_fields.h"

namespace lw {

namespace fs = std::filesystem;

namespace {

// The last path element with its extension (from its last dot) cut off.
std::string baseNoExt(const fs::path& p) {
  std::string name = p.filename().string();
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace

template <class V>
void jsonFields(V& v, surfCalFile& r) {
  v("version", r.Version);
  v("cam", r.Cam, json::omitEmpty);
  v("camres", r.CamRes);
  v("projres", r.ProjRes);
  v("camid", r.CamID, json::omitEmpty);
  v("surfaces", r.Surfaces);
}

fs::path sideFilePath(const fs::path& projectPath, std::string_view ending) {
  return (dataDir() / "native-maps" / (baseNoExt(projectPath) + std::string(ending))).lexically_normal();
}

fs::path calibPath(const fs::path& p) { return sideFilePath(p, ".calib.json"); }
fs::path surfCalPath(const fs::path& p) { return sideFilePath(p, ".surfcal.json"); }
fs::path carryPath(const fs::path& p) { return sideFilePath(p, ".carry.json"); }
fs::path carryScanPath(const fs::path& p) { return sideFilePath(p, ".carry-scan.json"); }
fs::path surfCalStatsPath(const fs::path& p) { return sideFilePath(p, ".surfcal-stats.json"); }
fs::path surfCalCandPath(const fs::path& p) { return sideFilePath(p, ".surfcal-candidates.json"); }
fs::path overlayPath(const fs::path& p) { return sideFilePath(p, ".corners.json"); }
fs::path zeziCalPath(const fs::path& p) { return sideFilePath(p, ".opuscal.json"); }
fs::path lastGoodPath(const fs::path& p) { return sideFilePath(p, ".calib.json.lastgood"); }
fs::path lastGoodStatePath(const fs::path& p) { return sideFilePath(p, ".calib.json.lastgood.state"); }
fs::path dirOf(const fs::path& path) { return path.parent_path(); }

std::vector<fs::path> calibrationStateFiles(const fs::path& p) {
  return {overlayPath(p), surfCalPath(p), surfCalStatsPath(p), surfCalCandPath(p), calibPath(p)};
}

std::string setupSnapKey(const fs::path& projectPath, const fs::path& filePath) {
  const std::string base = baseNoExt(projectPath);
  std::string name = filePath.filename().string();
  if (name.compare(0, base.size(), base) == 0) name.erase(0, base.size());
  return name;
}

Status restoreFile(const fs::path& path, std::string_view bytes, bool existed) {
  if (existed) return writeFileAtomic(path, bytes);
  std::error_code ec;
  fs::remove(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return fail(Error("remove " + path.string() + ": " + ec.message()));
  }
  return {};
}

Result<SurfCalRead> parseSurfCal(std::string_view bytes) {
  surfCalFile rec;
  if (json::unmarshal(bytes, rec) && rec.Version != 0) {
    SurfCalRead out;
    out.surfaces = rec.Surfaces;
    out.record = std::move(rec);
    return out;
  }
  SurfCalRead out;
  if (Status st = json::unmarshal(bytes, out.surfaces); !st) return fail(st.error());
  return out;
}

Result<std::string> encodeSurfCal(const surfCalFile& f) { return json::marshal(f); }

}  // namespace lw
