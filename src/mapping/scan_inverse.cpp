#include "mapping/scan_inverse.h"

#include "base/checked_cast.h"

namespace lw {

namespace {

std::int64_t cellSize(std::int64_t proj, std::int64_t bits) {
  const std::int64_t c = bits >= 64 ? 0 : (proj >> bits);
  return c < 1 ? 1 : c;
}

std::int64_t clampIndex(std::int64_t v, std::int64_t n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); }

}  // namespace

std::shared_ptr<const scanInverse> buildScanInverse(const scanResult* s) {
  if (!s || s->W <= 0 || s->H <= 0 || s->ProjW <= 0 || s->ProjH <= 0) return nullptr;
  if (s->BitsX < 0 || s->BitsY < 0) return nullptr;
  if (s->ProjW > kMaxScanProjPixels || s->ProjH > kMaxScanProjPixels / s->ProjW) return nullptr;
  if (s->W > INT64_MAX / s->H) return nullptr;
  const auto n = static_cast<std::size_t>(s->W * s->H);
  if (s->Valid.size() != n || s->PX.size() != n || s->PY.size() != n) return nullptr;
  const bool fine = s->PXF.size() == n && s->PYF.size() == n;
  const bool conf = s->Conf.size() == n;

  const std::int64_t cx = cellSize(s->ProjW, s->BitsX), cy = cellSize(s->ProjH, s->BitsY);
  const float limit = static_cast<float>(4 * (cx * cx + cy * cy));

  auto inv = std::make_shared<scanInverse>();
  inv->ProjW = s->ProjW;
  inv->ProjH = s->ProjH;
  inv->CamW = s->W;
  inv->CamH = s->H;
  const auto pn = static_cast<std::size_t>(s->ProjW * s->ProjH);
  inv->X.assign(pn, 0);
  inv->Y.assign(pn, 0);
  inv->Valid.assign(pn, 0);
  inv->Disputed.assign(pn, 0);
  std::vector<std::uint8_t> best(pn, 0);

  for (std::int64_t row = 0; row < s->H; ++row) {
    for (std::int64_t col = 0; col < s->W; ++col) {
      const auto i = static_cast<std::size_t>(row * s->W + col);
      if (!s->Valid[i]) continue;
      std::int64_t px, py;
      if (fine) {
        px = truncToI64(static_cast<double>(s->PXF[i]) + 0.5);
        py = truncToI64(static_cast<double>(s->PYF[i]) + 0.5);
      } else {
        px = s->PX[i];
        py = s->PY[i];
      }
      px = clampIndex(px, s->ProjW);
      py = clampIndex(py, s->ProjH);
      const auto j = static_cast<std::size_t>(py * s->ProjW + px);
      const std::uint8_t c = conf ? s->Conf[i] : 0;
      if (inv->Valid[j]) {
        const float dx = static_cast<float>(col) - inv->X[j];
        const float dy = static_cast<float>(row) - inv->Y[j];
        if (dx * dx + dy * dy > limit) inv->Disputed[j] = 1;
        if (best[j] >= c) continue;
      }
      inv->Valid[j] = 1;
      inv->X[j] = static_cast<float>(col);
      inv->Y[j] = static_cast<float>(row);
      best[j] = c;
    }
  }
  return inv;
}

}  // namespace lw
