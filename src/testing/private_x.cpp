#include "testing/private_x.h"

#include <filesystem>
#include <fstream>

#include "platform/process.h"

namespace lw::testing {

namespace {
namespace fs = std::filesystem;

// A display number is free when it has neither lock file nor socket, or when its lock was left behind by
// a server that no longer runs (a new server replaces such a lock and socket).
bool displayFree(int n) {
  const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
  if (!fs::exists(lock)) return !fs::exists("/tmp/.X11-unix/X" + std::to_string(n));
  long pid = 0;
  std::ifstream(lock) >> pid;
  return pid > 0 && !processAlive(pid);
}
}  // namespace

PrivateX::PrivateX() = default;

PrivateX::~PrivateX() {
  if (!server_) return;
  server_->terminate();  // lets the server remove its socket and lock file
  if (!server_->wait(std::chrono::seconds(5))) server_->kill();
}

bool PrivateX::start(const std::string& screen) {
  const std::string xvfb = findExecutable("Xvfb");
  if (xvfb.empty()) return false;
  for (int n = 150; n < 250; ++n) {
    if (!displayFree(n)) continue;
    const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
    display_ = ":" + std::to_string(n);
    auto x = ChildProcess::start({xvfb, display_, "-screen", "0", screen, "-nolisten", "tcp"});
    if (!x) return false;
    server_ = std::move(*x);
    server_->readUntil([&](const std::string&) { return fs::exists(sock); }, std::chrono::seconds(20));
    // Ours only when it still runs: a server that lost the number to another one has ended.
    if (fs::exists(sock) && !server_->wait(std::chrono::milliseconds(0))) return true;
    server_.reset();
  }
  return false;
}

void PrivateX::kill() {
  if (server_) server_->terminate();
}

}  // namespace lw::testing
