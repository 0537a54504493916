#include "control/control_client.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

namespace lw {

namespace {
std::mutex gTokMu;
std::set<std::string> gWritten;

bool ctlFlag(const std::string& a) {
  return a == "-ctl" || a == "--ctl" || a.starts_with("-ctl=") || a.starts_with("--ctl=");
}
}  // namespace

bool handleCtlFlags(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (ctlFlag(a)) {
      std::fprintf(stderr, "control client: the control socket is not available in this build\n");
      return true;
    }
  }
  return false;
}

Status ctlMCPServeSession(std::FILE*, std::FILE*) { return fail("the MCP server is not available in this build"); }

void ctlStart() {}

std::string readPersistedCtlToken(const std::string& dataFolder) {
  std::ifstream f(std::filesystem::path(dataFolder) / "ctl.token");
  std::string tok;
  std::getline(f, tok);
  return tok;
}

void notePersistedTokenWritten(const std::string& path) {
  std::lock_guard lk(gTokMu);
  gWritten.insert(std::filesystem::absolute(path).lexically_normal().string());
}

void cleanupPersistedToken(const std::string& dataFolder) {
  if (dataFolder.empty()) return;
  std::lock_guard lk(gTokMu);
  for (const char* name : {"ctl-token.bin", "ctl-token.bin.bak", "ctl.token", "ctl.token.bak", "ctl.token.tmp"}) {
    auto p = std::filesystem::absolute(std::filesystem::path(dataFolder) / name).lexically_normal().string();
    if (!gWritten.contains(p)) continue;
    std::error_code ec;
    std::filesystem::remove(p, ec);
    gWritten.erase(p);
  }
}

}  // namespace lw
