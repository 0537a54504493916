// A point in the plane, in 64-bit floats. Units are the caller's: camera pixels, projector pixels or
// coordinates normalised to 0..1.
#pragma once

namespace lw {

struct Pt {
  double x = 0;
  double y = 0;
  bool operator==(const Pt&) const = default;
};

// A mapped point with a success flag; (0, 0, false) on failure.
struct PtOk {
  double x = 0;
  double y = 0;
  bool ok = false;
};

}  // namespace lw
