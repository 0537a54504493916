#include "calibration/support/reach_captures.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace lw {

std::vector<std::filesystem::path> newestReachCapturePair(const std::filesystem::path& dataDir) {
  namespace fs = std::filesystem;
  const fs::path dir = dataDir / "reach-diags";
  std::vector<std::string> darks;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string suffix = "-dark.png";
    if (name.size() >= 6 + suffix.size() && name.rfind("reach-", 0) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      darks.push_back(it->path().string());
    }
  }
  std::sort(darks.begin(), darks.end(), std::greater<>());
  for (const std::string& d : darks) {
    const std::string white = d.substr(0, d.size() - 9) + "-white.png";
    if (fs::exists(white, ec)) return {fs::path(d), fs::path(white)};
  }
  return {};
}

}  // namespace lw
