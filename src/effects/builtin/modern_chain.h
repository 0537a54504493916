// The modern effect library ("m-" and "m2-" ids): the context-aware front, the chain of links, and the
// slots through which it reaches neighbouring families. Each link paints its own ids and hands any other id
// to the next; the last answers (black, false).
//
// The front resolves an id to a route (destination and effect) with one exact lookup; the planned entry
// takes that route, so a caller that plans once per surface and frame compares no strings per pixel.
#pragma once

#include <cstdint>
#include <string_view>

#include "effects/core/fx_ctx.h"
#include "effects/core/fx_families.h"
#include "effects/core/fx_math.h"

namespace lw {

// The "m2-" ids of the last link, all routed to its context-aware front.
#define LW_MODERN_M8_IDS(X)                                                                                  \
  X(M2Aurora, "m2-aurora", M8Live) X(M2Bioluminescence, "m2-bioluminescence", M8Live)                        \
  X(M2Biomechanic, "m2-biomechanic", M8Live) X(M2Caustics, "m2-caustics", M8Live)                            \
  X(M2Crystalline, "m2-crystalline", M8Live) X(M2DeepSpace, "m2-deepspace", M8Live)                          \
  X(M2FluidMetal, "m2-fluidmetal", M8Live) X(M2FrostedGlass, "m2-frostedglass", M8Live)                      \
  X(M2GodRay, "m2-godray", M8Live) X(M2Holographic, "m2-holographic", M8Live)                                \
  X(M2InkMarble, "m2-inkmarble", M8Live) X(M2LavaFloor, "m2-lavafloor", M8Live)                              \
  X(M2NeonRain, "m2-neonrain", M8Live) X(M2Noctiluca, "m2-noctiluca", M8Live)                                \
  X(M2Phosphene, "m2-phosphene", M8Live) X(M2QuantumField, "m2-quantumfield", M8Live)                        \
  X(M2SolarSurface, "m2-solarsurface", M8Live) X(M2VolumetricFog, "m2-volumetricfog", M8Live)                \
  X(M2Vortex, "m2-vortex", M8Live)

// Every id of the front's routing table, by destination.
#define LW_MODERN_IDS(X)                                                                                     \
  X(Bats, "m-bats", Link1) X(Blood, "m-blood", Link1) X(DoorTrim, "m-doortrim", Link1)                       \
  X(EdgeRun, "m-edgerun", Link1) X(Embers, "m-embers", Link1) X(Eyes, "m-eyes", Link1)                       \
  X(Face, "m-face", Link1) X(Fire, "m-fire", Link1) X(Fog, "m-fog", Link1) X(Frame, "m-frame", Link1)         \
  X(Ghosts, "m-ghosts", Link1) X(Lightning, "m-lightning", Link1) X(MirrorFrame, "m-mirrorframe", Link1)     \
  X(Moonlight, "m-moonlight", Link1) X(Parallax, "m-parallax", Link1) X(Portal, "m-portal", Link1)           \
  X(Reflect, "m-reflect", Link1) X(ScanIntro, "m-scanintro", Link1) X(SmartFrame, "m-smartframe", Link1)     \
  X(SmartBlack, "m-smartframe-black", Link1) X(SmartCalm, "m-smartframe-calm", Link1)                        \
  X(SmartGold, "m-smartframe-gold", Link1) X(SmartHolly, "m-smartframe-holly", Link1)                        \
  X(SmartNeon, "m-smartframe-neon", Link1) X(SmartVines, "m-smartframe-vines", Link1)                        \
  X(SmartWhite, "m-smartframe-white", Link1) X(SmartWood, "m-smartframe-wood", Link1)                        \
  X(Spectral, "m-spectral", Link1) X(TvBezel, "m-tvbezel", Link1) X(Web, "m-web", Link1)                     \
  X(WindowSash, "m-windowsash", Link1) X(Witch, "m-witch", Link1)                                            \
  X(Caustics, "m-caustics", Link3) X(Kaleido, "m-kaleido", Link3) X(Lava, "m-lava", Link3)                   \
  X(Matrix, "m-matrix", Link3) X(NeonGrid, "m-neongrid", Link3) X(Rain, "m-rain", Link3)                     \
  X(Ripples, "m-ripples", Link3) X(Starfield, "m-starfield", Link3)                                          \
  X(Bubbles, "m-bubbles", Link4) X(Candles, "m-candles", Link4) X(GhostPop, "m-ghostpop", Link4)             \
  X(Leaves, "m-leaves", Link4) X(Pumpkins, "m-pumpkins", Link4) X(Spiders, "m-spiders", Link4)               \
  X(Stained, "m-stained", Link4) X(Wisps, "m-wisps", Link4)                                                  \
  X(Crows, "m-crows", Link5) X(EyeBlink, "m-eyeblink", Link5) X(Fireflies, "m-fireflies", Link5)             \
  X(Fireworks, "m-fireworks", Link5) X(Heartbeat, "m-heartbeat", Link5) X(Lanterns, "m-lanterns", Link5)     \
  X(MoonBats, "m-moonbats", Link5) X(Skulls, "m-skulls", Link5) X(Snowflakes, "m-snowflakes", Link5)         \
  X(Tombstones, "m-tombstones", Link5)                                                                       \
  X(Depth, "m-depth", Link6) X(Ink, "m-ink", Link6)                                                         \
  X(Blizzard, "m-blizzard", Link7) X(Circuit, "m-circuit", Link7) X(Clock, "m-clock", Link7)                 \
  X(Confetti, "m-confetti", Link7) X(Droplets, "m-droplets", Link7) X(Equalizer, "m-equalizer", Link7)       \
  X(Fireplace, "m-fireplace", Link7) X(Frost, "m-frost", Link7) X(Garland, "m-garland", Link7)               \
  X(Glitch, "m-glitch", Link7) X(Grain, "m-grain", Link7) X(Honeycomb, "m-honeycomb", Link7)                 \
  X(InkDrop, "m-inkdrop", Link7) X(LaserGrid, "m-lasergrid", Link7) X(Meteor, "m-meteor", Link7)             \
  X(OldFilm, "m-oldfilm", Link7) X(Ornaments, "m-ornaments", Link7) X(Radar, "m-radar", Link7)               \
  X(Smoke, "m-smoke", Link7) X(Sonar, "m-sonar", Link7) X(Sparkler, "m-sparkler", Link7)                     \
  X(Spotlight, "m-spotlight", Link7) X(Tunnel, "m-tunnel", Link7) X(Vhs, "m-vhs", Link7)                     \
  X(Vu, "m-vu", Link7) X(Wormhole, "m-wormhole", Link7)

enum class modernFx : std::uint16_t {
  None,
#define LW_X(name, id, dest) name,
  LW_MODERN_IDS(LW_X)
  LW_MODERN_M8_IDS(LW_X)
#undef LW_X
      Count
};

enum class modernDest : std::uint8_t {
  Fallback, Link1, Link3, Link4, Link5, Link6, Link7, M8Live, Extreme, Scenes, Camlab
};

struct modernRoute {
  modernDest dest = modernDest::Fallback;
  modernFx fx = modernFx::None;  // the link's own effect; None for ids held only by the family rows
};

// The exact lookup of the routing table (whole id, case-sensitive).
modernRoute modernRouteOf(std::string_view id);

// The effect painted by this library for an id (None when another link or family paints it).
modernFx modernFxOf(std::string_view id);

// Context-free and context-aware renderers of neighbouring families that the library hands ids to, and the
// helpers it draws with. Families fill them at start-up before any frame renders; an empty slot answers
// not handled (a level of 0 for the two outline lights).
using modernPlainFn = fxClaim (*)(std::string_view id, double u, double v, double t, rgb c1, rgb c2,
                                  double scale, double inten, double aspect, fxClock now);
struct modernNeighbours {
  modernPlainFn fxZovoPixel = nullptr, fxMansionPixel = nullptr, fxRelicrunPixel = nullptr,
                fxExtremePixel = nullptr, fxScenesPixel = nullptr, fxParklandPixel = nullptr,
                fxCamlabPixel = nullptr;
  fxLiveFn fxExtremePixelLive = nullptr, fxScenesPixelLive = nullptr, fxCamlabPixelLive = nullptr;
  fxClaim (*looksFxPixel)(std::string_view id, double u, double v, double t, rgb c1, double inten,
                          double aspect) = nullptr;
  double (*scanIntroLevel)(double u, double v, double aspect, double t) = nullptr;
  double (*edgeRunnerLevel)(double u, double v, double aspect, double t) = nullptr;
};
modernNeighbours& modernNeighbourRegistry();

// The per-pixel call of every link: ctx may be null (an empty context list: an all-zero context is used).
struct modernCall {
  std::string_view id;
  double u, v, t;
  rgb c1, c2;
  double scale, inten, aspect;
  fxClock now;
};

fxClaim fxModern(std::string_view id, double u, double v, double t, rgb c1, rgb c2, double scale, double inten,
                 double aspect, fxClock now, const fxCtx* ctx);
fxClaim fxModern3(std::string_view id, double u, double v, double t, rgb c1, rgb c2, double scale,
                  double inten, double aspect, fxClock now, const fxCtx* ctx);
fxClaim fxModern6(std::string_view id, double u, double v, double t, rgb c1, rgb c2, double scale,
                  double inten, double aspect, fxClock now, const fxCtx* ctx);
fxClaim fxModern7(std::string_view id, double u, double v, double t, rgb c1, rgb c2, double scale,
                  double inten, double aspect, fxClock now, const fxCtx* ctx);

// The links on a resolved effect (the planned form of the string entries above).
fxClaim modernLink1(modernFx fx, const modernCall& a, const fxCtx* ctx);
fxClaim modernLink3(modernFx fx, const modernCall& a, const fxCtx* ctx);
fxClaim modernLink4(modernFx fx, const modernCall& a, const fxCtx* ctx);
fxClaim modernLink5(modernFx fx, const modernCall& a, const fxCtx* ctx);
fxClaim modernLink6(modernFx fx, const modernCall& a, const fxCtx* ctx);
fxClaim modernLink7(modernFx fx, const modernCall& a, const fxCtx* ctx);
fxClaim modernLink8(modernFx fx, const modernCall& a, const modernCellFrame* cells,
                    const modernHoistFrame* hoist = nullptr);
fxClaim fxModern8Live(std::string_view id, fxClock now, double u, double v, double t, rgb c1, rgb c2,
                      double scale, double inten, double aspect, const fxCtx& ctx);
fxClaim modernLive8(modernFx fx, const modernCall& a, const fxCtx& ctx);  // fxModern8Live on a resolved effect

// The span kernels of the library's effects: paint the run and answer true when the effect has one (it then claims every
// pixel, reads no pixel's room position and gives each pixel the bits of its per-pixel form), else false.
// in.t is the effect time and in.scale the positive scale, as the links get them.
bool modernSpan(modernFx fx, const SpanIn& in, const fxCtx& ctx, rgb* out);
// The "m2-" effects through their context-aware front: a span kernel paints the run when the effect has one
// and the room adjusts every pixel of the run alike; the front's room light then finishes each pixel.
bool modernSpan8(modernFx fx, const SpanIn& in, const fxCtx& ctx, rgb* out);
// The last link's span kernels (the link's colours before the front's room light), and which effects have one.
bool modernHasSpan8(modernFx fx);
void modernPaintSpan8(modernFx fx, const SpanIn& in, const fxCtx& ctx, rgb* out);

// The front: the only entry from the effect core (same argument order as the core's live slot).
fxClaim fxModernLive(std::string_view id, fxClock now, double u, double v, double t, rgb c1, rgb c2,
                     double scale, double inten, double aspect, const fxCtx& ctx);
fxClaim fxModernLivePlanned(const modernRoute& route, const modernCall& a, const fxCtx& ctx);

// The route packed into the core's plan code (0 is the fallback route), and the front on a code.
std::uint32_t modernRouteCode(std::string_view id);
fxClaim fxModernLiveCoded(std::uint32_t code, std::string_view id, fxClock now, double u, double v, double t,
                          rgb c1, rgb c2, double scale, double inten, double aspect, const fxCtx& ctx);

// The front's span form on a code (the core's fxModernSpan slot).
bool fxModernSpanCoded(std::uint32_t code, const SpanIn& in, const fxCtx& ctx, rgb* out);

// Fills the core's family slots with the front. Called once from start-up's ordered registration list.
void modernRegister();

// Group painters, one per link; each answers handled for its own effects only.
bool modernPaintGroup1(modernFx fx, const modernCall& a, const fxCtx& ctx, rgb& out);

}  // namespace lw
