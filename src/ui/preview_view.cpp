#include "ui/preview_view.h"

#include <mutex>

#include "platform/canvas.h"
#include "platform/panic.h"
#include "render/player.h"
#include "render/projector_window.h"
#include "render/renderer.h"
#include "render/show_output.h"
#include "ui/dropdown.h"
#include "ui/theme.h"

namespace lw {

namespace {

PreviewChild gPreview;  // GUI thread

void paintPreview(ShowOutput& out, WindowId w) {
  if (previewOcclusion(uiSt())) return;  // hidden under an open list: nothing to draw
  int W = 0, H = 0;
  windowSystem().clientSize(w, W, H);
  const ProfileOverlay o = previewProfileOverlay(out, W, H);
  if (o.lines.empty()) {
    paintView(out, w);
  } else {
    paintView(out, w, [&o](Canvas& c, int, int) { frameProfilePaint(c, o); });
  }
}

void previewProc(WindowId w, const WindowEvent& ev) {
  ShowOutput& out = showOutput();
  switch (ev.type) {
    case WindowEvent::Type::Paint: paintPreview(out, w); return;
    case WindowEvent::Type::Destroyed: {
      WindowId mine = w;
      out.prev.compare_exchange_strong(mine, 0);
      if (gPreview.prev == w) gPreview = PreviewChild{};
      return;
    }
    default: viewProc(out, w, ev); return;
  }
}

}  // namespace

Result<WindowId> createPreview(WindowId ctl) {
  auto v = windowSystem().createView(ctl, Rect{0, 0, 10, 10}, [](WindowId id, const WindowEvent& ev) {
    guardWindowCallback(static_cast<int>(ev.type), [&] {
      previewProc(id, ev);
      return 0LL;
    });
  });
  if (!v) return v;
  gPreview = PreviewChild{*v, false, [](WindowId id) { return windowSystem().isVisible(id); }};
  showOutput().prev.store(*v);
  return v;
}

void placePreview(const RectXYWH& r) {
  if (gPreview.prev != 0) windowSystem().moveView(gPreview.prev, Rect{r.x, r.y, r.w, r.h});
}

bool previewOcclusion(uiState& s) { return dropdownPreviewOcclusion(s, gPreview); }

ProfileOverlay previewProfileOverlay(ShowOutput& out, int W, int H) {
  std::vector<std::string> lines;
  if (std::shared_ptr<Player> pl = out.player()) {
    std::unique_lock lk(pl->mu, std::try_to_lock);
    if (!lk.owns_lock()) return {};
    if (pl->R && pl->R->frameProfile.enabled()) lines = pl->R->frameProfile.snapshot().lines();
  }
  return frameProfileOverlay(lines, W, H, sc);
}

void frameProfilePaint(Canvas& c, const ProfileOverlay& o) {
  if (o.lines.empty()) return;
  fillRect(c, o.left, o.top, o.right, o.bottom, Rgb{10, 12, 18});
  const std::vector<UiFont> fonts{uiFonts().fontBody, fitFont(11, 400)};
  for (std::size_t i = 0; i < o.lines.size(); ++i) {
    const int t = o.top + o.rowH * static_cast<int>(i);
    textFit(c, o.lines[i], o.textLeft, t, o.textRight, t + o.rowH, Rgb{236, 238, 246}, false, fonts);
  }
}

}  // namespace lw
