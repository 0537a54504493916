// The modern chain's front, its routing table and the links' hand-on rules.
#include <algorithm>
#include <array>
#include <string_view>

#include "effects/builtin/modern_chain.h"
#include "effects/core/fx_perimeter.h"

namespace lw {
namespace {

struct routeRow {
  std::string_view id;
  modernRoute route;
};

constexpr std::string_view kExtremeIds[] = {
    "m-ext-anaglyph", "m-ext-aquarium", "m-ext-arcade", "m-ext-audio", "m-ext-batons", "m-ext-breathe",
    "m-ext-chroma", "m-ext-cloth", "m-ext-constellation", "m-ext-coral", "m-ext-corner", "m-ext-depth",
    "m-ext-echo", "m-ext-ecosystem", "m-ext-escape", "m-ext-film", "m-ext-fire", "m-ext-flock", "m-ext-fluid",
    "m-ext-fog", "m-ext-gaze", "m-ext-glacier", "m-ext-gravity", "m-ext-holo", "m-ext-laser", "m-ext-lava",
    "m-ext-lens", "m-ext-memory", "m-ext-mirror", "m-ext-monster", "m-ext-morph", "m-ext-mycelium",
    "m-ext-neon", "m-ext-omote", "m-ext-pendulum", "m-ext-portals", "m-ext-pose", "m-ext-prism",
    "m-ext-quantum", "m-ext-rays", "m-ext-segment", "m-ext-snow", "m-ext-sonar", "m-ext-spirits",
    "m-ext-stepout", "m-ext-swarm", "m-ext-sweep", "m-ext-teleport", "m-ext-theatre", "m-ext-time",
    "m-ext-weather", "m-ext-whack"};
constexpr std::string_view kScenesIds[] = {
    "m-sc-anamorph", "m-sc-chain", "m-sc-contour", "m-sc-diorama", "m-sc-fall", "m-sc-fold", "m-sc-gallery",
    "m-sc-glass", "m-sc-grain", "m-sc-halo", "m-sc-ink", "m-sc-letters", "m-sc-mandala", "m-sc-tiles",
    "m-sc-trail"};
constexpr std::string_view kCamlabIds[] = {
    "m-cam-charuco", "m-cam-collapse", "m-cam-dance", "m-cam-facademorph", "m-cam-gallery", "m-cam-graycode",
    "m-cam-halloween", "m-cam-paintwall", "m-cam-panel", "m-cam-singleshot", "m-cam-warpmesh",
    "m-cam-windows"};

constexpr std::size_t kOwnCount = static_cast<std::size_t>(modernFx::Count) - 1;
constexpr std::size_t kRouteCount = kOwnCount + std::size(kExtremeIds) + std::size(kScenesIds) +
                                    std::size(kCamlabIds);
static_assert(kRouteCount == 184, "every routed id stands in exactly one row");

// Sorted by (length, bytes), so a lookup compares lengths before contents.
struct routeTable {
  std::array<routeRow, kRouteCount> rows{};
  routeTable() {
    std::size_t n = 0;
#define LW_X(name, id, dest) rows[n++] = {id, {modernDest::dest, modernFx::name}};
    LW_MODERN_IDS(LW_X)
    LW_MODERN_M8_IDS(LW_X)
#undef LW_X
    auto add = [&](std::span<const std::string_view> ids, modernDest d) {
      for (std::string_view id : ids) rows[n++] = {id, {d, modernFx::None}};
    };
    add(kExtremeIds, modernDest::Extreme);
    add(kScenesIds, modernDest::Scenes);
    add(kCamlabIds, modernDest::Camlab);
    std::sort(rows.begin(), rows.end(), less);
  }
  static bool less(const routeRow& a, const routeRow& b) {
    if (a.id.size() != b.id.size()) return a.id.size() < b.id.size();
    return a.id < b.id;
  }
};

const routeTable& table() {
  static const routeTable t;
  return t;
}

const fxCtx& zeroCtx() {
  static const fxCtx z;
  return z;
}

fxClaim askPlain(modernPlainFn fn, const modernCall& a) {
  if (!fn) return {};
  return fn(a.id, a.u, a.v, a.t, a.c1, a.c2, a.scale, a.inten, a.aspect, a.now);
}

fxClaim askLive(fxLiveFn fn, const modernCall& a, const fxCtx& ctx) {
  if (!fn) return {};
  // The callee sees the context read-only, so it cannot change what a later callee sees.
  return fn(a.id, a.now, a.u, a.v, a.t, a.c1, a.c2, a.scale, a.inten, a.aspect, ctx);
}

}  // namespace

modernNeighbours& modernNeighbourRegistry() {
  static modernNeighbours n;
  return n;
}

modernRoute modernRouteOf(std::string_view id) {
  const auto& rows = table().rows;  // made in the start-up list's "modern route table" step
  routeRow key{id, {}};
  auto it = std::lower_bound(rows.begin(), rows.end(), key, routeTable::less);
  if (it != rows.end() && it->id == id) return it->route;
  return {};
}

modernFx modernFxOf(std::string_view id) { return modernRouteOf(id).fx; }

fxClaim modernLink1(modernFx fx, const modernCall& a, const fxCtx* ctx) {
  const fxCtx& c = ctx ? *ctx : zeroCtx();
  rgb out;
  if (modernPaintGroup1(fx, a, c, out)) return {out, true};
  if (fx == modernFx::None) {
    const modernNeighbours& n = modernNeighbourRegistry();
    for (modernPlainFn fn : {n.fxZovoPixel, n.fxMansionPixel, n.fxRelicrunPixel, n.fxExtremePixel,
                             n.fxScenesPixel, n.fxParklandPixel, n.fxCamlabPixel}) {
      fxClaim r = askPlain(fn, a);
      if (r.ok) return r;
    }
  }
  return modernLink3(fx, a, &c);
}


fxClaim fxModern(std::string_view id, double u, double v, double t, rgb c1, rgb c2, double scale, double inten,
                 double aspect, fxClock now, const fxCtx* ctx) {
  return modernLink1(modernFxOf(id), {id, u, v, t, c1, c2, scale, inten, aspect, now}, ctx);
}
fxClaim fxModern3(std::string_view id, double u, double v, double t, rgb c1, rgb c2, double scale,
                  double inten, double aspect, fxClock now, const fxCtx* ctx) {
  return modernLink3(modernFxOf(id), {id, u, v, t, c1, c2, scale, inten, aspect, now}, ctx);
}

fxClaim fxModernLivePlanned(const modernRoute& route, const modernCall& a, const fxCtx& ctx) {
  const modernNeighbours& n = modernNeighbourRegistry();
  switch (route.dest) {
    case modernDest::Link1: return modernLink1(route.fx, a, &ctx);
    case modernDest::Link3: return modernLink3(route.fx, a, &ctx);
    case modernDest::Link4: return modernLink4(route.fx, a, &ctx);
    case modernDest::Link5: return modernLink5(route.fx, a, &ctx);
    case modernDest::Link6: return modernLink6(route.fx, a, &ctx);
    case modernDest::Link7: return modernLink7(route.fx, a, &ctx);
    case modernDest::M8Live: return modernLive8(route.fx, a, ctx);
    case modernDest::Extreme: return askLive(n.fxExtremePixelLive, a, ctx);
    case modernDest::Scenes: return askLive(n.fxScenesPixelLive, a, ctx);
    case modernDest::Camlab: return askLive(n.fxCamlabPixelLive, a, ctx);
    case modernDest::Fallback: break;
  }
  const fxFamilies& f = fxFamilyRegistry();
  for (fxLiveFn fn : {f.fxZovoPixelLive, f.fxMansionPixelLive, f.fxRelicrunPixelLive, n.fxExtremePixelLive,
                      n.fxScenesPixelLive, f.fxParklandPixelLive, n.fxCamlabPixelLive}) {
    fxClaim r = askLive(fn, a, ctx);
    if (r.ok) return r;
  }
  fxClaim r = modernLive8(route.fx, a, ctx);
  if (r.ok) return r;
  return modernLink1(route.fx, a, &ctx);
}

fxClaim fxModernLive(std::string_view id, fxClock now, double u, double v, double t, rgb c1, rgb c2,
                     double scale, double inten, double aspect, const fxCtx& ctx) {
  return fxModernLivePlanned(modernRouteOf(id), {id, u, v, t, c1, c2, scale, inten, aspect, now}, ctx);
}

std::uint32_t modernRouteCode(std::string_view id) {
  modernRoute r = modernRouteOf(id);
  return static_cast<std::uint32_t>(r.dest) << 16 | static_cast<std::uint32_t>(r.fx);
}

fxClaim fxModernLiveCoded(std::uint32_t code, std::string_view id, fxClock now, double u, double v, double t,
                          rgb c1, rgb c2, double scale, double inten, double aspect, const fxCtx& ctx) {
  modernRoute r{static_cast<modernDest>(code >> 16), static_cast<modernFx>(code & 0xFFFF)};
  if (static_cast<std::uint32_t>(r.dest) > static_cast<std::uint32_t>(modernDest::Camlab) ||
      static_cast<std::uint32_t>(r.fx) >= static_cast<std::uint32_t>(modernFx::Count)) {
    r = modernRouteOf(id);  // not a code this library made
  }
  return fxModernLivePlanned(r, {id, u, v, t, c1, c2, scale, inten, aspect, now}, ctx);
}

bool fxModernSpanCoded(std::uint32_t code, const SpanIn& in, const fxCtx& ctx, rgb* out) {
  const modernRoute r{static_cast<modernDest>(code >> 16), static_cast<modernFx>(code & 0xFFFF)};
  if (static_cast<std::uint32_t>(r.fx) >= static_cast<std::uint32_t>(modernFx::Count)) return false;
  // The kernels paint the links' own effects; an id another library holds has none.
  switch (r.dest) {
    case modernDest::Link1:
    case modernDest::Link3:
    case modernDest::Link4:
    case modernDest::Link5:
    case modernDest::Link6:
    case modernDest::Link7: return modernSpan(r.fx, in, ctx, out);
    case modernDest::M8Live: return modernSpan8(r.fx, in, ctx, out);
    default: return false;
  }
}

void modernRegister() {
  fxFamilies& f = fxFamilyRegistry();
  f.fxModernLive = fxModernLive;
  f.fxModernResolve = modernRouteCode;
  f.fxModernLiveCoded = fxModernLiveCoded;
  f.fxModernSpan = fxModernSpanCoded;
  // The two outline lights draw with the effect core's perimeter helpers.
  modernNeighbours& n = modernNeighbourRegistry();
  n.edgeRunnerLevel = edgeRunnerLevel;
  n.scanIntroLevel = scanIntroLevel;
}

}  // namespace lw
