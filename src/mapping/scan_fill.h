// Hole fill of a scan: guessed projector coordinates for small interior holes. Stand-in until the
// scanning subsystem's coverage tools land: it proposes no pixels, so a scan is used as measured.
#pragma once

#include <cstdint>
#include <vector>

#include "mapping/scan_inverse.h"

namespace lw {

struct scanFill {
  std::vector<std::int64_t> idx;     // camera pixel indexes to fill
  std::vector<std::uint16_t> px, py;  // their guessed projector coordinates
};

struct scanFillProposal {
  scanFill fill;
  std::int64_t n = 0;  // pixels it would fill
};

// Proposes a fill counting pixels valid with confidence >= minConf as measured.
scanFillProposal scanHoleFill(const scanResult& scan, int minConf);

// Writes a proposed fill into the scan and marks those pixels low-confidence.
void applyScanFill(scanResult& scan, const scanFill& fill);

}  // namespace lw
