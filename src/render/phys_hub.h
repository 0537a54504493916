// The renderer's side of the simulated effects: one hub of engines per renderer, kept in a process-wide
// registry keyed by the renderer's serial. Once per surface and frame the scene pass asks physFieldFor for
// a view; it finds or creates the engine, rebuilds it when the room or the settings changed, advances and
// renders it at most once per frame, retires engines nobody used for 6 s and returns a view the row
// workers sample without a lock.
//
// Lock order: the player's mutex, physHubsMu (the registry map only), a hub's mu (its engine map and
// fields), an engine's mu. A frame holds shared ownership of its hub and of every engine it shows, so a
// registry drop or a sweep never frees anything a running frame still samples.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/core/fx_ctx.h"
#include "effects/physics/phys_engine.h"
#include "effects/physics/phys_grid.h"
#include "project/project.h"

namespace lw {

class Renderer;
struct plan;

// One frame's view of an engine.
struct physView {
  std::shared_ptr<physEngine> e;
  float inten = 0;       // 0..1
  bool overlay = false;  // added over a media surface's own picture

  // The engine's colour at (u, v) scaled by inten, with the engine's coverage unchanged.
  physSample sample(double u, double v) const;
  // The same at n points; equal bit for bit to sample at each.
  void sampleSpan(const double* u, const double* v, int n, physSample* out) const;
};

struct physHub {
  std::uint64_t owner = 0;  // the renderer's serial

  // The following fields are protected by mu. The owner's frames change them; a registry drop and the
  // restart-all of the Physics page walk the engine map under it.
  std::mutex mu;
  std::map<std::string, std::shared_ptr<physEngine>> eng;
  std::shared_ptr<const Surface> plansHead;  // first plan's surface of the list outlines came from
  std::size_t plansN = 0;
  bool plansSeen = false;
  std::vector<physOutline> outlines;
  std::uint64_t sig = 0;
  std::chrono::system_clock::time_point sweep{};  // zero: the first call sweeps
  // Snapshots the hub only holds for the families (aquarium sprites, flight sheets by name); their export
  // resets clear them.
  std::shared_ptr<const void> aquaSnap;
  std::map<std::string, std::shared_ptr<const void>> flySnap;
};

// What the hub asks of subsystems above the renderer. Filled from the start-up list; an empty slot gives
// the answer named beside it.
struct physHubSlots {
  // The fish tank's outer simulation region for the configuration's tank settings, the outlines and the
  // aspect. Empty: the whole wall.
  std::function<physBox(const physCfg&, std::span<const physOutline>, double aspect)> fishTankRegion;
  // The aquarium simulation's sprite folder, or null when the simulation is no aquarium. Empty: none is.
  std::function<std::string*(physSim&)> spriteDir;
  // The signature of the room's surface-direction classes. Empty: 0.
  std::function<std::uint64_t(const Renderer&)> surfDirSig;
  // The door-portal row for "phys:doorportal" on a surface (its door outline and Poly). Empty: none.
  std::function<std::optional<physKind>(const Renderer&, const Surface&)> doorPortalKind;
  // The placement outlines of a plan among the frame's plans for a frame size. Empty: none.
  std::function<std::vector<fxOutline>(const plan&, std::span<const plan>, std::int64_t w, std::int64_t h)>
      placementLayout;
};
void setPhysHubSlots(physHubSlots s);

// The renderer's hub: its private hub when it has one, else the registered one, created when absent. A
// request from a fifth renderer while four hubs are registered stops every engine of those hubs and empties
// the registry first.
std::shared_ptr<physHub> physHubFor(Renderer& r);
// The number of registered hubs.
std::size_t physHubCount();
// Drops every registered hub, stopping its engines (tests).
void physHubsClearForTesting();

struct physFrameSize {
  std::int64_t w = 0, h = 0;
};

// The view of the surface's simulation for this frame, or nothing (see phys_hub.cpp). now may be the zero
// time; t is the scene time in seconds.
std::optional<physView> physFieldFor(Renderer& r, const Scene& sc, const plan& p, std::span<const plan> plans,
                                     std::chrono::system_clock::time_point now, double t, double speed, double inten,
                                     rgb c1, rgb c2, const Assign& a, std::optional<physFrameSize> size = std::nullopt);

// Restarts (or pours into) every engine of the renderer's registered hub whose kind id is exactly id;
// returns how many. A renderer without a hub gets 0; a private hub is left alone. The caller holds the
// player's mutex.
int physRestartAll(Renderer& r, std::string_view id, bool pour);

// The grid's long side for a simulation of one surface whose box is b: round(max(width, height / aspect) *
// 320), halves away from zero, clamped to 48..320.
int physSurfaceGridSide(const physBox& b, double aspect);

}  // namespace lw
