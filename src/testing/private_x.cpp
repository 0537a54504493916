#include "testing/private_x.h"

#include <cctype>
#include <sstream>

#include "platform/process.h"

namespace lw::testing {

namespace {
// The display number the server announces on its -displayfd output once it accepts connections.
std::string announcedNumber(const std::string& out) {
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool digits = !line.empty();
    for (char c : line) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (digits) return line;
  }
  return "";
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
  // The server picks a free display number itself, so parallel tests never race for one.
  auto x = ChildProcess::start({xvfb, "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
  if (!x) return false;
  server_ = std::move(*x);
  if (!server_->readUntil([](const std::string& out) { return !announcedNumber(out).empty(); },
                          std::chrono::seconds(20))) {
    server_.reset();
    return false;
  }
  display_ = ":" + announcedNumber(server_->output());
  return true;
}

void PrivateX::kill() {
  if (server_) server_->terminate();
}

}  // namespace lw::testing
