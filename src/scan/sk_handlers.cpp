// The outline editor's mouse, key and command handlers, and the commit that ends every finished change.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <sstream>

#include "base/log.h"
#include "platform/panic.h"
#include "project/project.h"
#include "render/mask.h"
#include "render/player.h"
#include "render/renderer.h"
#include "scan/sk_host.h"

namespace lw {

namespace {

constexpr const char* kLabels[] = {"wall", "ceiling", "floor",   "window", "door",  "garage",  "picture", "mirror",
                                   "mantle", "vent",  "cabinet", "shelf",  "curtain", "tv", "pumpkin"};

std::string plural(int n, bool whenMany) { return (whenMany ? n > 1 : n == 1) ? "s" : ""; }

}  // namespace

PtOk skEditor::toNorm(int x, int y) const {
  const auto [X, Y, W, H] = photo;
  if (W <= 0 || H <= 0) return {};
  return {skClamp(static_cast<double>(x - rect[0] - X) / W), skClamp(static_cast<double>(y - rect[1] - Y) / H), true};
}

bool skEditor::down(int x, int y) {
  if (x < rect[0] || x >= rect[2] || y < rect[1] || y >= rect[3]) return false;
  try {
    const PtOk n = toNorm(x, y);
    if (!n.ok) return true;
    for (const auto* slot : {&env.hsPlaceClick, &env.mapPlaceClick}) {
      if (*slot && (*slot)(n.x, n.y)) return true;
    }
    if (drawClick(n.x, n.y)) return true;
    if (env.lassoClick && env.lassoClick(n.x, n.y)) return true;
    const bool add = env.shiftDown();
    sess.PickSmallest = env.ctrlDown();
    std::vector<skSurf> surfs = snapshot();
    const double grab = grabR();
    sess.Down(surfs, add, n.x, n.y, x - rect[0], y - rect[1], env.sc(48), grab, grab,
              {static_cast<double>(photo[0]), static_cast<double>(photo[1]), static_cast<double>(photo[2]),
               static_cast<double>(photo[3])});
    if (sess.Active()) env.captureMouse(true);
  } catch (const std::exception& e) {
    logf("Outline editor caught a problem on mouse-down (%v).", panicText(e));
  }
  return true;
}

void skEditor::move(int x, int y) {
  if (!sess.Active()) return;
  guard("dragging", [&] {
    const PtOk n = toNorm(x, y);
    if (!n.ok) return;
    std::vector<skSurf> surfs = snapshot();
    sess.Drag(surfs, n.x, n.y);
    write(surfs);
  });
}

void skEditor::up() {
  if (!sess.Active()) return;
  guard("mouse-up", [&] {
    env.releaseCapture();
    std::vector<skSurf> surfs = snapshot();
    PtOk moved;
    if (sess.Mode == skMove && sess.Dirty && sess.Sel >= 0 && static_cast<std::size_t>(sess.Sel) < surfs.size()) {
      if (const auto it = sess.Orig.find(sess.Sel); it != sess.Orig.end()) {
        const PtOk now = polyCentroid2(surfs[static_cast<std::size_t>(sess.Sel)].Poly);
        const PtOk was = polyCentroid2(it->second);
        if (now.ok && was.ok) moved = {now.x - was.x, now.y - was.y, true};
      }
    }
    const std::string word = sess.Up();
    if (word == "moved") {
      commit(surfs, "Moved the outline.");
      if (moved.ok && (std::fabs(moved.x) > 0.002 || std::fabs(moved.y) > 0.002)) {
        OffsetState& o = offsetHere();
        o.d = {moved.x, moved.y};
        o.noted = true;
        logf("Move noted (%+.1f%%, %+.1f%% of the photo): if every outline is off by this much, 'Apply this offset "
             "to everything else' fixes them in one press.",
             moved.x * 100, moved.y * 100);
      }
    } else if (word == "point") {
      commit(surfs, "Moved an outline point.");
    } else if (word == "rotated") {
      commit(surfs, "Rotated the outline.");
    }
  });
}

void skEditor::nudge(int dx, int dy, bool fast) {
  guard("nudging", [&] {
    if (photo[2] <= 0 || photo[3] <= 0) return;
    const double step = fast ? 10 : 1;
    std::vector<skSurf> surfs = snapshot();
    if (sess.Nudge(surfs, dx * step / photo[2], dy * step / photo[3])) commit(surfs, "Nudged the outline.");
  });
}

void skEditor::pick(int index) {
  guard("picking an outline", [&] { sess.Pick(index); });
}

void skEditor::scale(double factor) {
  guard("resizing", [&] {
    std::vector<skSurf> surfs = snapshot();
    if (sess.Scale(surfs, factor)) commit(surfs, "Resized the outline.");
  });
}

void skEditor::rotate(double angle) {
  guard("rotating", [&] {
    std::vector<skSurf> surfs = snapshot();
    if (sess.RotateBy(surfs, angle)) commit(surfs, "Rotated the outline.");
  });
}

void skEditor::addPoint() {
  guard("adding a point", [&] {
    std::vector<skSurf> surfs = snapshot();
    if (sess.AddPoint(surfs)) commit(surfs, "Added a point in the middle of the longest side.");
  });
}

void skEditor::delPoint() {
  guard("removing a point", [&] {
    std::vector<skSurf> surfs = snapshot();
    if (sess.DelPoint(surfs)) {
      commit(surfs, "Removed a point.");
    } else {
      logf("Outline editor: click a point first (an outline needs at least 3 points).");
    }
  });
}

void skEditor::resetBox() {
  guard("resetting the outline", [&] {
    std::vector<skSurf> surfs = snapshot();
    if (sess.ResetBox(surfs)) commit(surfs, "Reset the outline to its plain box.");
  });
}

void skEditor::copyShape() {
  guard("copying a shape", [&] {
    const std::vector<skSurf> surfs = snapshot();
    const skSession::CopyResult r = sess.CopyShape(surfs);
    if (r.ok) {
      logf("Outline editor: shape copied (%d points). Pick another outline and press Paste shape.", r.count);
    } else {
      logf("Outline editor: pick an outline first, then Copy shape.");
    }
  });
}

void skEditor::pasteShape() {
  guard("pasting a shape", [&] {
    if (skCleanPoly(sess.Copied).empty()) {
      logf("Outline editor: nothing copied yet - pick an outline and press Copy shape first.");
      return;
    }
    std::vector<skSurf> surfs = snapshot();
    if (sess.PasteShape(surfs)) commit(surfs, "Pasted the copied shape onto this outline.");
  });
}

void skEditor::deleteShape() {
  guard("deleting the shape", [&] {
    const std::shared_ptr<Player> pl = player();
    const int index = sess.Sel;
    std::string id, name;
    {
      std::unique_lock<std::mutex> lock;
      if (pl) lock = std::unique_lock(pl->mu);
      if (!pl || !pl->P || index < 0 || static_cast<std::size_t>(index) >= pl->P->surfaceCount()) {
        if (lock.owns_lock()) lock.unlock();
        logf("Outline editor: pick an outline first, then Delete this shape.");
        return;
      }
      id = (*pl->P->surfaces)[static_cast<std::size_t>(index)].id;
      name = (*pl->P->surfaces)[static_cast<std::size_t>(index)].name;
    }
    const std::string text = "Delete the outline \"" + name +
                             "\" for good? Anything placed on it stops showing. This saves right away and cannot be "
                             "undone.";
    if (!env.yesNoDestructive || !env.yesNoDestructive("Delete this shape", text)) return;
    Status saved;
    {
      std::lock_guard lock(pl->mu);
      // The list may have changed while the question was open: delete only the outline the user confirmed.
      const std::size_t i = static_cast<std::size_t>(index);
      if (!pl->P || i >= pl->P->surfaceCount() || (*pl->P->surfaces)[i].id != id) {
        logf("Outline editor: the outlines changed while the question was open - %q was not deleted.", name);
        return;
      }
      pl->P->surfaces->erase(pl->P->surfaces->begin() + index);
      if (pl->R) pl->R->invalidate();
      saved = pl->P->save(env.projectPath ? env.projectPath() : std::filesystem::path());
    }
    if (!saved) {
      logf("Deleted outline %q but the save FAILED: %v", name, saved.error());
      return;
    }
    if (index < sess.Sel) {
      --sess.Sel;
    } else if (index == sess.Sel) {
      sess.Sel = index - 1;
      sess.Vert = -1;
    }
    sess.Multi.clear();
    ++sess.Ver;
    logf("Deleted outline %q (saved).", name);
  });
}

void skEditor::setClass(int position) {
  guard("changing the label", [&] {
    if (position < 0 || position >= static_cast<int>(std::size(kLabels))) return;
    ++sess.Ver;
    const std::string label = kLabels[position];
    const std::shared_ptr<Player> pl = player();
    std::string oldCls;
    std::array<double, 4> box{};
    bool selected = false;
    if (pl) {
      std::lock_guard lock(pl->mu);
      const std::size_t i = static_cast<std::size_t>(sess.Sel);
      if (pl->P && sess.Sel >= 0 && i < pl->P->surfaceCount()) {
        Surface& s = (*pl->P->surfaces)[i];
        selected = true;
        oldCls = s.cls;
        const Polygon poly = skPolyOf(s.poly);
        if (!poly.empty()) {
          const std::array<Pt, 4> q = bboxQuadOf(poly);
          box = {q[0].x, q[0].y, q[2].x, q[2].y};
        }
        s.cls = label;
        std::istringstream words(s.name);
        std::string w, last;
        int count = 0;
        while (words >> w) {
          last = w;
          ++count;
        }
        std::string name = label;
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        if (count > 1) name += " " + last;
        s.name = name;
      }
    }
    if (!selected) {
      logf("Outline editor: pick an outline first, then choose its label.");
      return;
    }
    if (!oldCls.empty() && oldCls != label && env.addLabelFix) {
      env.addLabelFix(oldCls, label, box);
      logf("Remembered that fix: the next Detect run will keep it (shown to the AI as your correction).");
    }
    commit(snapshot(), "Changed the label.");
  });
}

void skEditor::commit(std::span<const skSurf> surfs, const std::string& message) {
  guard("saving", [&] {
    if (env.forgetPreviewUndo) env.forgetPreviewUndo();
    std::vector<int> indexes = sess.Selection();
    if (indexes.empty()) indexes.push_back(sess.Sel);
    const std::shared_ptr<Player> pl = player();
    if (!pl) return;
    const std::filesystem::path path = projectPath();
    int dropped = 0;
    Status saved;
    {
      std::lock_guard lock(pl->mu);
      if (!pl->P) return;
      for (int index : indexes) {
        if (index < 0 || static_cast<std::size_t>(index) >= pl->P->surfaceCount()) continue;
        const std::size_t i = static_cast<std::size_t>(index);
        Surface& s = (*pl->P->surfaces)[i];
        if (i < surfs.size() && surfs[i].ID == s.id && surfs[i].Poly.size() >= 3) {
          const Polygon& poly = surfs[i].Poly;
          if (!skPolyEq(skPolyOf(s.poly), poly)) {
            s.locked = true;
            if (s.mask) {
              s.mask.reset();
              s.rings.clear();
              ++dropped;
            }
          }
          s.poly = skPointsOf(poly);
          s.quad = skPointsOf(bboxQuadOf(poly));
        }
        ++s.rev;
      }
      if (pl->R) pl->R->invalidate();
      if (!path.empty()) saved = pl->P->save(path);
    }
    if (dropped > 0) {
      logf("%d hand-edited outline%s now render%s exactly as drawn (the detected pixel mask no longer matches the "
           "new edge; re-run detection if you want it back).",
           dropped, plural(dropped, true), plural(dropped, false));
    }
    if (path.empty()) {
      sidecar(surfs);
      logf("Outline editor: %s Autosaved to the recovery file %s (this project is not a detected project, so the "
           "pack file itself is untouched).",
           message, sidecarPath().string());
    } else if (!saved) {
      logf("ERROR could not save the outline: %v", saved.error());
    } else {
      logf("Outline editor: %s Autosaved. Calibrate again (or per-surface calibrate) if the position changed a lot.",
           message);
    }

    const auto big = sess.TakeBig();
    if (!big || big->empty()) return;
    const int n = static_cast<int>(big->size());
    bool cameraMapped = false;
    {
      std::lock_guard lock(pl->mu);
      cameraMapped = pl->P && pl->P->map.mode == "camera" && pl->P->pairCount() > 5;
    }
    if (!cameraMapped) {
      logf("Outline editor: %d outline(s) moved a lot - run Auto calibrate (or Calibrate each surface) before the "
           "show.",
           n);
      return;
    }
    std::ostringstream text;
    text << "You moved or rotated " << n
         << " outline(s) a lot. The show maps them from old measurements, so they can land slightly off.\n\n"
            "Re-measure just those now? About 20 seconds each, room dark, camera still.";
    if (env.yesNo && env.yesNo("Re-measure the moved outlines", text.str())) {
      if (env.calibrateSomeSurfaces) {
        env.calibrateSomeSurfaces(*big);
      } else {
        logf("Proving a calibration: not available in this build yet.");
      }
      return;
    }
    logf("Outline editor: %d moved outline(s) keep the old measurement for now (Calibrate each surface re-measures "
         "them any time).",
         n);
  });
}

}  // namespace lw
