// The outline editor's whole-project tools: apply the noted offset to every outline and undo it, and put
// outlines back where detection first placed them.

#include "base/log.h"
#include "project/project.h"
#include "render/mask.h"
#include "scan/sk_host.h"

namespace lw {

skEditor::OffsetState& skEditor::offsetHere() {
  return offsets[env.projectPath ? env.projectPath().string() : std::string()];
}

void skEditor::applyOffset() {
  guard("apply offset", [&] {
    OffsetState& o = offsetHere();
    if (!o.noted) return;
    const std::filesystem::path path = projectPath();
    int count = 0;
    o.undo.clear();
    const Status saved = editProject([&](Project& p) {
      if (p.surfaces) {
        for (Surface& s : *p.surfaces) {
          const Polygon poly = skPolyOf(s.poly);
          o.undo[s.id] = {poly, skPolyOf(s.quad)};
          const Polygon moved = translatePoly(poly, o.d.x, o.d.y);
          s.poly = skPointsOf(moved);
          s.quad = skPointsOf(bboxQuadOf(moved));
          s.mask.reset();
          s.rings.clear();
          ++s.rev;
          ++count;
        }
      }
    });
    o.noted = false;
    if (!saved) {
      logf("ERROR could not save the offset: %v", saved.error());
    } else if (!path.empty()) {
      logf("Offset %+.1f%%, %+.1f%% applied to %d outlines (autosaved). Undo with 'Undo offset apply'. Calibrate "
           "again if the show lands wrong.",
           o.d.x * 100, o.d.y * 100, count);
    } else {
      logf("Offset %+.1f%%, %+.1f%% applied to %d outlines. Undo with 'Undo offset apply'.", o.d.x * 100,
           o.d.y * 100, count);
    }
  });
}

void skEditor::undoOffset() {
  guard("undo offset", [&] {
    OffsetState& o = offsetHere();
    if (o.undo.empty()) return;
    int count = 0;
    const Status saved = editProject([&](Project& p) {
      if (p.surfaces) {
        for (Surface& s : *p.surfaces) {
          const auto it = o.undo.find(s.id);
          if (it == o.undo.end()) continue;
          s.poly = skPointsOf(it->second.first);
          s.quad = skPointsOf(it->second.second);
          ++s.rev;
          ++count;
        }
      }
    });
    o.undo.clear();
    if (!saved) {
      logf("ERROR could not save the outlines after undoing the offset: %v", saved.error());
      return;
    }
    logf("Offset apply undone: %d outlines restored (autosaved).", count);
  });
}

void skEditor::resetObject(bool all) {
  guard("reset object", [&] {
    int reset = 0, neverStored = 0;
    std::string name;
    const Status saved = editProject([&](Project& p) {
      for (std::size_t i = 0; i < p.surfaceCount(); ++i) {
        if (!all && static_cast<int>(i) != sess.Sel) continue;
        Surface& s = (*p.surfaces)[i];
        if (s.orig_poly.size() < 3) {
          ++neverStored;
          continue;
        }
        s.poly = s.orig_poly;
        s.quad = s.orig_quad.size() >= 4 ? Points(s.orig_quad) : skPointsOf(bboxQuadOf(skPolyOf(std::span<const Point>(s.orig_poly))));
        ++s.rev;
        ++reset;
        name = s.name;
      }
    });
    if (!saved) {
      logf("ERROR could not save the reset outlines: %v", saved.error());
      return;
    }
    if (reset == 0 && neverStored > 0) {
      logf("Reset object: nothing to reset - %d outline(s) predate this feature, so their detected spot was never "
           "stored. Re-run Detect to record it.",
           neverStored);
    } else if (reset > 0 && all) {
      logf("Reset ALL: %d outlines back to their detected spots (autosaved).", reset);
    } else if (reset > 0) {
      logf("Reset object: %q is back at its detected spot (autosaved).", name);
    } else {
      logf("Reset object: nothing to reset.");
    }
  });
}

}  // namespace lw
