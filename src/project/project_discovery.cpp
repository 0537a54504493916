#include "project/project_discovery.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace lw {
namespace {

bool endsWithFold(const std::string& s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char a = s[s.size() - suffix.size() + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != suffix[i]) return false;
  }
  return true;
}

std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

std::vector<fs::path> candidateDirs(const fs::path& exeDir, const std::string& localAppData,
                                    const std::string& sourceDir, const std::string& home) {
  std::vector<fs::path> out;
  if (!localAppData.empty()) out.push_back(fs::path(localAppData) / "Lumaweave");
  out.push_back(exeDir);
  if (!sourceDir.empty()) out.push_back(sourceDir);
  if (!home.empty()) {
    out.push_back(fs::path(home) / "Documents" / "Lumaweave");
    out.push_back(fs::path(home) / "Downloads");
  }
  return out;
}

std::vector<fs::path> candidateDirs(const fs::path& exeDir, const std::string& sourceDir) {
  return candidateDirs(exeDir, envOr("LOCALAPPDATA"), sourceDir, envOr("HOME"));
}

std::vector<projEntry> findProjects(const std::vector<fs::path>& dirs) {
  std::vector<projEntry> out;
  std::set<std::string> seen;
  for (const fs::path& d : dirs) {
    const fs::path folder = (d / "projects").lexically_normal();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code fec;
      if (!it->is_regular_file(fec)) continue;
      const std::string name = it->path().filename().string();
      if (!endsWithFold(name, ".json") || name == "_prefs.json" || name == "_shows.json" ||
          endsWithFold(name, ".levelundo.json")) {
        continue;
      }
      names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      const bool aa = a == "_autosave.json", ba = b == "_autosave.json";
      if (aa != ba) return aa;
      return a < b;
    });
    for (const std::string& name : names) {
      const fs::path path = folder / name;
      if (!seen.insert(path.string()).second) continue;
      std::string display = name;
      if (display.size() >= 5 && display.compare(display.size() - 5, 5, ".json") == 0) {
        display.resize(display.size() - 5);
      }
      if (display == "_autosave") display = "Last session (autosave)";
      out.push_back(projEntry{display + "  [" + d.string() + "]", path, d / "content"});
    }
  }
  return out;
}

std::size_t pickProject(const std::vector<projEntry>& projs, const std::string& savedPath) {
  for (std::size_t i = 0; i < projs.size(); ++i) {
    if (projs[i].Path.string() == savedPath) return i;
  }
  return 0;
}

}  // namespace lw
