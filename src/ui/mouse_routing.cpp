#include "ui/mouse_routing.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/log.h"
#include "project/scene_order.h"
#include "render/player.h"
#include "ui/command_dispatch.h"
#include "ui/drop_choices.h"
#include "ui/drop_picker.h"
#include "ui/dropdown.h"
#include "ui/navigation.h"
#include "ui/theme.h"
#include "ui/ui_services.h"

namespace lw {

namespace {

struct PanelAnim {
  bool active = false;
  int page = 0;
  double target = 0;
} gAnim;

// The steps of the workflow rows' "Go" buttons open these pages.
constexpr int kStepPages[7] = {0, 3, 2, 19, 9, 7, 1};

void call(const std::function<void()>& f) {
  if (f) f();
}

int listRow(const widget& w, int y) { return (y - static_cast<int>(w.t) - sc(4)) / sc(30); }

std::shared_ptr<Player> player() {
  const auto& f = uiServices().show.player;
  return f ? f() : nullptr;
}

void sceneClick(int row) {
  std::shared_ptr<Player> pl = player();
  if (!pl) return;
  pl->Select(row);
  std::lock_guard lock(pl->mu);
  ++pl->controlGen;
  pl->pinned = true;
  pl->pinnedByCue = false;
}

void routeClick(uiState& s, const widget& w, int x, int y, const MouseHost& h) {
  (void)x;
  if (w.id == 0 && w.kind != kindNav && w.kind != kindImage) return;
  if (w.kind == kindButton && w.id >= 850 && w.id <= 856) {
    navGo(s, kStepPages[w.id - 850]);
    call(h.relayout);
    return;
  }
  if (w.kind == kindButton || w.kind == kindToggle) {
    const auto& lm = uiServices().localAiClick;
    if (lm) {
      if (repairRefuses()) return;
      if (lm(w.id)) return;
    }
  }
  if (w.kind == kindList) {
    int row = listRow(w, y);
    if (w.id == 760) {
      const auto& pick = uiServices().selectExtraStart;
      if (pick) {
        pick(row);
      } else {
        logNotAvailable("Extra start times");
      }
      return;
    }
    row += s.listScroll;
    if (w.id == kSceneListID && s.listDragFrom >= 0) {
      const int from = s.listDragFrom;
      s.listDragFrom = s.listDragOver = -1;
      if (dragScene(from, row)) return;
    }
    s.listDragFrom = s.listDragOver = -1;
    if (row >= 0 && row < static_cast<int>(w.items.size())) sceneClick(row);
    return;
  }
  if (w.kind == kindDrop) {
    std::lock_guard g(s.mu);
    s.dropOpen = w.id;
    s.dropFirst = std::max<int>(0, static_cast<int>(w.sel) - 2);
    s.dropHover = -1;
    return;
  }
  if (w.kind == kindNav) {
    if (!workflowToggle(s, w.id)) navGo(s, static_cast<int>(w.id - 500));
    call(h.relayout);
    return;
  }
  if (w.kind == kindImage) {
    if (repairRefuses()) return;
    const auto& card = uiServices().imageCardClick;
    if (!card || !card(w.id)) logNotAvailable("Picture cards");
    return;
  }
  onCommand(w.id);
}

}  // namespace

bool dragScene(long long from, long long to) {
  std::shared_ptr<Player> pl = player();
  if (!pl) return false;
  bool changed = false;
  long long landed = to;
  {
    std::lock_guard lock(pl->mu);
    if (!pl->P || !pl->P->scenes || pl->P->scenes->empty()) return false;
    landed = std::clamp<long long>(to, 0, static_cast<long long>(pl->P->scenes->size()) - 1);
    changed = moveScene(*pl->P, from, landed);
    if (changed) pl->projectEditedLocked();
  }
  if (!changed) return false;
  pl->Select(landed);
  const std::string path = uiServices().show.projectPath ? uiServices().show.projectPath() : "";
  Status st = path.empty() ? Status(fail("no project file")) : Status{};
  if (st) {
    std::lock_guard lock(pl->mu);
    st = pl->P->save(path);
  }
  if (!st) {
    logf("Scene order: save failed: %s", st.error().message());
  } else {
    logf("Scene moved from %d to %d (drag to reorder).", from + 1, landed + 1);
  }
  return true;
}

void mouseDown(uiState& s, int x, int y, const MouseHost& h) {
  {
    std::lock_guard g(s.mu);
    if (s.dropOpen != 0) {
      dropListPress(s, x, y, h.capture);
    } else {
      const ScrollBarGeom& bar = s.scrollBar;
      if (bar.x1 > bar.x0 && x >= bar.x0 - sc(8) && x <= bar.x1 + sc(4) && y >= bar.top && y < bar.bottom) {
        cancelPanelScroll(h);
        s.pressed = -1;
        const int page = bar.bottom - bar.top - sc(40);
        if (y >= bar.thumbY && y < bar.thumbY + bar.thumbH) {
          s.panelDrag.on = true;
          s.panelDrag.startY = y;
          s.panelDrag.startScroll = s.scroll;
          if (h.capture) h.capture(true);
        } else if (y < bar.thumbY) {
          s.scroll = std::max(0, std::min(s.scrollMax, s.scroll - page));
        } else {
          s.scroll = std::max(0, std::min(s.scrollMax, s.scroll + page));
        }
      } else {
        s.pressed = s.hitTest(x, y);
        s.listDragFrom = s.listDragOver = -1;
        if (s.pressed >= 0) {
          const widget& w = s.widgets[static_cast<std::size_t>(s.pressed)];
          const int row = listRow(w, y) + s.listScroll;
          if (w.kind == kindList && w.id == kSceneListID && row >= 0 && row < static_cast<int>(w.items.size())) {
            s.listDragFrom = s.listDragOver = row;
          }
        }
      }
    }
  }
  if (s.panelDrag.on) call(h.relayout);
  call(h.repaint);
}

void mouseUp(uiState& s, int x, int y, const MouseHost& h) {
  std::unique_lock g(s.mu);
  long long listId = 0;
  int item = -1;
  if (dropListRelease(s, listId, item)) {
    g.unlock();
    if (h.capture) h.capture(false);
    call(h.repaint);
    if (item >= 0 && !repairRefuses()) {
      pickDrop(listId, item);
      call(h.relayout);
      call(h.repaint);
    }
    return;
  }
  if (s.panelDrag.on) {
    s.panelDrag.on = false;
    g.unlock();
    if (h.capture) h.capture(false);
    call(h.repaint);
    return;
  }
  const int hit = s.hitTest(x, y), p = s.pressed;
  s.pressed = -1;
  widget w;
  const bool click = p >= 0 && p == hit && p < static_cast<int>(s.widgets.size());
  if (click) w = s.widgets[static_cast<std::size_t>(p)];
  g.unlock();
  call(h.repaint);
  if (!click) {
    s.listDragFrom = s.listDragOver = -1;
    return;
  }
  routeClick(s, w, x, y, h);
}

void mouseMove(uiState& s, int x, int y, const MouseHost& h) {
  bool listMoved = false, listHeld = false;
  {
    std::lock_guard g(s.mu);
    listHeld = s.dropDrag.on;
    if (listHeld) listMoved = dropListDrag(s, y);
  }
  if (listHeld) {
    if (listMoved) call(h.repaint);
    return;
  }
  if (s.panelDrag.on) {
    cancelPanelScroll(h);
    const ScrollBarGeom& bar = s.scrollBar;
    const int len = bar.bottom - bar.top - bar.thumbH;
    if (len > 0) {
      s.scroll = std::clamp(s.panelDrag.startScroll + (y - s.panelDrag.startY) * s.scrollMax / len, 0, s.scrollMax);
    }
    call(h.relayout);
    call(h.repaint);
    return;
  }
  s.leaveArmed = true;
  bool changed = false;
  {
    std::lock_guard g(s.mu);
    if (s.listDragFrom >= 0) {
      for (const widget& w : s.widgets) {
        if (w.kind != kindList || w.id != kSceneListID || w.items.empty()) continue;
        const int row = std::clamp(listRow(w, y) + s.listScroll, 0, static_cast<int>(w.items.size()) - 1);
        if (row != s.listDragOver) {
          s.listDragOver = row;
          changed = true;
        }
      }
    }
  }
  changed = s.trackMouse(x, y) || changed;
  std::string hint;
  {
    std::lock_guard g(s.mu);
    if (s.hover >= 0 && s.hover < static_cast<int>(s.widgets.size())) hint = hintFor(s.widgets[static_cast<std::size_t>(s.hover)]);
  }
  if (hint != s.hint) {
    s.hint = std::move(hint);
    changed = true;
  }
  if (changed) call(h.repaint);
}

void mouseLeave(uiState& s, const MouseHost& h) {
  s.leaveArmed = false;
  {
    std::lock_guard g(s.mu);
    s.hover = -1;
  }
  s.hint.clear();
  call(h.repaint);
}

void mouseWheel(uiState& s, int x, int y, int delta, bool shift, const MouseHost& h) {
  if (const auto& pw = uiServices().previewWheel) {
    const RectXYWH r = s.previewRect;
    if (pw(delta, x, y, r.x, r.y, r.w, r.h)) {
      call(h.repaint);
      return;
    }
  }
  {
    std::lock_guard g(s.mu);
    if (s.dropOpen != 0) {
      s.dropFirst = std::max(0, s.dropFirst + (delta > 0 ? -1 : 1));
      call(h.repaint);
      return;
    }
  }
  const int step = delta > 0 ? -1 : 1;
  bool overList = false;
  {
    std::lock_guard g(s.mu);
    for (const widget& w : s.widgets) {
      if (w.kind == kindList && w.hit(x, y)) overList = true;
    }
  }
  const RectLTRB& clip = s.scrollClip;
  if (x < sc(216) && s.navShown > 0 && s.navShown < s.navTotal) {
    s.navFirst = std::clamp(s.navFirst + step, 0, s.navTotal - s.navShown);
    call(h.relayout);
  } else if (shift) {
    s.hScroll = std::max(0, s.hScroll - step * sc(60));
  } else if (!overList && s.scrollMax > 0 && x >= clip.l && y >= clip.t && y < clip.b) {
    queuePanelScroll(s, delta, h);
  } else if (overList) {
    s.listScroll = std::max(0, s.listScroll + step);
  } else {
    s.logScroll = std::max(0, s.logScroll - step);
  }
  call(h.repaint);
}

void queuePanelScroll(uiState& s, int delta, const MouseHost& h) {
  if (delta == 0) return;
  if (!gAnim.active || gAnim.page != s.page) gAnim.target = s.scroll;
  gAnim.page = s.page;
  gAnim.target = std::clamp(gAnim.target - static_cast<double>(delta) * sc(90) / 120, 0.0,
                            static_cast<double>(s.scrollMax));
  gAnim.active = true;
  if (h.scrollTimer) h.scrollTimer(true);
}

void cancelPanelScroll(const MouseHost& h) {
  gAnim.active = false;
  if (h.scrollTimer) h.scrollTimer(false);
}

bool panelScrollActive() { return gAnim.active; }

void advancePanelScroll(uiState& s, const MouseHost& h) {
  if (!gAnim.active || s.page != gAnim.page || s.panelDrag.on) {
    cancelPanelScroll(h);
    return;
  }
  gAnim.target = std::clamp(gAnim.target, 0.0, static_cast<double>(s.scrollMax));
  const double d = gAnim.target - s.scroll;
  if (std::abs(d) < 1) {
    s.scroll = static_cast<int>(std::lround(gAnim.target));
    cancelPanelScroll(h);
  } else {
    const int step = static_cast<int>(std::ceil(0.28 * std::abs(d))) * (d < 0 ? -1 : 1);
    s.scroll = std::clamp(s.scroll + step, 0, s.scrollMax);
  }
  call(h.relayout);
  {
    std::lock_guard g(s.mu);
    s.hover = -1;
    s.pressed = -1;
  }
  s.hint.clear();
  call(h.repaint);
}

std::string hintFor(const widget& w) {
  if (w.kind == kindNav) return "Open the " + w.text + " page";
  if (w.kind == kindList && w.id == kSceneListID) return "Click to play a scene. Drag to reorder.";
  if (w.kind != kindButton && w.kind != kindToggle) return "";
  static const std::map<long long, const char*> kHints{
      {108, "Projector goes dark instantly, the show keeps its place - tap again to bring it back"},
      {635, "Locks the projector to the show so stray clicks cannot ruin the night"},
      {670, "Swap the preview between the show and the webcam"},
      {691, "The show starts by itself every evening"},
      {695, "Slows and softens built-in effects; videos/GIFs are not flash-filtered"},
      {696, "A ghost pops up when the webcam sees someone walk up"},
      {697, "Random show from your content, one tap"},
      {698, "20 seconds of maximum scare, then back to normal"},
      {699, "Save the show and settings to a zip you can restore later"},
      {700, "Bring back a saved show + settings zip"},
      {701, "List content files that look identical"},
      {702, "Counts and sizes of your content, in the log"},
      {703, "What was added latest, in the log"},
      {704, "Drifting slideshow from the kid-friendly pack"},
      {705, "Local AI groups your content by meaning into mini-shows"},
      {706, "Re-read the content folder so search sees new files"},
      {707, "Adds a scene that counts the days to Halloween"},
      {720, "Gentler, slower effects across the whole show"},
      {721, "Bolder, faster effects across the whole show"},
      {722, "Local AI reviews your show and suggests fixes"},
      {723, "Rebalance how long each scene plays"},
      {724, "Snap scene changes to the music tempo"},
      {725, "Local AI suggests start times from your habits"},
      {726, "Copy the current scene so you can vary it"},
      {727, "Load a show bundle someone shared with you"},
      {728, "Type what you want in plain English"},
      {729, "Keyboard shortcuts and tips"},
      {730, "Scenes play in a fresh order every loop"},
      {732, "Effects get spookier as Halloween gets closer"},
      {733, "Undo the last app update if something misbehaves"},
      {734, "Local AI flags look-alike pictures and videos"},
      {735, "Free content ideas for your theme, in the log"},
      {736, "Brightness follows the time of night"},
      {737, "Bigger text and buttons throughout the app"},
      {738, "This outline projects black tonight (saved right away)"},
      {739, "Phones on your Wi-Fi open a page and tap to pick the next theme"},
      {740, "Big QR code guests scan to vote - no typing an address"},
      {741, "Turn saved scare-moment photos into a drifting slideshow"},
      {748, "20 new AI-made Halloween pictures on black, free - downloads like the other packs"},
      {749, "38 cute original AI Halloween pictures for kids - subjects, scenes and cutout singles, free - downloads "
            "like the other packs"},
      {750, "Type to filter your picture library by name; Esc finishes"},
      {751, "Page through your picture library"},
      {752, "Page through your picture library"},
      {761, "Add an extra daily show start at the typed time"},
      {764, "The picked start time follows sunset instead of a clock time"},
      {791, "Rename every picture scene from what is in the picture (Razido text calls)"},
      {792, "Rename just the current scene from its picture (one Razido text call)"},
      {793, "One Razido text call turns your words into a full facade prompt to review"},
      {794, "Clear your typed words so the preset drop is in charge"},
      {796, "Same remote-control token every launch, so saved shortcuts keep working"},
      {804, "Download every new scene and clip from the website now"},
      {806, "Save a photo of what the projector is showing right now"},
      {843, "Adds small downscaled room photos to logs you send by hand (never crash reports), so room problems are "
            "visible"},
      {857, "How big a bass hit must be to count as a beat - Calm needs big hits, Hot catches most"},
      {858, "Fires the next scene now - enabled while a scene is held (Auto-advance off, or a Hold-until-GO scene)"},
      {869, "Project a full white screen so the webcam view shows exactly what the projector covers while you adjust "
            "the map"},
      {1485, "Adds only the missing AI packages: probes first, never touches what is already installed"},
      {2601, "Local AI outlines every object it finds and picks a look for each (free, nothing leaves this PC)"},
      {2603, "SAM 3 is gated by Meta: accept its licence on Hugging Face, download sam3.pt, then pick it here"},
      {2605, "Downloads SAM 3 from a third-party mirror of Meta's weights after you accept Meta's SAM License here; "
             "checked against a fixed SHA-256"},
      {2606, "Look only at the projector's registered area (map or Projector reach); turn off to use the whole "
             "camera view - stored per project"},
      {8868, "Make the selected scene 5 seconds shorter or longer"},
      {8869, "Make the selected scene 5 seconds shorter or longer"},
  };
  auto it = kHints.find(w.id);
  return it == kHints.end() ? "" : it->second;
}

}  // namespace lw
