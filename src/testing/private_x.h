// A private X server (Xvfb) for one test, on a display number the server picks; stopped with the
// object. Tests never use an outside display.
#pragma once

#include <memory>
#include <string>

namespace lw {
class ChildProcess;
}

namespace lw::testing {

class PrivateX {
 public:
  PrivateX();
  ~PrivateX();
  // False when Xvfb is missing or would not start.
  bool start(const std::string& screen = "1280x800x24");
  const std::string& display() const { return display_; }
  void kill();  // the server goes away now (its clients lose the connection)

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
};

}  // namespace lw::testing
