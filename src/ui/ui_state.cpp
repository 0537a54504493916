#include "ui/ui_state.h"

#include "base/log.h"
#include "ui/dropdown.h"

namespace lw {

uiState& uiSt() {
  static uiState s;
  return s;
}

std::atomic<bool>& previewFullScreen() {
  static std::atomic<bool> on{false};
  return on;
}

void resetUiStateForTesting() {
  previewFullScreen() = false;
  uiState& s = uiSt();
  std::lock_guard g(s.mu);
  static_cast<uiStateData&>(s) = uiStateData{};
}

std::pair<std::vector<std::string>, std::vector<camInfo>> uiState::camSnapshot() {
  std::lock_guard g(mu);
  return {camNames, camInfos};
}

void uiState::camSwap(std::vector<std::string> names, std::vector<camInfo> infos) {
  std::lock_guard g(mu);
  camNames = std::move(names);
  camInfos = std::move(infos);
}

void uiState::pumpLog() {
  std::vector<std::string> lines = drainLogPane();
  if (lines.empty()) return;
  for (const std::string& l : lines) logLines = logRepeat.append(std::move(logLines), l);
  logDirty = true;
}

int uiState::hitTest(int x, int y) const {
  const bool body = scrollFirst < scrollEnd;
  for (int i = static_cast<int>(widgets.size()) - 1; i >= 0; --i) {
    if (body && i >= scrollFirst && i < scrollEnd && (y < scrollClip.t || y >= scrollClip.b)) continue;
    const widget& w = widgets[static_cast<std::size_t>(i)];
    if (w.clickable() && w.hit(x, y)) return i;
  }
  return -1;
}

bool uiState::trackMouse(int x, int y) {
  std::lock_guard g(mu);
  const int h = hitTest(x, y);
  int dh = -1;
  if (dropOpen != 0) {
    for (const widget& w : widgets) {
      if (w.kind == kindDrop && w.id == dropOpen) {
        dh = dropItemAt(*this, w, x, y);
        break;
      }
    }
  }
  const bool changed = h != hover || dh != dropHover;
  hover = h;
  dropHover = dh;
  return changed;
}

std::optional<WidgetRef> uiState::clickTarget(int x, int y) {
  std::lock_guard g(mu);
  const int i = hitTest(x, y);
  if (i < 0) return std::nullopt;
  const widget& w = widgets[static_cast<std::size_t>(i)];
  return WidgetRef{w.kind, w.id};
}

}  // namespace lw
