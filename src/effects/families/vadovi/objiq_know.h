// STAND-IN: the learned knowledge of the room's objects, as far as the room-aware effects read it. The
// knowledge store that learns and replaces it arrives with the object-knowledge family; until then nothing
// fills one outside tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lw {

// One learned object: its class, how far it stands out of its background, and its box in surface u, v.
struct objiqCard {
  std::string Class;
  double Relief = 0;
  std::array<double, 4> Box{};  // x0, y0, x1, y1
};

struct objiqKnow {
  std::int64_t W = 0, H = 0;     // grid size
  std::vector<float> Height;     // W x H, row-major
  std::vector<float> Normal;     // W x H x 3, row-major
  std::vector<objiqCard> Cards;
};

}  // namespace lw
