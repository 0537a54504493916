#include "render/phys_hub.h"

#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"
#include "base/hook_slot.h"
#include "base/log.h"
#include "effects/core/fx_resolve.h"
#include "effects/families/antigravity/ag_registry.h"
#include "effects/families/room_engines/room_context_sig.h"
#include "effects/physics/phys_config.h"
#include "effects/physics/phys_kinds.h"
#include "effects/physics/phys_outlines.h"
#include "effects/physics/phys_stopped.h"
#include "project/depth_map.h"
#include "project/lit_hull.h"
#include "render/plan.h"
#include "render/renderer.h"

namespace lw {

namespace {

struct HubRegistry {
  std::mutex physHubsMu;
  std::map<std::uint64_t, std::shared_ptr<physHub>> physHubs;  // by renderer serial
};

HubRegistry& hubs() {
  static HubRegistry* r = new HubRegistry;  // outlives every renderer
  return *r;
}

HookSlot<physHubSlots>& slotsSlot() {
  static HookSlot<physHubSlots> s;
  return s;
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Stops every engine of a hub, each under its own mutex. The caller holds nothing of the hub.
void stopHubEngines(physHub& h) {
  std::lock_guard hk(h.mu);
  for (auto& [key, e] : h.eng) {
    physLock lk = e->lock();
    physStopSim(e->sim.get());
  }
}

double wallSeconds(std::chrono::system_clock::time_point t) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count()) / 1e9;
}

// Outlines and signature of the frame's plan list, recomputed when the list's identity changes.
void refreshOutlines(physHub& h, std::span<const plan> plans, const Project* proj) {
  const std::shared_ptr<const Surface>& head = plans.front().s;
  if (h.plansSeen && h.plansHead == head && h.plansN == plans.size()) return;
  h.plansSeen = true;
  h.plansHead = head;
  h.plansN = plans.size();
  std::vector<const Surface*> surfaces;
  surfaces.reserve(plans.size());
  for (const plan& p : plans) surfaces.push_back(p.s.get());
  const std::vector<Point> hull = proj ? litHull(*proj).value_or(std::vector<Point>{}) : std::vector<Point>{};
  h.outlines = physOutlinesOf(surfaces, hull);
  h.sig = physPolySig(physOutlineSig(h.outlines, physSceneAspect(proj)), hull);
}

std::shared_ptr<const physGrid> gridFor(const physHub& h, const physHubSlots& slots, const physKind& kind,
                                        const physCfg& cfg, bool shared, const Surface& s, const Project* proj) {
  const double aspect = physSceneAspect(proj);
  const std::vector<Point> wall = physMainWall(proj).value_or(std::vector<Point>{});
  if (shared) {
    physBox region;
    if (kind.id == "phys:fishtank" && slots.fishTankRegion) region = slots.fishTankRegion(cfg, h.outlines, aspect);
    const std::vector<Point> hull = proj ? litHull(*proj).value_or(std::vector<Point>{}) : std::vector<Point>{};
    return std::make_shared<const physGrid>(physBuildGrid(h.outlines, 320, cfg.boxes, wall, aspect, region.x0,
                                                          region.y0, region.x1, region.y1, "", hull));
  }
  const std::vector<Point> poly = physSurfacePoly(s);
  const physBox b = physPolyBox(poly);
  return std::make_shared<const physGrid>(physBuildGrid(h.outlines, physSurfaceGridSide(b, aspect), cfg.boxes, poly,
                                                        aspect, b.x0, b.y0, b.x1, b.y1, s.id, {}));
}

std::shared_ptr<physEngine> buildEngine(Renderer& r, physHub& h, const physHubSlots& slots, const physKind& kind,
                                        const physCfg& cfg, bool shared, const plan& p, std::span<const plan> plans,
                                        std::optional<physFrameSize> size, const Project* proj) {
  auto e = newPhysEngine(kind, gridFor(h, slots, kind, cfg, shared, *p.s, proj), cfg);
  e->hub = &h;
  if (size && size->w > 0 && size->h > 0 && slots.placementLayout) e->layout = slots.placementLayout(p, plans, size->w, size->h);
  if (startsWith(kind.id, "phys:ag-") && proj) e->layout = agAuthoredLayout323(*proj, shared);
  if (proj && proj->depthprior && !proj->depthprior->file.empty()) {
    if (auto d = getDepthMap(proj->depthprior->file)) e->depth = *d;  // a failed load runs without depth
  }
  if (slots.spriteDir && e->sim) {
    if (std::string* dir = slots.spriteDir(*e->sim)) *dir = r.ContentDir().string();
  }
  return e;
}

// Advances, checks and renders the engine for this frame; the caller holds the engine's lock.
void driveEngine(Renderer& r, physEngine& e, const physLock& lk, const physHubSlots& slots, bool created, double t,
                 double clock, double speed, std::chrono::system_clock::time_point wall) {
  e.exportMode = r.exportVirtual;
  if (created && e.exportMode && !startsWith(e.kind.id, "phys:px-")) e.restart(lk);
  if (slots.spriteDir && e.sim) {
    if (std::string* dir = slots.spriteDir(*e.sim); dir && dir->empty()) *dir = r.ContentDir().string();
  }
  if (e.started && t < e.lastT - 0.5) e.restart(lk);  // the scene was rewound
  e.lastT = t;
  e.lastUse = wall;
  if (!e.started || e.lastNow != clock) {
    e.advance(lk, clock, speed);
    if (e.exportMode && !r.physExportError) {
      if (auto* x = dynamic_cast<physExportAware*>(e.sim.get())) {
        if (Status st = x->prepareExport(); !st) r.physExportError = st.error();
      }
    }
  }
  if (!(e.exportMode && r.physExportError)) e.render(lk);
  if (e.exportMode && !r.physExportError) {
    if (auto* x = dynamic_cast<physExportAware*>(e.sim.get())) {
      if (Status st = x->exportError(); !st) r.physExportError = st.error();
    }
  }
}

// Stops and removes the engines unused for more than 6 s, at most every 2 s. The caller holds h.mu.
void sweepHub(physHub& h, std::chrono::system_clock::time_point wall) {
  using std::chrono::seconds;
  if (!(wall - h.sweep > seconds(2))) return;
  h.sweep = wall;
  for (auto it = h.eng.begin(); it != h.eng.end();) {
    physEngine& e = *it->second;
    physLock lk = e.lock();
    if (wall - e.lastUse > seconds(6)) {
      physStopSim(e.sim.get());
      lk.unlock();
      it = h.eng.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

void setPhysHubSlots(physHubSlots s) { slotsSlot().set(std::move(s)); }

physSample physView::sample(double u, double v) const {
  physSample s = e->sample(u, v);
  s.c = s.c.scale(inten);
  return s;
}

void physView::sampleSpan(const double* u, const double* v, int n, physSample* out) const {
  e->sampleSpan(u, v, n, out);
  for (int i = 0; i < n; ++i) out[i].c = out[i].c.scale(inten);
}

std::shared_ptr<physHub> physHubFor(Renderer& r) {
  if (r.directorIsolatedHub) return r.directorIsolatedHub;
  HubRegistry& reg = hubs();
  std::lock_guard lk(reg.physHubsMu);
  if (auto it = reg.physHubs.find(r.serial); it != reg.physHubs.end()) return it->second;
  if (reg.physHubs.size() > 3) {
    for (auto& [serial, h] : reg.physHubs) stopHubEngines(*h);
    reg.physHubs.clear();
  }
  auto h = std::make_shared<physHub>();
  h->owner = r.serial;
  reg.physHubs.emplace(r.serial, h);
  return h;
}

std::size_t physHubCount() {
  HubRegistry& reg = hubs();
  std::lock_guard lk(reg.physHubsMu);
  return reg.physHubs.size();
}

void physHubsClearForTesting() {
  HubRegistry& reg = hubs();
  std::lock_guard lk(reg.physHubsMu);
  for (auto& [serial, h] : reg.physHubs) stopHubEngines(*h);
  reg.physHubs.clear();
}

int physSurfaceGridSide(const physBox& b, double aspect) {
  const double side = std::max(b.x1 - b.x0, (b.y1 - b.y0) / aspect) * 320;
  return static_cast<int>(std::clamp<std::int64_t>(truncToI64(std::round(side)), 48, 320));
}

std::optional<physView> physFieldFor(Renderer& r, const Scene& sc, const plan& p, std::span<const plan> plans,
                                     std::chrono::system_clock::time_point now, double t, double speed, double inten,
                                     rgb c1, rgb c2, const Assign& a, std::optional<physFrameSize> size) {
  if ((physStopped.load() && !r.directorIsolatedHub) || plans.empty() || !p.s) return std::nullopt;
  const float viewInten = physC(static_cast<float>(inten));
  if (!isPhysFx(a.id)) {
    // A media surface shows the whole-wall simulation another assignment of the scene drives.
    if (a.type != "media" || !isPhysFx(a.phys_over)) return std::nullopt;
    const std::shared_ptr<physHub> h = physHubFor(r);
    std::lock_guard hk(h->mu);
    auto it = h->eng.find(sc.id + "|" + a.phys_over + "|*wall");
    if (it == h->eng.end()) return std::nullopt;
    return physView{it->second, viewInten, true};
  }
  if (a.type == "media" || a.type == "story") return std::nullopt;
  const std::shared_ptr<const physHubSlots> slotsP = slotsSlot().get();
  const physHubSlots& slots = *slotsP;
  std::optional<physKind> kind;
  if (a.id == "phys:doorportal") {
    if (slots.doorPortalKind) kind = slots.doorPortalKind(r, *p.s);
  } else {
    kind = physKindOf(a.id);
  }
  if (!kind) return std::nullopt;

  const Project* proj = r.P.get();
  const std::shared_ptr<physHub> hub = physHubFor(r);
  physHub& h = *hub;
  std::lock_guard hk(h.mu);
  refreshOutlines(h, plans, proj);
  const bool shared = a.phys && a.phys->shared;
  const std::string key = sc.id + "|" + a.id + (shared ? "|*wall" : "|" + p.s->id);
  const physCfg cfg = physResolve(*kind, a.phys ? &*a.phys : nullptr, c1, c2, a.scale);
  std::string cfgText = physCfgText(cfg);
  std::uint64_t g = physPolySig(h.sig, physMainWall(proj).value_or(std::vector<Point>{}));
  if (slots.surfDirSig) g ^= slots.surfDirSig(r);
  if (startsWith(kind->id, "phys:ag-") && proj) g ^= carbonContextSig(agAuthoredLayout323(*proj, shared));
  if (!shared) g = physPolySig(g, physSurfacePoly(*p.s));
  const double clock = (now != std::chrono::system_clock::time_point{} && !r.exportVirtual) ? wallSeconds(now) : t;

  auto it = h.eng.find(key);
  bool created = false;
  if (it == h.eng.end() || it->second->geomSig != g || it->second->cfgSig != cfgText) {
    if (it != h.eng.end()) {
      logf("Physics %s: outlines or settings changed - simulation restarted.", kind->name);
      physLock old = it->second->lock();
      physStopSim(it->second->sim.get());
    }
    std::shared_ptr<physEngine> e = buildEngine(r, h, slots, *kind, cfg, shared, p, plans, size, proj);
    e->geomSig = g;
    e->cfgSig = std::move(cfgText);
    h.eng[key] = e;
    it = h.eng.find(key);
    created = true;
  }
  const std::shared_ptr<physEngine> e = it->second;
  const std::chrono::system_clock::time_point wall = r.clock->wallNow();
  {
    physLock lk = e->lock();
    driveEngine(r, *e, lk, slots, created, t, clock, speed, wall);
  }
  sweepHub(h, wall);
  return physView{e, viewInten, false};
}

int physRestartAll(Renderer& r, std::string_view id, bool pour) {
  std::shared_ptr<physHub> h;
  {
    HubRegistry& reg = hubs();
    std::lock_guard lk(reg.physHubsMu);
    auto it = reg.physHubs.find(r.serial);
    if (it == reg.physHubs.end()) return 0;
    h = it->second;
  }
  std::lock_guard hk(h->mu);
  std::vector<std::shared_ptr<physEngine>> engines;
  engines.reserve(h->eng.size());
  for (const auto& [key, e] : h->eng) engines.push_back(e);
  return physRestartEngines(engines, id, pour);
}

}  // namespace lw
