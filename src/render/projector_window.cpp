#include "render/projector_window.h"

#include <cstdlib>
#include <mutex>

#include "base/format.h"
#include "base/log.h"
#include "base/settings.h"
#include "platform/canvas.h"
#include "platform/panic.h"
#include "render/player.h"
#include "render/present_stats.h"
#include "render/render_pacing.h"
#include "render/show_display.h"
#include "render/show_output.h"

namespace lw {

namespace {

// The name of the display holding the centre of r, "?" when none does.
std::string displayAt(const std::vector<Monitor>& mons, const Rect& r) {
  const int cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  for (const Monitor& m : mons) {
    if (cx >= m.X && cx < m.X + m.W && cy >= m.Y && cy < m.Y + m.H) return m.Name;
  }
  return "?";
}

void forceOnto(WindowSystem& ws, WindowId w, const Monitor& m, int idx) {
  // The display's whole area, without a border.
  if (!ws.setFullscreenOn(w, idx)) ws.setWindowed(w, m.X, m.Y, m.W, m.H);
}

std::string envText(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

std::string openProjector(ShowOutput& out) {
  WindowSystem& ws = windowSystem();
  ++out.demoOutputGen;
  if (out.hooks.projectorOpened) out.hooks.projectorOpened();

  out.mons = listMonitors();
  for (std::size_t i = 0; i < out.mons.size(); ++i) {
    const Monitor& m = out.mons[i];
    logf("Open projector: display %d is %s %dx%d at %d,%d%s id=%s", i + 1, m.Name, m.W, m.H, m.X, m.Y,
         m.Primary ? " (main screen)" : "", m.ID);
  }
  SettingsStore& store = out.settingsStore();
  const nativeSettings st = store.get();
  const int idx = resolveMonIdx(monViewsOf(out.mons), out.selectedDisplay, st.Monitor, st.MonitorID);
  if (idx != out.selectedDisplay) {
    logf("Open projector: the picked display index %d did not match the live list; using display %d instead.",
         out.selectedDisplay + 1, idx + 1);
    if (idx >= 0) out.selectedDisplay = idx;
  }
  if (idx < 0 || static_cast<std::size_t>(idx) >= out.mons.size()) {
    logf("No display selected (picked index %d, %d displays found). Pick the projector display in the top bar and "
         "press Open projector again.",
         out.selectedDisplay + 1, out.mons.size());
    return "no display is selected";
  }
  const Monitor m = out.mons[static_cast<std::size_t>(idx)];
  logf("Open projector: target display %d (%s) rect %d,%d %dx%d.", idx + 1, m.Name, m.X, m.Y, m.W, m.H);
  store.update([&](nativeSettings& s) {
    s.Monitor = m.Name;
    s.MonitorID = m.ID;
    s.MonitorWH = {m.W, m.H};
  });

  if (WindowId old = out.proj.load()) {
    {
      std::lock_guard lk(out.presMu);  // no paint is half-way through the old window
    }
    out.proj.store(0);
    ws.destroyWindow(old);
  }

  WindowSpec spec;
  spec.title = "Projector";
  spec.x = m.X;
  spec.y = m.Y;
  spec.width = m.W;
  spec.height = m.H;
  spec.resizable = false;
  spec.borderless = true;
  auto made = ws.createWindow(spec, [&out](WindowId id, const WindowEvent& ev) {
    guardWindowCallback(static_cast<int>(ev.type), [&] {
      viewProc(out, id, ev);
      return 0LL;
    });
  });
  if (!made) {
    logf("ERROR could not create the projector window");
    out.projOpen = false;
    out.projMonID.clear();
    out.projMonRect = {};
    return "the projector window could not be created";
  }
  const WindowId w = *made;
  out.proj.store(w);
  ws.setHideCursorOver(w, true);  // no mouse pointer over the show
  ws.showWindow(w, false);
  Rect r;
  ws.windowRect(w, r);
  logf("Open projector: window rect after placement %d,%d-%d,%d (wanted %d,%d-%d,%d).", r.x, r.y, r.x + r.w, r.y + r.h,
       m.X, m.Y, m.X + m.W, m.Y + m.H);
  out.projOpen = true;
  out.projMonID = m.ID;
  out.projMonRect = Rect{m.X, m.Y, m.W, m.H};
  out.projPaintLogged = false;
  writeShowOpenStamp(out.dataDir, *out.clock);
  logf("Projector window opened on display %d (%s) %dx%d at %d,%d. Esc closes it.", idx + 1, m.Name, m.W, m.H, m.X,
       m.Y);
  verifyProjPlacement(out, m, idx);
  return "";
}

void verifyProjPlacement(ShowOutput& out, const Monitor& m, int idx) {
  WindowSystem& ws = windowSystem();
  const WindowId w = out.proj.load();
  if (!w) return;
  Rect r;
  const bool visible = ws.windowRect(w, r);
  logf("Show window check: Windows placed it at %d,%d-%d,%d (visible=%v).", r.x, r.y, r.x + r.w, r.y + r.h, visible);
  const std::string on = visible ? displayAt(out.mons, r) : std::string("?");
  if (on != m.Name) {
    logf("Show window check: Windows says it is on %s, not %s - forcing it onto %s.", on, m.Name, m.Name);
    forceOnto(ws, w, m, idx);
    ws.windowRect(w, r);
    logf("Show window check: after forcing, it is at %d,%d-%d,%d.", r.x, r.y, r.x + r.w, r.y + r.h);
  }
  if (r.w != m.W || r.h != m.H || r.x != m.X || r.y != m.Y) {
    logf("Show window check: size/position mismatch (want %d,%d %dx%d) - forcing once more.", m.X, m.Y, m.W, m.H);
    forceOnto(ws, w, m, idx);
  }
}

void closeProjector(ShowOutput& out) {
  // Features bound to the output stop first; whatever cleanup they still have pending finishes in the
  // background, so closing never leaves the window up.
  if (out.hooks.projectorClosing) {
    runGuarded("projector closing", [&] { out.hooks.projectorClosing(); });
  }
  ++out.demoOutputGen;
  const WindowId w = out.proj.load();
  if (!w) return;
  {
    std::lock_guard lk(out.presMu);  // no paint is half-way through the window
  }
  out.proj.store(0);
  windowSystem().destroyWindow(w);
  out.projOpen = false;
  out.projMonID.clear();
  out.projMonRect = {};
  clearShowOpenStamp(out.dataDir);
  if (out.hooks.recordLastScene) out.hooks.recordLastScene();
  logf("Projector window closed");
}

void autoOpenProjector(ShowOutput& out) {
  const nativeSettings st = out.settingsStore().get();
  if (st.NoAutoProj || !envText("LW_NO_AUTOPROJ").empty()) return;
  if (const std::string stamp = showOpenStamp(out.dataDir); !stamp.empty()) {
    clearShowOpenStamp(out.dataDir);
    logf("Not reopening the show window automatically: the last session ended while it was open (%s). Open it from "
         "the Show page when you are ready.",
         stamp);
    return;
  }
  out.mons = listMonitors();
  const ShowMonitorPick pick = pickShowMonitor(out.mons, st);
  if (pick.index < 0) {
    logf("Show window not opened automatically: %s.", pick.reason);
    return;
  }
  out.selectedDisplay = pick.index;
  const Monitor& m = out.mons[static_cast<std::size_t>(pick.index)];
  if (!st.Monitor.empty() && m.Name != st.Monitor) {
    logf("Show window moved: %s. Opening on %s (%dx%d). If that is the wrong screen, press Esc and pick another "
         "display on the Show page.",
         pick.reason, m.Name, m.W, m.H);
  } else {
    logf("Reopening the show window on %s (%s).", m.Name, pick.reason);
  }
  openProjector(out);
  if (out.hooks.resumeShow && out.hooks.resumeShow()) return;
  std::string why;
  std::shared_ptr<Player> pl = out.player();
  if (!pl) {
    why = resumeBlockedWhy(false, 0);
  } else {
    std::lock_guard lk(pl->mu);
    std::size_t enabled = 0;
    if (pl->P && pl->P->scenes) {
      for (const Scene& s : *pl->P->scenes) enabled += s.skip ? 0 : 1;
    }
    why = resumeBlockedWhy(pl->P != nullptr, enabled);
  }
  logf("Startup: nothing resumed automatically (%s) - the projector stays dark. Press Play for the show, or use the "
       "White screen / Work light buttons when you want a plain white frame.",
       why);
}

bool selectProjectorDisplay(ShowOutput& out, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= out.mons.size()) return false;
  out.selectedDisplay = index;
  const Monitor m = out.mons[static_cast<std::size_t>(index)];
  out.settingsStore().update([&](nativeSettings& s) {
    s.Monitor = m.Name;
    s.MonitorID = m.ID;
    s.MonitorWH = {m.W, m.H};
    s.MonitorPick = true;
  });
  if (!out.projOpen) {
    logf("Projector display set to %s (%dx%d). Output is closed; the next preview or Open projector uses this "
         "display.",
         m.Name, m.W, m.H);
    return true;
  }
  const std::string refusal = out.hooks.rebind ? out.hooks.rebind() : openProjector(out);
  if (!refusal.empty()) {
    logf("Projector display saved, but live output did not move: %s. Select a connected display and try again.",
         refusal);
    return false;
  }
  logf("Projector output moved to %s (%dx%d).", m.Name, m.W, m.H);
  return true;
}

namespace {

// Shows frame on w (nothing without one), with the overlay drawn over it in window pixels when there is
// one. True when the frame was shown.
bool blitWith(ShowOutput& out, WindowId w, const Frame* frame, const PreviewOverlay& overlay) {
  WindowSystem& ws = windowSystem();
  const BgraView fv = frame ? BgraView{frame->Pix.data(), frame->Pix.size(), static_cast<int>(frame->W),
                                       static_cast<int>(frame->H)}
                            : BgraView{};
  if (!overlay) return frame && ws.present(w, fv);
  int W = 0, H = 0;
  ws.clientSize(w, W, H);
  if (W <= 0 || H <= 0) return false;
  std::vector<std::uint8_t>& px = out.prevOverlayPix;
  px.assign(static_cast<std::size_t>(W) * H * 4, 0);
  const bool shown = frame && blitOK(fv.width, fv.height, fv.size, W, H);
  if (shown) stretchBgra(fv, px.data(), W, H);
  {
    Canvas c(px.data(), W, H);
    overlay(c, W, H);
    c.flush();
  }
  return ws.present(w, BgraView{px.data(), px.size(), W, H}) && shown;
}

}  // namespace

void paintView(ShowOutput& out, WindowId w, const PreviewOverlay& overlay) {
  WindowSystem& ws = windowSystem();
  const bool isProj = w == out.proj.load();
  const bool isPrev = w == out.prev.load();
  // The preview's own picture is made before the presentation lock: it takes the camera's locks.
  std::optional<Frame> own;
  if (isPrev && !out.prevFrozen && out.hooks.previewPicture) own = out.hooks.previewPicture();
  std::unique_lock lk(out.presMu, std::try_to_lock);
  if (!lk.owns_lock()) {
    if (isProj) presentStats().noteSkip();
    ws.invalidate(w);  // try again once the frame is written
    return;
  }
  const Clock::TimePoint t0 = out.clock->now();
  bool blit = false;
  std::uint64_t gen = 0;
  if (isProj && !out.projPaintLogged) {
    out.projPaintLogged = true;
    if (out.pres) {
      logf("Show window is painting: live frame %dx%d.", out.pres->W, out.pres->H);
    } else {
      logf("Show window is painting: no frame yet (window would be black).");
    }
  }
  const PreviewOverlay none;
  const PreviewOverlay& over = isPrev ? overlay : none;
  if (isPrev && out.prevFrozen && out.frozenPrev) {
    blit = blitWith(out, w, &*out.frozenPrev, over);
  } else if (own) {
    blit = blitWith(out, w, &*own, over);
  } else {
    blit = blitWith(out, w, out.pres ? &*out.pres : nullptr, over);
    gen = out.presGen;
    if (isProj && blit && out.presTok.RunID != 0 && out.hooks.patternPresented) {
      out.hooks.patternPresented(out.presTok, out.clock->now());
    }
  }
  if (isProj || isPrev) {
    const Clock::TimePoint t1 = out.clock->now();
    presentStats().notePaint(isProj, t1 - t0, t1, blit, gen);
  }
}

void viewProc(ShowOutput& out, WindowId w, const WindowEvent& ev) {
  const bool isProj = w != 0 && w == out.proj.load();
  switch (ev.type) {
    case WindowEvent::Type::Paint:
      paintView(out, w);
      return;
    case WindowEvent::Type::Close:
      if (isProj) closeProjector(out);
      return;
    case WindowEvent::Type::KeyDown:
      break;
    case WindowEvent::Type::MouseDown:
    case WindowEvent::Type::MouseUp:
    case WindowEvent::Type::MouseMove:
    case WindowEvent::Type::Wheel:
      if (w != 0 && w == out.prev.load() && out.hooks.previewMouse) {
        int cw = 0, ch = 0;
        windowSystem().clientSize(w, cw, ch);
        if (out.hooks.previewMouse(ev, cw, ch)) windowSystem().invalidate(w);
      }
      return;
    default:
      return;
  }
  if (!isProj) return;
  std::shared_ptr<Player> pl = out.player();
  switch (ev.key) {
    case key::Escape:
      closeProjector(out);
      if (out.hooks.afterEscClose) out.hooks.afterEscClose();
      return;
    case key::Space:
      if (pl) pl->SetPaused(!pl->State().paused);
      return;
    case key::Left:
      if (pl) pl->Next(-1, true);
      return;
    case key::Right:
      if (pl) pl->Next(1, true);
      return;
    case 'B':
      if (pl) pl->SetBlackout(!pl->State().blackout);
      return;
    default:
      return;
  }
}

void autoOpenProjector() { autoOpenProjector(showOutput()); }

}  // namespace lw
