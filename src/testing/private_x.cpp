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

// Last: Xlib's macros collide with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lw::testing {

std::vector<std::uint8_t> grabScreen(const std::string& display, int w, int h) {
  ::Display* d = XOpenDisplay(display.c_str());
  if (!d) return {};
  std::vector<std::uint8_t> out;
  XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                          AllPlanes, ZPixmap);
  if (img) {
    out.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        unsigned long px = XGetPixel(img, x, y);
        std::uint8_t* o = out.data() + (static_cast<std::size_t>(y) * w + x) * 4;
        o[0] = px & 0xFF;
        o[1] = (px >> 8) & 0xFF;
        o[2] = (px >> 16) & 0xFF;
      }
    }
    XDestroyImage(img);
  }
  XCloseDisplay(d);
  return out;
}

}  // namespace lw::testing
