// Simulation kinds: the interface every simulation implements, its optional capabilities, the registry
// rows that name a simulation and construct it, and the resolution of a "phys:" effect id to a row across
// the registry and the families' own tables.
//
// Everything here is filled during start-up, on one thread, from the application's ordered registration
// list, and only read afterwards (render task, GUI thread, preview worker) without a lock.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "effects/core/fx_catalog.h"

namespace lw {

class physEngine;

// One running simulation. Owned by exactly one engine, which creates it through its row's constructor,
// calls reset once, then step and shade, and drops it on restart.
class physSim {
 public:
  virtual ~physSim() = default;
  // (Re)builds the whole state from the engine's grid, configuration and random generator.
  virtual void reset(physEngine& e) = 0;
  // Paints the current state into the engine's back buffer.
  virtual void shade(physEngine& e) = 0;
  // Advances the state by dt seconds (the engine always passes 1/60).
  virtual void step(physEngine& e, double dt) = 0;
};

// Optional capabilities, found at run time with dynamic_cast.

// The pour-more action. Simulations without it answer a pour with a full restart.
class physPourer {
 public:
  virtual ~physPourer() = default;
  virtual void pour(physEngine& e) = 0;
};

// Releases background work the simulation owns (a frame bake, a playing voice); called before a restart
// or drop.
class physStopper {
 public:
  virtual ~physStopper() = default;
  virtual void stop() = 0;
};

// Export hooks asked in virtual-clock export mode.
class physExportAware {
 public:
  virtual ~physExportAware() = default;
  virtual Status prepareExport() = 0;
  virtual Status exportError() = 0;
};

// A simulation that takes the play family's live input (people, touches) although it is not a play type.
class physLiveAware {
 public:
  virtual ~physLiveAware() = default;
  virtual bool modelLiveEnabled() const = 0;
};

// A constructor: a new simulation in its zero state, or null when its family is not part of this build
// (the engine then shows nothing).
using physMk = std::function<std::unique_ptr<physSim>()>;

// One registry row; a value, copied freely.
struct physKind {
  std::string id;    // "phys:" + a lower-case word or dashed words
  std::string name;  // display name
  std::string tags;  // space-separated search words
  double fill = 0;   // default fill level 0..1 (0: the simulation does not fill)
  bool boxes = false;  // objects act as open-topped containers by default
  physMk mk;
};

// One effect written by an outside model family, registered through the model effect registry.
struct modelEffect {
  std::string Family;
  physKind Kind;
  std::string Fallback;  // kept with the entry, read by nothing
};

// A family's table lookup: its row with exactly that id, or nothing.
using physKindLookup = std::function<std::optional<physKind>(std::string_view id)>;

// The families' tables that physKindOf consults besides the registry. An empty slot is a family that is
// not part of this build: it knows no id.
struct physKindTables {
  physKindLookup ideas;               // deep-AI idea family, asked first
  physKindLookup vx;                  // vx collection (with the rows other families add to it)
  physKindLookup zezi;                // Zezi effect table
  std::optional<physKind> fishTank;   // the fixed "phys:fishtank" row
  physKindLookup carbon;              // Zodiru engine lookup
  physKindLookup cx;                  // cx collection, asked last
};

// Makes a simulation type from its variant text (flag words such as "lava lake", or a play variant).
using physSimMaker = std::function<std::unique_ptr<physSim>(std::string_view variant)>;

struct physRegistry {
  std::vector<physKind> kinds;    // physKinds: registry order is start-up order
  std::vector<fxInfo> catalog;    // physCatalog
  std::vector<modelEffect> models;  // the model effect list
  physKindTables tables;
  // Simulation types by name, filled by the simulation families; the rows' constructors look them up.
  std::map<std::string, physSimMaker, std::less<>> simTypes;
};

// The process-wide registry.
physRegistry& physReg();

// A constructor that makes simulation type `type` with `variant` through reg's type table. The lookup
// happens when the constructor runs, so the families may fill their types in any order during start-up.
physMk physMakerOf(const physRegistry& reg, std::string type, std::string variant = {});

// Registers a simulation type (a family's start-up step). A later registration of the same name replaces
// the earlier one.
void physRegisterSimType(physRegistry& reg, std::string type, physSimMaker make);

// Resolves an effect id: the idea family, the registry (first row wins), the vx collection, the model
// effects, the Zezi table, the fixed fish tank, the Zodiru engine, then the cx collection. Nothing is
// cached.
std::optional<physKind> physKindOf(const physRegistry& reg, std::string_view id);
inline std::optional<physKind> physKindOf(std::string_view id) { return physKindOf(physReg(), id); }

// True for exactly the seven fluid ids (whole-string comparison).
bool physIsFluid(std::string_view id);

// One catalogue row per registry row, in registry order.
std::vector<fxInfo> buildPhysCatalog(const physRegistry& reg);

// The forty built-in rows, constructors bound to reg's type table.
std::vector<physKind> physBuiltinKinds(const physRegistry& reg);

// Start-up: the registry becomes the forty built-in rows followed by the play rows, physCatalog is built
// from it, and the effect catalogue becomes its built-in rows followed by physCatalog.
void physStartupKinds(physRegistry& reg, std::span<const physKind> playRows,
                      std::span<const fxInfo> builtinCatalog, std::vector<fxInfo>& fxCat);

// The same on the process-wide registry and catalogue, with the play family's rows; the start-up list
// calls it before any family registration.
void physRegisterBuiltins();

}  // namespace lw
