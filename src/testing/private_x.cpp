#include "testing/private_x.h"

#include <filesystem>

#include "platform/process.h"

namespace lw::testing {

PrivateX::PrivateX() = default;
PrivateX::~PrivateX() = default;

bool PrivateX::start(const std::string& screen) {
  namespace fs = std::filesystem;
  const std::string xvfb = findExecutable("Xvfb");
  if (xvfb.empty()) return false;
  for (int n = 150; n < 250; ++n) {
    const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
    if (fs::exists(sock) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
    display_ = ":" + std::to_string(n);
    auto x = ChildProcess::start({xvfb, display_, "-screen", "0", screen, "-nolisten", "tcp"});
    if (!x) return false;
    server_ = std::move(*x);
    if (server_->readUntil([&](const std::string&) { return fs::exists(sock); }, std::chrono::seconds(20))) {
      return true;
    }
    server_.reset();  // lost a race for the number; try the next
  }
  return false;
}

void PrivateX::kill() {
  if (server_) server_->kill();
}

}  // namespace lw::testing
