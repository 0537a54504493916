#include "platform/small_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/window_system.h"

namespace lw {

std::size_t utf16Units(std::string_view s) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + len > s.size()) len = 1;
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units;
}

std::string clipboardText() {
  std::string t = windowSystem().clipboardText();
  // Same limit as the system clipboard's text blocks: 1 MiB of UTF-16 including the terminator.
  if ((utf16Units(t) + 1) * 2 > 1048576) return "";
  return t;
}

bool setClipboardText(const std::string& text) { return windowSystem().setClipboardText(text); }

bool fileExists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

double absFloat(double x) { return x >= 0 ? x : -x; }

bool platformHas(Capability c) {
  switch (c) {
    case Capability::PerMonitorDpi: return windowSystem().backendName() == "sdl";
    case Capability::MediaCapture: return ::access("/dev/video0", F_OK) == 0;
  }
  return false;
}

void setDPIAware() {
  // Windows under X11 are drawn in physical pixels already; the UI reads the scale per window through
  // dpiForWindow() when the backend reports one and otherwise keeps its current scale.
  (void)platformHas(Capability::PerMonitorDpi);
}

}  // namespace lw
