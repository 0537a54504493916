#include "mapping/scan_fill.h"

namespace lw {

scanFillProposal scanHoleFill(const scanResult&, int) { return {}; }

void applyScanFill(scanResult& scan, const scanFill& fill) {
  const auto n = static_cast<std::int64_t>(scan.Valid.size());
  for (std::size_t k = 0; k < fill.idx.size() && k < fill.px.size() && k < fill.py.size(); ++k) {
    const std::int64_t i = fill.idx[k];
    if (i < 0 || i >= n) continue;
    const auto u = static_cast<std::size_t>(i);
    scan.PX[u] = fill.px[k];
    scan.PY[u] = fill.py[k];
    scan.Valid[u] = 1;
    if (u < scan.Conf.size()) scan.Conf[u] = 1;
  }
}

}  // namespace lw
