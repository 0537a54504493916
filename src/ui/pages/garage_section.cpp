#include "ui/pages/garage_section.h"

#include <mutex>

#include "base/format.h"
#include "base/hook_slot.h"
#include "effects/physics/garage_panels.h"
#include "render/player.h"
#include "render/renderer.h"
#include "ui/theme.h"
#include "ui/ui_services.h"
#include "ui/widget.h"

namespace lw {

namespace {

HookSlot<GarageSectionSlots>& slots() {
  static HookSlot<GarageSectionSlots> s;
  return s;
}

int edSurfaceNow() {
  const auto s = slots().get();
  return s->edSurface ? s->edSurface() : 0;
}

widget at(widget w, int l, int t, int r, int b) {
  w.l = l, w.t = t, w.r = r, w.b = b;
  return w;
}

}  // namespace

void setGarageSectionSlots(GarageSectionSlots s) { slots().set(std::move(s)); }

GarageSelection lw30GarageSelectedLocked(const Player& pl, int edSurface) {
  GarageSelection sel;
  const Project* p = pl.P.get();
  if (!p || !p->scenes || pl.idx >= p->scenes->size() || !p->surfaces) return sel;
  if (edSurface < 1 || static_cast<std::size_t>(edSurface) > p->surfaces->size()) return sel;
  const Surface& s = (*p->surfaces)[static_cast<std::size_t>(edSurface - 1)];
  const Scene& sc = (*p->scenes)[pl.idx];
  if (!sc.assign) return sel;
  auto it = sc.assign->find(s.id);
  if (it == sc.assign->end() || s.cls != "garage" || it->second.type != "media" || !it->second.src) return sel;
  sel.valid = true;
  sel.scene = pl.idx;
  sel.surfaceID = s.id;
  sel.assign = it->second;
  return sel;
}

void lw30GarageLayout(const std::function<void(const widget&)>& draw, int x, int width, int& y, int gap) {
  const std::shared_ptr<Player> pl = uiServices().show.player ? uiServices().show.player() : nullptr;
  if (!pl) return;
  GarageSelection sel;
  {
    std::lock_guard lk(pl->mu);
    sel = lw30GarageSelectedLocked(*pl, edSurfaceNow());
  }
  const bool V = sel.valid, P = V && sel.assign.garage_panels.has_value();
  const GarageCounts n = lw30GarageCounts(sel.assign.garage_panels);
  const int L = x, R = x + width;
  widget panel = panelTemplate();
  panel.text = "Garage cinema panels";
  draw(at(panel, L, y, R, y + sc(292)));
  widget toggle = buttonTemplate();
  toggle.kind = kindToggle;
  toggle.id = kGarageToggle;
  toggle.text = "Panel shading (selected garage)";
  toggle.enabled = V;
  toggle.on = P;
  draw(at(toggle, L + sc(16), y + sc(42), R - sc(16), y + sc(76)));
  widget rows = buttonTemplate();
  rows.id = kGarageRows;
  rows.text = format("Panel rows: %d (click to change)", n.rows);
  rows.enabled = P;
  draw(at(rows, L + sc(16), y + sc(82), R - sc(16), y + sc(116)));
  widget cols = rows;
  cols.id = kGarageColumns;
  cols.text = format("Panel columns: %d (click to change)", n.columns);
  draw(at(cols, L + sc(16), y + sc(122), R - sc(16), y + sc(156)));
  widget note = labelTemplate(true);
  note.text = "Pick one garage with a movie/image. Manual rows/columns, not detected panels. Fit, timing and "
              "calibration stay unchanged. Off restores the picture.";
  draw(at(note, L + sc(16), y + sc(166), R - sc(16), y + sc(284)));
  y += gap + sc(292);
}

bool lw30GarageCommand(long long id) {
  if (id != kGarageToggle && id != kGarageRows && id != kGarageColumns) return false;
  const std::shared_ptr<Player> pl = uiServices().show.player ? uiServices().show.player() : nullptr;
  if (!pl) return true;
  {
    std::lock_guard lk(pl->mu);
    GarageSelection sel = lw30GarageSelectedLocked(*pl, edSurfaceNow());
    if (!sel.valid) return true;
    std::optional<GaragePanels>& panels = sel.assign.garage_panels;
    const GarageCounts n = lw30GarageCounts(panels);
    if (id == kGarageToggle) {
      if (panels) {
        panels.reset();
      } else {
        panels = GaragePanels{4, 4};
      }
    } else if (panels && id == kGarageRows) {
      panels = GaragePanels{n.rows % 12 + 1, n.columns};
    } else if (panels) {
      panels = GaragePanels{n.rows, n.columns % 12 + 1};
    }
    (*(*pl->P->scenes)[sel.scene].assign)[sel.surfaceID] = std::move(sel.assign);
    pl->projectEditedLocked();
    if (pl->R) pl->R->invalidate();
  }
  const auto s = slots().get();
  if (s->saveScenes) (void)s->saveScenes();
  return true;
}

}  // namespace lw
