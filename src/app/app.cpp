#include "app/app.h"

#include <cstdlib>
#include <filesystem>

namespace lw {

void QuitSignal::raise() {
  std::lock_guard lk(mu_);
  raised_ = true;
  cv_.notify_all();
}

bool QuitSignal::raised() const {
  std::lock_guard lk(mu_);
  return raised_;
}

bool QuitSignal::waitFor(std::chrono::nanoseconds d) const {
  std::unique_lock lk(mu_);
  return cv_.wait_for(lk, d, [this] { return raised_; });
}

void QuitSignal::reset() {
  std::lock_guard lk(mu_);
  raised_ = false;
}

App& app() {
  static App a;
  return a;
}

namespace {
std::string gDataFolder;
}

const std::string& dataFolder() { return gDataFolder; }

void fixDataFolder(const std::string& exeDir) {
  namespace fs = std::filesystem;
  std::string folder;
  const char* local = std::getenv("LOCALAPPDATA");
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (local && *local) {
    folder = (fs::path(local) / "Lumaweave").string();
  } else if (xdg && *xdg == '/') {
    folder = (fs::path(xdg) / "Lumaweave").string();
  } else if (home && *home == '/') {
    folder = (fs::path(home) / ".local" / "share" / "Lumaweave").string();
  }
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec) {
      fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec, ec);
      ec.clear();
    }
    if (ec && !fs::is_directory(folder)) folder.clear();
  }
  gDataFolder = folder.empty() ? exeDir : folder;
}

}  // namespace lw
