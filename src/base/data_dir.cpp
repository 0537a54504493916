#include "base/data_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace lw {

namespace fs = std::filesystem;

namespace {

std::mutex& dirMu() {
  static std::mutex mu;
  return mu;
}
std::optional<fs::path>& cachedDir() {
  static std::optional<fs::path> dir;
  return dir;
}

}  // namespace

std::string envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

fs::path homeDir(const EnvLookup& env) {
  std::string home = env("HOME");
  if (!home.empty()) return home;
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* out = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &out) == 0 && out && out->pw_dir && *out->pw_dir) {
    return out->pw_dir;
  }
  return {};
}

fs::path executableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return fs::current_path(ec);
  return exe.parent_path();
}

fs::path chooseDataDir(const EnvLookup& env, const fs::path& exeDir) {
  if (std::string v = env("LOCALAPPDATA"); !v.empty()) return fs::path(v) / "Lumaweave";
  // Relative values are invalid for the XDG variable and are ignored.
  if (std::string v = env("XDG_DATA_HOME"); !v.empty() && fs::path(v).is_absolute()) return fs::path(v) / "Lumaweave";
  if (fs::path home = homeDir(env); !home.empty()) return home / ".local" / "share" / "Lumaweave";
  return exeDir;
}

Status makePrivateDirs(const fs::path& dir) {
  if (dir.empty()) return {};
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return fail("mkdir " + dir.string() + ": not a directory");
  }
  fs::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir) {
    if (auto r = makePrivateDirs(parent); !r) return r;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("mkdir " + dir.string() + ": " + std::error_code(errno, std::generic_category()).message());
  }
  return {};
}

fs::path dataDir() {
  std::lock_guard lock(dirMu());
  auto& dir = cachedDir();
  if (!dir) {
    dir = chooseDataDir(envOrEmpty, executableDir());
    // A failure shows later, when the first file in the folder cannot be written.
    (void)makePrivateDirs(*dir);
  }
  return *dir;
}

void setDataDirForTest(const fs::path& dir) {
  std::lock_guard lock(dirMu());
  if (dir.empty()) {
    cachedDir().reset();
    return;
  }
  (void)makePrivateDirs(dir);
  cachedDir() = dir;
}

}  // namespace lw
