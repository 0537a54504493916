// A private X server (Xvfb) for one test, on the first free display number from 150; stopped with the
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
  void kill();  // the server goes away at once

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
};

}  // namespace lw::testing
