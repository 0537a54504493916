#include "scan/sk_host.h"

#include <algorithm>
#include <mutex>

#include "base/atomic_file.h"
#include "base/json.h"
#include "base/log.h"
#include "platform/panic.h"
#include "project/lit_hull.h"
#include "project/project.h"
#include "render/mask.h"
#include "render/player.h"
#include "render/renderer.h"

namespace lw {

namespace {

// The project's surface takes the edited outline; a changed outline drops its mask and rings, is locked,
// gets the new bounding quad and a new revision.
void applyOutline(Surface& s, std::span<const Pt> poly) {
  if (!skPolyEq(skPolyOf(s.poly), poly)) {
    s.mask.reset();
    s.rings.clear();
    s.locked = true;
    const std::array<Pt, 4> q = bboxQuadOf(poly);
    s.quad = skPointsOf(q);
    ++s.rev;
  }
  s.poly = skPointsOf(poly);
}

template <typename Fn>
void forMatching(Project& p, std::span<const skSurf> surfs, Fn fn) {
  if (!p.surfaces) return;
  std::vector<Surface>& list = *p.surfaces;
  for (std::size_t i = 0; i < surfs.size() && i < list.size(); ++i) {
    if (list[i].id != surfs[i].ID || surfs[i].Poly.size() <= 2) continue;
    fn(list[i], surfs[i]);
  }
}

}  // namespace

Polygon skPolyOf(std::span<const Point> pts) {
  Polygon out;
  out.reserve(pts.size());
  for (const Point& p : pts) out.push_back({p[0], p[1]});
  return out;
}

Polygon skPolyOf(const Points& pts) { return pts ? skPolyOf(std::span<const Point>(*pts)) : Polygon{}; }

std::vector<Point> skPointsOf(std::span<const Pt> poly) {
  std::vector<Point> out;
  out.reserve(poly.size());
  for (const Pt& p : poly) out.push_back({p.x, p.y});
  return out;
}

bool skPolyEq(std::span<const Pt> a, std::span<const Pt> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i].x == b[i].x) || !(a[i].y == b[i].y)) return false;
  }
  return true;
}

skEditor& skEd() {
  static skEditor ed;
  return ed;
}

void skEditor::guard(const std::string& action, const std::function<void()>& fn) {
  std::string what;
  try {
    fn();
    return;
  } catch (const std::exception& e) {
    what = panicText(e);
  } catch (...) {
    what = "unknown panic";
  }
  if (env.onGuiThread()) {
    rescue(action, what);
  } else {
    env.runOnGuiAndWait([&] { rescue(action, what); });
  }
}

void skEditor::rescue(const std::string& action, const std::string& what) {
  logf("Outline editor caught a problem during %s (%v). Your work is saved and the editor is still running - "
       "please tell Corvana what you clicked.",
       action, what);
  std::vector<skSurf> surfs = snapshot();
  if (sess.Abort(surfs)) write(surfs);
  autosave(surfs);
  env.releaseCapture();
  env.repaint();
}

Status skEditor::editProject(const std::function<void(Project&)>& fn) const {
  const std::shared_ptr<Player> pl = player();
  if (!pl) return {};
  const std::filesystem::path path = projectPath();
  std::lock_guard lock(pl->mu);
  if (!pl->P) return {};
  fn(*pl->P);
  if (pl->R) pl->R->invalidate();
  if (path.empty()) return {};
  return pl->P->save(path);
}

std::vector<skSurf> skEditor::snapshot() const {
  std::vector<skSurf> out;
  const std::shared_ptr<Player> pl = player();
  if (!pl) return out;
  std::lock_guard lock(pl->mu);
  if (!pl->P || !pl->P->surfaces) return out;
  out.reserve(pl->P->surfaces->size());
  for (const Surface& s : *pl->P->surfaces) {
    out.push_back({s.id, s.name, s.cls, skPolyOf(s.poly), s.muted, s.outside_lit});
  }
  return out;
}

void skEditor::write(std::span<const skSurf> surfs) const {
  const std::shared_ptr<Player> pl = player();
  if (!pl) return;
  std::lock_guard lock(pl->mu);
  if (pl->P) forMatching(*pl->P, surfs, [](Surface& s, const skSurf& e) { applyOutline(s, e.Poly); });
  if (pl->R) pl->R->invalidate();
}

void skEditor::autosave(std::span<const skSurf> surfs) const {
  const std::shared_ptr<Player> pl = player();
  const std::filesystem::path path = projectPath();
  if (!path.empty()) {
    Status saved;
    if (pl) {
      std::lock_guard lock(pl->mu);
      if (pl->P) {
        forMatching(*pl->P, surfs, [](Surface& s, const skSurf& e) { applyOutline(s, e.Poly); });
        saved = pl->P->save(path);
      }
    }
    if (!saved) logf("ERROR could not autosave the outlines: %v", saved.error());
    return;
  }
  sidecar(surfs);
}

