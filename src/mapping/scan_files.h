// Loading a saved scan from its PNG planes: the X and Y planes (16-bit grey, projector column and row per
// camera pixel), the confidence plane (8-bit grey) and the optional fine planes (16-bit grey, sixteenths of
// a projector pixel). A first form: the repairs for scans of old releases and the binding record come with
// the scanning subsystem.
#pragma once

#include "base/error.h"
#include "project/project.h"
#include "mapping/scan_inverse.h"

namespace lw {

// The decoded scan, or an error when the X or Y plane is missing, unreadable or not 16-bit grey. A missing
// or unusable confidence plane loads as no valid pixel; unusable fine planes are left out.
Result<scanResult> loadScan(const ScanRef& ref);

}  // namespace lw
