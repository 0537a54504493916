#include "calibration/lens_change.h"

#include <mutex>

#include "base/atomic_file.h"
#include "base/log.h"
#include "calibration/calib_file.h"
#include "calibration/side_files.h"
#include "mapping/lens_model.h"
#include "render/player.h"
#include "render/renderer.h"

namespace lw {

namespace fs = std::filesystem;

void kRetargetMapAndFileLocked(Project& p, Renderer* r, const fs::path& projectPath, const LensChange& c) {
  const double aspect = c.aspect && (c.k1 != 0 || c.k2 != 0) ? *c.aspect : 0;
  const LensTerms to{c.k1, c.k2, aspect};
  const fs::path file = calibPath(projectPath);

  std::optional<std::string> old, fresh;
  if (auto bytes = readFileBytes(file)) {
    old = std::move(*bytes);
    auto parsed = readCalibFile(*old);
    if (!parsed || parsed->blank) {
      const std::optional<Error> why = parsed ? std::nullopt : std::optional<Error>(parsed.error());
      logf("NOTE: the saved calibration could not be re-encoded (%v) - the lens convention change applies to the "
           "running map only.",
           why);
    } else {
      calibFileV2 rec = parsed->record ? *parsed->record : newCalibRecord(c.appVersion, c.now);
      if (!parsed->record) rec.ProjRes = p.map.projRes;
      rec.Pairs = kRetargetPairsA(parsed->pairs, {rec.K1, rec.K2, rec.KAspect}, to);
      rec.K1 = to.k1;
      rec.K2 = to.k2;
      rec.KAspect = to.aspect;
      if (auto enc = encodeCalibFile(rec)) fresh = std::move(*enc);
    }
  }

  MapCfg& m = p.map;
  if (m.pairs) m.pairs = kRetargetPairsA(*m.pairs, {m.k1, m.k2, m.kAspect}, to);
  m.k1 = to.k1;
  m.k2 = to.k2;
  m.kAspect = to.aspect;
  if (r) r->invalidate();

  if (!fresh) return;
  fs::path prev = file;
  prev += ".prev";
  const Status keptPrev = writeFileAtomic(prev, *old);
  if (!keptPrev) {
    logf("Lens convention change: could not keep the previous calibration as %s (%v).", prev.string(),
         keptPrev.error());
  }
  const Status wrote = writeFileAtomic(file, *fresh);
  if (!wrote) {
    logf("Lens convention change: could not save the calibration file (%v) - the running map uses the new lens "
         "terms, the saved calibration keeps its old ones.",
         wrote.error());
  }
  if (keptPrev && wrote) {
    logf("Lens convention change: map and saved calibration agree (k1 %g, k2 %g).", to.k1, to.k2);
  }
}

void kRetargetMapAndFile(Player& pl, const fs::path& projectPath, const LensChange& c) {
  std::lock_guard lk(pl.mu);
  if (!pl.P) return;
  kRetargetMapAndFileLocked(*pl.P, pl.R.get(), projectPath, c);
}

}  // namespace lw
