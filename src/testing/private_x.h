// A private X server (Xvfb) for one test, on a display number the server picks; stopped with the
// object. Tests never use an outside display.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// The screen's pixels at (0, 0, w, h) of an X display as B, G, R, x bytes; empty when they cannot be read.
std::vector<std::uint8_t> grabScreen(const std::string& display, int w, int h);

}  // namespace lw::testing
