#include "ui/device_choice.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/format.h"
#include "render/show_output.h"

namespace lw {

std::vector<std::string> monItems(const std::vector<Monitor>& mons, const std::string& lastShowMonitor) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < mons.size(); ++k) {
    const Monitor& m = mons[k];
    const auto at = m.Name.rfind("DISPLAY");
    const std::string shortName = at == std::string::npos ? m.Name : m.Name.substr(at);
    std::string text = format("Display %d: %s %dx%d", static_cast<int>(k) + 1, shortName, m.W, m.H);
    if (m.Primary) text += " (main screen)";
    if (m.Name == lastShowMonitor) text += " (last show)";
    out.push_back(std::move(text));
  }
  return out;
}

std::optional<Frame> liveThumb(ShowOutput& out) {
  std::lock_guard lock(out.presMu);
  if (!out.pres) return std::nullopt;
  Frame f;
  f.W = out.pres->W;
  f.H = out.pres->H;
  f.Pix.assign(static_cast<std::size_t>(std::max<std::int64_t>(0, f.W * f.H * 4)), 0);
  const std::size_t n = std::min(f.Pix.size(), out.pres->Pix.size());
  if (n > 0) std::memcpy(f.Pix.data(), out.pres->Pix.data(), n);
  return f;
}

}  // namespace lw
