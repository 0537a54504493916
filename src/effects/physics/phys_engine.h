// The physics engine: hosts one running simulation with its configuration, collision grid, random
// generator, a fixed 1/60 s step clock and two premultiplied colour fields at twice the grid's resolution.
// Per displayed frame the owner calls advance and render under the engine's lock, then samples the field.
//
// Locking: every call that changes the engine (advance, render, restart, stepN) takes a lock guard of the
// engine's own mutex as proof that the caller holds it, and pourMore takes it itself, so a pour or a
// restart can never drop a simulation while it is being stepped or painted. sample takes no lock: the
// field is swapped only inside render, and samplers read it after render has returned.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/row_dispatch.h"
#include "effects/core/fx_ctx.h"
#include "effects/physics/phys_bands.h"
#include "effects/physics/phys_config.h"
#include "effects/physics/phys_grid.h"
#include "effects/physics/phys_kinds.h"
#include "effects/physics/phys_rand.h"
#include "project/project.h"

namespace lw {

struct playLive;  // the play family's live-input record
struct depthMap;  // the room's depth map
struct physHub;   // the renderer's hub that owns an engine

using physLock = std::unique_lock<std::mutex>;

inline constexpr double kPhysDt = 1.0 / 60.0;

// What the engine calls besides its simulation: the live inputs, in the order they are applied before
// stepping, and the material lighting pass. Families fill the process-wide set at start-up; an empty slot
// does nothing.
struct physEngineHooks {
  std::function<void(physEngine&)> inkBeats;               // ink fluid's beat splats
  std::function<void(physEngine&, double)> handForces;     // hand and sensing forces, with the elapsed time
  std::function<void(physEngine&)> wallBeats;              // living wall's beat seeds
  std::function<void(physEngine&)> playDrive;              // play family's people and touches
  std::function<void(physEngine&)> oiqLive;                // Vadovi VI live input
  std::function<void(physEngine&)> vxLive;                 // vx collection's live input
  std::function<void(physEngine&)> materialPass;           // material lighting over the back buffer
};
physEngineHooks& physHooks();

// A sampled colour: straight colour channels 0..1 and coverage 0..1.
struct physSample {
  rgb c;
  float a = 0;
};

// Un-premultiplies a blended sample; coverage at or below 1/512 is nothing.
physSample physSampleOut(double r, double g, double b, double a);

class physEngine {
 public:
  physEngine(physKind k, std::shared_ptr<const physGrid> grid, physCfg c);
  physEngine(const physEngine&) = delete;
  physEngine& operator=(const physEngine&) = delete;

  physLock lock() { return physLock(mu); }

  // Stops the old simulation, reseeds the generator, makes and resets a new simulation; keeps the clock,
  // the published picture, the signatures and the use times.
  void restart(const physLock& held);
  // Exactly n steps, then dirty (also for n = 0).
  void stepN(const physLock& held, int n);
  // The fixed-step clock: at most 4 steps of 1/60 s per call, elapsed time capped at 0.25 s, speed taken
  // by magnitude and capped at 3.
  void advance(const physLock& held, double now, double speed);
  // Paints when the state changed and publishes the picture.
  void render(const physLock& held);
  // The picture at a point in outline coordinates; no lock.
  physSample sample(double u, double v) const;
  // sample at n points (u[i], v[i]) into out, bit for bit as sample gives them; no lock.
  void sampleSpan(const double* u, const double* v, int n, physSample* out) const;
  // Pour more (a full restart for simulations that cannot pour); takes the lock itself.
  void pourMore();

  // Drawing kit; positions of disc, glow and streak in grid cells, of over and add in field cells.
  // Colours are straight; a is the paint's alpha.
  void over(int x, int y, float r, float g, float b, float a);
  void add(int x, int y, float r, float g, float b, float a);
  void disc(double x, double y, double radius, float r, float g, float b, float a, bool additive);
  void glow(double x, double y, double radius, float r, float g, float b, float a);
  void streak(double x0, double y0, double x1, double y1, float r, float g, float b, float a);
  // Runs a row job over all field rows, in bands when there are 64 rows or more.
  void rowsParallel(const physRowJob& job);

  std::vector<float> materialFrame;              // the material pass's working buffer; emptied on restart
  std::vector<std::array<float, 3>> materialRGB;  // the pass's copy of the colours; dropped on restart
  std::mutex mu;
  physKind kind;
  physCfg cfg;
  std::shared_ptr<const physGrid> g;
  std::unique_ptr<physSim> sim;
  physRand rnd;
  int fw = 0, fh = 0;
  std::vector<float> field;  // published picture: fw * fh * 4 floats (r, g, b premultiplied, coverage)
  std::vector<float> back;   // picture being painted
  double acc = 0;            // simulated seconds owed
  double simT = 0;           // simulated seconds since the last restart
  std::int64_t steps = 0;    // steps since the last restart
  bool started = false;
  double lastNow = 0;
  double lastT = 0;                                 // scene time of the last use (hub)
  std::chrono::system_clock::time_point lastUse{};  // wall time of the last use (hub)
  std::uint64_t geomSig = 0;                        // geometry signature built for (hub)
  std::string cfgSig;                               // configuration text built for (hub)
  bool dirty = false;
  std::shared_ptr<playLive> play;
  bool exportMode = false;
  std::shared_ptr<const depthMap> depth;
  physHub* hub = nullptr;
  std::vector<fxOutline> layout;

  const physEngineHooks* hooks = nullptr;  // null: the process-wide hooks
  RowDispatcher* pool = nullptr;           // null: the shared row pool

 private:
  void checkHeld(const physLock& held) const;
  void stepOnce();
};

// Makes an engine over the grid (field and back cleared, clock not started) and restarts it once.
std::shared_ptr<physEngine> newPhysEngine(const physKind& kind, std::shared_ptr<const physGrid> grid,
                                          const physCfg& cfg);

// Calls the simulation's stop when it has one.
void physStopSim(physSim* s);

// Restarts (or, with pour, pours into) every engine whose kind id is exactly id; returns how many.
int physRestartEngines(const std::vector<std::shared_ptr<physEngine>>& engines, std::string_view id, bool pour);

// Deletes every assignment with a "phys:" effect id from every scene; returns how many. The caller holds
// the player's lock.
int removePhysicsAssignments(Project& p);

// The pour bodies of the grid fluid and the grains, on their running totals.
struct physFluidLevels {
  double injected = 0, drained = 0, target = 0;
  int phase = 0;
  double phaseT = 0;
};
void physFluidPour(physFluidLevels& f, double fill, int open);

struct physSandLevels {
  std::int64_t count = 0, target = 0;
  int phase = 0;
  double phaseT = 0;
};
void physSandPour(physSandLevels& s, int open);

inline float physC(float v) { return v < 0 ? 0 : (v > 1 ? 1 : (v == v ? v : 0)); }

}  // namespace lw
