#include "effects/builtin/modern_prepare.h"

namespace lw {

void modernPrepareSurface(std::string_view id, double t, double scale, double aspect, fxClock now, fxCtx& ctx,
                          modernSurfacePrep& prep) {
  prep = modernSurfacePrep{};
  prep.picks = prepareModernLayoutPicks(ctx.Layout);
  ctx.ModernLayout = &prep.picks;
  if (id == "m-lightning") {
    prep.lightning = buildLightningPlan(lightningSlot(t));
    ctx.Lightning = prep.lightning.get();
  } else if (id == "m-bats") {
    prep.bats = prepareModernBats(t);
    ctx.ModernBats = prep.bats ? &*prep.bats : nullptr;
  } else if (id == "m2-bioluminescence") {
    prep.cells = prepareModernCells(t, scale, aspect);
    ctx.ModernCells = prep.cells.get();
  }
  ctx.ModernHoist = nullptr;
  const modernFx fx = modernFxOf(id);
  if (modernHoists(fx)) {
    auto hoist = std::make_shared<modernHoistFrame>();
    if (prepareModernHoist(fx, t, scale, aspect, now, *hoist)) {
      prep.hoist = std::move(hoist);
      ctx.ModernHoist = prep.hoist.get();
    }
  }
}

}  // namespace lw
