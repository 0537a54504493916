#include "render/render_loop.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "base/format.h"
#include "base/log.h"
#include "platform/window_system.h"
#include "render/player.h"
#include "render/presentation_scaler.h"
#include "render/show_output.h"

namespace lw {

namespace {

std::mutex exportCheckMu;
std::function<bool()>& exportCheck() {
  static std::function<bool()> f;
  return f;
}

std::mutex statusMu;
std::string& statusText() {
  static std::string s;
  return s;
}

std::string faultText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

// The turns of one run of the loop; returns when quit fires. Faults outside the frame guard propagate.
void runTurns(Signal& quit, const RenderLoopConfig& cfg, FrameFaultCounter& faults) {
  Clock& clock = *cfg.clock;
  Clock::TimePoint tick = clock.now();
  for (;;) {
    if (cfg.turnHook) cfg.turnHook();
    if (tick > clock.now()) {
      if (cfg.waitUntil ? cfg.waitUntil(tick) : quit.waitUntil(tick, clock)) return;
    } else if (quit.fired()) {
      return;
    }
    tick = renderPaceNext(tick, clock.now());
    if (exportRunning()) continue;
    const Clock::TimePoint t0 = clock.now();
    if (cfg.frame) runFrameGuarded(faults, cfg.frame);
    const Clock::TimePoint t1 = clock.now();
    if (cfg.stats) {
      cfg.stats->noteFrame(t1 - t0, t1);
      const std::string line = cfg.stats->report(t1, cfg.scalePct ? cfg.scalePct() : 100);
      if (!line.empty()) logf("%s", line);
    }
  }
}

}  // namespace

void setExportRunningCheck(std::function<bool()> check) {
  std::lock_guard lk(exportCheckMu);
  exportCheck() = std::move(check);
}

bool exportRunning() {
  std::function<bool()> f;
  {
    std::lock_guard lk(exportCheckMu);
    f = exportCheck();
  }
  return f && f();
}

bool runFrameGuarded(FrameFaultCounter& faults, const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (...) {
    const std::string what = faultText();
    if (faults.note()) {
      try {
        logf("PANIC rendering a frame (recovered, show continues): %v", what);
      } catch (...) {
      }
    }
    return false;
  }
}

void runRenderLoop(Signal& quit, const RenderLoopConfig& cfg) {
  FrameFaultCounter own;
  FrameFaultCounter& faults = cfg.faults ? *cfg.faults : own;
  Clock& clock = *cfg.clock;
  std::size_t restarts = 0;
  while (!quit.fired()) {
    const Clock::TimePoint began = clock.now();
    // The guard logs "PANIC in render loop: ..." for a fault that escaped the frame guard.
    if (runGuarded("render loop", [&] { runTurns(quit, cfg, faults); })) return;
    if (clock.now() - began >= cfg.healthyAfter) restarts = 0;
    const Clock::Duration wait =
        cfg.backoff.empty() ? Clock::Duration::zero() : cfg.backoff[std::min(restarts, cfg.backoff.size() - 1)];
    ++restarts;
    const double secs = std::chrono::duration<double>(wait).count();
    const std::string note =
        format("The render loop failed and restarts in %.0f s (restart %d); the show continues after that.", secs,
               restarts);
    logf("%s", note);
    {
      std::lock_guard lk(statusMu);
      statusText() = note;
    }
    if (cfg.status) cfg.status(note);
    if (wait > Clock::Duration::zero()) {
      const Clock::TimePoint until = clock.now() + wait;
      if (cfg.waitUntil ? cfg.waitUntil(until) : quit.waitUntil(until, clock)) return;
    }
  }
}

std::string renderLoopStatus() {
  std::lock_guard lk(statusMu);
  return statusText();
}

int renderScalePct(Player* pl) {
  if (!pl) return 100;
  std::lock_guard lk(pl->mu);
  const double v = pl->effectiveRenderScale() * 100 + 0.5;
  if (!(v >= 0 && v < 1e6)) return 100;
  return static_cast<int>(v);
}

void renderLoop(Signal& quit) {
  ShowOutput& out = showOutput();
  RenderLoopConfig cfg;
  cfg.clock = out.clock;
  cfg.frame = [&out] { renderFrame(out); };
  cfg.scalePct = [&out] { return renderScalePct(out.player().get()); };
  runRenderLoop(quit, cfg);
}

namespace {

void offerToLights(ShowOutput& out, Player& pl) {
  bool running = false;
  std::string scene;
  {
    std::lock_guard lk(pl.mu);
    running = !pl.paused && !pl.blackout;
    if (pl.P && pl.P->scenes && pl.idx < pl.P->scenes->size()) scene = (*pl.P->scenes)[pl.idx].id;
  }
  if (out.hooks.calibrationActive && out.hooks.calibrationActive()) running = false;
  out.hooks.ledFeed(out.rendered, std::chrono::nanoseconds(33'333'333), running, scene);
}

}  // namespace

void renderFrame(ShowOutput& out) {
  std::shared_ptr<Player> pl = out.player();
  if (!pl) return;
  pl->RenderInto(out.rendered);
  if (out.hooks.afterRender) out.hooks.afterRender(out.rendered);
  if (out.hooks.ledFeed) offerToLights(out, *pl);
  presentFrame(out, out.rendered);
  auto& ws = windowSystem();
  if (WindowId w = out.proj.load()) ws.invalidate(w);
  if (WindowId w = out.prev.load()) ws.invalidate(w);
}

void presentFrame(ShowOutput& out, const Frame& f) {
  bool autoDark = false;
  Size2 projRes{};
  if (std::shared_ptr<Player> pl = out.player()) {
    std::lock_guard lk(pl->mu);
    autoDark = pl->pumpkinAutoDark;
    if (pl->P) projRes = pl->P->map.projRes;
  }
  const bool dark = autoDark;
  const auto [pw, ph] = presentSize(f.W, f.H, projRes[0], projRes[1]);
  const Frame* src = &f;
  if (!dark && (pw != f.W || ph != f.H)) {
    if (!out.presUp || out.presUp->W != pw || out.presUp->H != ph) out.presUp = newFrame(pw, ph);
    presentScaleInto(*out.presUp, f);
    src = &*out.presUp;
  }
  const bool calibrating = out.hooks.calibrationActive && out.hooks.calibrationActive();

  std::lock_guard lk(out.presMu);
  if (!out.pres || out.pres->W != pw || out.pres->H != ph) out.pres = newFrame(pw, ph);
  Frame& pres = *out.pres;
  if (dark) {
    std::fill(pres.Pix.begin(), pres.Pix.end(), std::uint8_t{0});
  } else if (pres.Pix.data() != src->Pix.data()) {
    std::memcpy(pres.Pix.data(), src->Pix.data(), std::min(pres.Pix.size(), src->Pix.size()));
  }
  std::optional<PatternToken> tok;
  if (out.hooks.drawPattern) tok = out.hooks.drawPattern(pres);
  out.presPlayedFX.clear();
  if (!tok && !autoDark && !dark && !calibrating) out.presPlayedFX = f.renderedFX;
  out.presTok = tok.value_or(PatternToken{});
  ++out.presGen;
}

void freezePrevFrame(ShowOutput& out) {
  std::lock_guard lk(out.presMu);
  if (!out.pres) return;
  Frame copy = newFrame(out.pres->W, out.pres->H);
  std::memcpy(copy.Pix.data(), out.pres->Pix.data(), std::min(copy.Pix.size(), out.pres->Pix.size()));
  out.frozenPrev = std::move(copy);
}

}  // namespace lw
