// Every registered effect id, through both pixel routers, with one input at a time set to NaN, ±infinity
// or ±1e300 (a damaged project file, a clock that ran away). The routers must paint without undefined
// behaviour (the sanitizer build fails on any NaN or out-of-range float converted to an integer) and a bad
// input must never crash a show.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "app/registration.h"
#include "effects/browser/fx_new_badges.h"
#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_prepare.h"
#include "effects/core/fx_catalog.h"
#include "effects/core/fx_families.h"
#include "effects/core/fx_resolve.h"
#include "effects/core/pixel_router.h"

namespace lw {
namespace {

std::vector<std::string> allEffectIds() {
  runStartupRegistration();
  std::set<std::string> ids;
  for (const auto& info : fxCatalog()) ids.insert(std::string(info.id));
#define LW_X(name, id, dest) ids.insert(id);
  LW_MODERN_IDS(LW_X)
  LW_MODERN_M8_IDS(LW_X)
#undef LW_X
  const fxFamilies& fam = fxFamilyRegistry();
  if (fam.GetXmasEffects) {
    for (const auto& item : fam.GetXmasEffects()) ids.insert(std::string(item.ID));
  }
  for (const auto& id : fxNewIDs()) ids.insert(id);
  // One id for each family that claims its ids by prefix rather than from a list.
  for (const char* id : {"plant", "ag-lantern", "zever-glow", "rtx:hall", "rodurev-mist", "chimera-hall",
                         "carbon-wall", "coarena:shelf", "qz-loop", "gh:toon", "m-nb-saga", "m-mansion-hall",
                         "m-relicrun-temple", "m-relicrun2-cave", "m-new20-rain", "m-facade-show",
                         "m-parkland-world", "demo-av-2", "fx:m-embers", "no-such-effect", ""}) {
    ids.insert(id);
  }
  return {ids.begin(), ids.end()};
}

// The inputs of one pixel call, sane by default.
struct In {
  double u = 0.5, v = 0.5, t = 12.5, speed = 1, scale = 1, inten = 1, aspect = 16.0 / 9;
  rgb c1{1, 0.5f, 0.2f}, c2{0.1f, 0.3f, 0.9f};
  fxClock now = fxClock{} + std::chrono::seconds(1'700'000'000);
};

enum Slot { kU, kV, kUV, kT, kSpeed, kScale, kInten, kAspect, kC1, kC2, kSlots };
const char* const kSlotNames[] = {"u", "v", "u,v", "t", "speed", "scale", "inten", "aspect", "c1", "c2"};

TEST(EffectBadInput, EveryEffectPaintsBadInputsWithoutUndefinedBehaviour) {
  const std::vector<std::string> ids = allEffectIds();
  ASSERT_GT(ids.size(), 150u);
  const double inf = std::numeric_limits<double>::infinity();
  const double bad[] = {std::nan(""), inf, -inf, 1e300, -1e300};
  const fxFamilies& fam = fxFamilyRegistry();
  const bool alias = fxModernAliasOn();
  const fxCtx ctx;
  constexpr int kW = 8, kH = 4;
  for (const std::string& id : ids) {
    const fxClkPlan clk = fxPlanClk(id, fam, alias);
    const fxResolved res = fxResolve(id, alias, fam);
    const fxRoutedPlan routed = fxPlanRouted(res.id, res.route, fam, alias);
    for (int slot = 0; slot < kSlots; ++slot) {
      for (double b : bad) {
        SCOPED_TRACE(id + " " + kSlotNames[slot] + "=" + std::to_string(b));
        for (int y = 0; y < kH; ++y) {
          for (int x = 0; x < kW; ++x) {
            In in;
            in.u = (x + 0.5) / kW;
            in.v = (y + 0.5) / kH;
            // A double beyond the float range is out of range for a float as well: use the largest float.
            const float bf =
                std::isfinite(b) && std::fabs(b) > 3e38 ? (b > 0 ? 3e38f : -3e38f) : static_cast<float>(b);
            switch (slot) {
              case kU: in.u = b; break;
              case kV: in.v = b; break;
              case kUV: in.u = in.v = b; break;
              case kT: in.t = b; break;
              case kSpeed: in.speed = b; break;
              case kScale: in.scale = b; break;
              case kInten: in.inten = b; break;
              case kAspect: in.aspect = b; break;
              case kC1: in.c1 = {bf, bf, bf}; break;
              case kC2: in.c2 = {bf, bf, bf}; break;
            }
            (void)fxPixelClkCtxPlanned(clk, in.now, in.u, in.v, in.t, in.c1, in.c2, in.speed, in.scale, in.inten,
                                       in.aspect, ctx);
            (void)fxPixelRoutedPlanned(routed, in.now, in.u, in.v, in.t, in.c1, in.c2, in.speed, in.scale,
                                       in.inten, in.aspect, ctx);
          }
        }
      }
    }
  }
}


// The modern effects that prepare a surface once per frame (lightning slot, bats' flight, cell tiles) get the
// same effect time, scale and aspect as their pixels.
TEST(EffectBadInput, PreparedModernEffectsTakeBadTimeScaleAndAspect) {
  runStartupRegistration();
  const fxFamilies& fam = fxFamilyRegistry();
  const double inf = std::numeric_limits<double>::infinity();
  for (std::string_view id : {"m-lightning", "m-bats", "m2-bioluminescence"}) {
    const fxResolved res = fxResolve(id, false, fam);
    const fxRoutedPlan routed = fxPlanRouted(res.id, res.route, fam, false);
    for (int slot = 0; slot < 3; ++slot) {
      for (double b : {std::nan(""), inf, -inf, 1e300, -1e300}) {
        SCOPED_TRACE(std::string(id) + " slot " + std::to_string(slot) + "=" + std::to_string(b));
        In in;
        (slot == 0 ? in.t : slot == 1 ? in.scale : in.aspect) = b;
        fxCtx ctx;
        modernSurfacePrep prep;
        modernPrepareSurface(res.id, in.t, in.scale, in.aspect, in.now, ctx, prep);
        for (int y = 0; y < 4; ++y) {
          for (int x = 0; x < 8; ++x) {
            (void)fxPixelRoutedPlanned(routed, in.now, (x + 0.5) / 8, (y + 0.5) / 4, in.t, in.c1, in.c2, in.speed,
                                       in.scale, in.inten, in.aspect, ctx);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace lw
