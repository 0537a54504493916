// A decoded structured-light scan (for every camera pixel, the projector pixel it saw) and its inverse
// table (for every projector pixel, the camera pixel that sees it). The inverse is immutable once built and
// may be shared between threads without locking.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lw {

struct scanResult {
  std::int64_t W = 0, H = 0;          // camera size
  std::int64_t ProjW = 0, ProjH = 0;  // projector size
  std::int64_t BitsX = 0, BitsY = 0;  // Gray-code bits per axis
  double ValidFrac = 0, MeanConf = 0;
  std::string Mode;
  std::vector<std::uint16_t> PX, PY;  // projector column and row per camera pixel
  std::vector<float> PXF, PYF;        // fine coordinates, empty when absent
  std::vector<std::uint8_t> Conf;     // confidence per camera pixel
  std::vector<std::uint8_t> Valid;    // 0 or 1 per camera pixel
};

struct scanLookup {
  bool ok = false;
  float x = 0, y = 0;  // camera column and row
};

struct scanInverse {
  std::int64_t ProjW = 0, ProjH = 0;
  std::int64_t CamW = 0, CamH = 0;
  std::vector<float> X, Y;  // camera column and row per projector pixel, row-major
  std::vector<std::uint8_t> Valid, Disputed;

  // The camera pixel that sees projector pixel (x, y): not ok outside the table, or where no camera pixel
  // was seen, or where distant camera pixels disagree.
  scanLookup at(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || x >= ProjW || y >= ProjH) return {};
    const std::size_t i = static_cast<std::size_t>(y * ProjW + x);
    if (!Valid[i] || Disputed[i]) return {};
    return {true, X[i], Y[i]};
  }
};

// Largest projector table the inverse is built for.
inline constexpr std::int64_t kMaxScanProjPixels = 7680LL * 4320LL;

// The inverse of a scan; none for a missing or inconsistent scan (non-positive sizes, plane lengths that
// differ from W·H, negative bit counts, a projector beyond kMaxScanProjPixels).
std::shared_ptr<const scanInverse> buildScanInverse(const scanResult* scan);

}  // namespace lw
