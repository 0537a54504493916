#include "show/show_themes.h"

#include "base/format.h"

namespace lw {

castEntry parseCastEntry(std::string_view entry) {
  const size_t cut = entry.find(":#");
  if (cut == std::string_view::npos) return {std::string(entry), ""};
  castEntry e{std::string(entry.substr(0, cut)), ""};
  std::string_view hex = entry.substr(cut + 2);
  bool ok = hex.size() == 6;
  for (char c : hex) ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
  if (ok) e.colour = "#" + std::string(hex);
  return e;
}

std::vector<showTheme>& showThemesForStartup() {
  static auto* t = new std::vector<showTheme>(showThemeInitialRows());
  return *t;
}
const std::vector<showTheme>& showThemes() { return showThemesForStartup(); }

lookPick autoLook::forClass(std::string_view cls) const {
  if (cls == "window") return window;
  if (cls == "door") return door;
  if (cls == "garage") return garage;
  return {defaultEffect, defaultColour};
}

namespace {
void addRange(std::vector<std::string>& out, int first, int last) {
  for (int m = first; m <= last; m += 30) out.push_back(format("%02d:%02d", m / 60, m % 60));
}
}  // namespace

const std::vector<std::string>& nightStartTimes() {
  static const auto* t = [] {
    auto* v = new std::vector<std::string>;
    addRange(*v, 1020, 1410);
    return v;
  }();
  return *t;
}

const std::vector<std::string>& nightStopTimes() {
  static const auto* t = [] {
    auto* v = new std::vector<std::string>;
    addRange(*v, 1200, 1410);
    addRange(*v, 0, 120);
    return v;
  }();
  return *t;
}

}  // namespace lw