std::filesystem::path skEditor::sidecarPath() const {
  const std::filesystem::path path = projectPath();
  std::string base = path.stem().string();
  if (base.empty() || base == ".") base = "project";
  return env.dataDir() / "native-maps" / (base + ".sketch-autosave.json");
}

void skEditor::sidecar(std::span<const skSurf> surfs) const {
  json::Value recs = json::Value::array();
  for (const skSurf& s : surfs) {
    if (s.Poly.size() < 3) continue;
    json::Value poly = json::Value::array();
    for (const Pt& p : s.Poly) {
      json::Value pair = json::Value::array();
      pair.push(json::Value::number(p.x));
      pair.push(json::Value::number(p.y));
      poly.push(std::move(pair));
    }
    json::Value rec = json::Value::object();
    rec.add("id", json::Value::string(s.ID));
    rec.add("name", json::Value::string(s.Name));
    rec.add("poly", std::move(poly));
    recs.push(std::move(rec));
  }
  if (recs.items().empty()) return;
  const Result<std::string> text = json::write(recs);
  if (!text) return;
  const std::filesystem::path file = sidecarPath();
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (const Status st = writeFileAtomic(file, *text); !st) {
    logf("ERROR could not write the outline autosave file: %v", st.error());
  }
}

skEditor::LitHull skEditor::litHull() const {
  LitHull out;
  const std::shared_ptr<Player> pl = player();
  if (!pl) return out;
  std::lock_guard lock(pl->mu);
  if (!pl->P) return out;
  if (const auto hull = lw::litHull(*pl->P)) {
    for (const Point& p : *hull) out.hull.push_back({p[0], p[1]});
  }
  if (pl->P->litarea) out.at = pl->P->litarea->at;
  return out;
}

std::vector<std::string> skEditor::names() const {
  std::vector<std::string> out;
  const std::shared_ptr<Player> pl = player();
  if (!pl) return out;
  std::lock_guard lock(pl->mu);
  if (!pl->P || !pl->P->surfaces) return out;
  for (const Surface& s : *pl->P->surfaces) out.push_back(s.name);
  return out;
}

void skEditor::drawCancel() {
  drawing = false;
  drawPts.clear();
}

bool skEditor::drawClick(double nx, double ny) {
  if (!drawing) return false;
  drawPts.push_back({nx, ny});
  logf("Point %d placed.", static_cast<int>(drawPts.size()));
  return true;
}

void skEditor::drawToggle() {
  guard("drawing a shape", [&] {
    if (!drawing) {
      if ((env.lastPhoto ? env.lastPhoto() : std::filesystem::path()).empty()) {
        logf("No camera photo yet - take one with Detect or the Photos page, then draw on it.");
        return;
      }
      drawing = true;
      drawPts.clear();
      logf("Drawing a new shape: click its corners on the photo (at least 3), then press Finish shape.");
      return;
    }
    drawing = false;
    if (drawPts.size() < 3) {
      drawPts.clear();
      logf("Shape cancelled - a shape needs at least 3 points.");
      return;
    }
    const std::shared_ptr<Player> pl = player();
    if (!pl) return;
    const Polygon corners = std::move(drawPts);
    drawPts.clear();
    Status saved;
    int index = -1;
    std::string name;
    {
      std::lock_guard lock(pl->mu);
      if (!pl->P) return;
      std::vector<std::string> ids;
      if (!pl->P->surfaces) pl->P->surfaces.emplace();
      for (const Surface& s : *pl->P->surfaces) ids.push_back(s.id);
      int n = 1;
      while (std::find(ids.begin(), ids.end(), "sf" + std::to_string(n)) != ids.end()) ++n;
      Surface s;
      s.id = "sf" + std::to_string(n);
      s.name = "Hand shape " + std::to_string(n);
      s.cls = "wall";
      s.poly = skPointsOf(corners);
      name = s.name;
      pl->P->surfaces->push_back(std::move(s));
      index = static_cast<int>(pl->P->surfaces->size()) - 1;
      if (pl->R) pl->R->invalidate();
      saved = pl->P->save(env.projectPath ? env.projectPath() : std::filesystem::path());
    }
    if (!saved) {
      logf("ERROR: the new shape was drawn but the save FAILED: %v", saved.error());
      return;
    }
    sess.Sel = index;
    logf("Added %q (%d points, labelled wall - change its label in the dropdown). It shows nothing until you drop "
         "content on it; Calibrate each surface may help it sit right.",
         name, static_cast<int>(corners.size()));
  });
}

}  // namespace lw
