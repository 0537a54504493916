// Per-frame invariants of the heaviest modern effects, computed once per surface and frame instead of at every
// pixel: shell and spark positions, per-cell hashes and phases, Voronoi feature points, blob, bubble and light
// paths. Each effect keeps its per-pixel form as the reference and takes the hoisted path only when the frame
// was prepared for the call's own time, scale and aspect; the two answer bit for bit alike. Work the hoisted
// path skips is work that provably adds an exact zero (an fexp argument below -16, an exp that underflows, a
// ghost faded out), and it skips only where the pixel's coordinates are finite.
// The frame is built before the rows fan out and only read while they paint.
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "effects/builtin/modern_cells.h"
#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_shade.h"
#include "effects/core/fx_ctx.h"

namespace lw {

// Per-cell values of a lattice effect over the cells a surface reaches, row-major.
template <class Cell>
struct hoistGrid {
  std::int64_t x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<Cell> cells;

  // Sizes the grid to [x0, x1] x [y0, y1] and fills each cell with fill(cell, x, y); false when that would
  // pass the budget.
  template <class Fill>
  bool build(std::int64_t xa, std::int64_t xb, std::int64_t ya, std::int64_t yb, Fill fill) {
    constexpr std::int64_t kBudget = 1 << 18;
    if (!(xa <= xb && ya <= yb) || xb - xa >= kBudget || yb - ya >= kBudget) return false;
    x0 = xa, y0 = ya, w = xb - xa + 1, h = yb - ya + 1;
    if (w * h > kBudget) return false;
    cells.assign(static_cast<std::size_t>(w * h), Cell{});
    for (std::int64_t y = 0; y < h; ++y) {
      for (std::int64_t x = 0; x < w; ++x) fill(cells[static_cast<std::size_t>(y * w + x)], x0 + x, y0 + y);
    }
    return true;
  }
  // The cell (x - 1, y - 1) when the 3 x 3 block around (x, y) lies in the grid, else null; a pointer p to
  // it reaches the block as p[dy * w + dx].
  const Cell* around(std::int64_t x, std::int64_t y) const {
    if (!(x > x0 && x < x0 + w - 1 && y > y0 && y < y0 + h - 1)) return nullptr;
    return cells.data() + ((y - 1 - y0) * w + (x - 1 - x0));
  }
};

// m-fireworks: three shells, each a rising rocket or two rings of 22 sparks. Sparks are listed per band of
// rows whose pixels they can reach at all, so a pixel visits only those (in the reference order).
struct fireworksHoist {
  static constexpr int kSparks = 44;
  static constexpr int kBands = 256;  // bands of v over 0..1
  struct Shell {
    bool rocket = false;
    double bx = 0, ry = 0;    // rocket: x and height
    double F = 0;             // spark fade
    rgb64 J;                  // spark colour
    std::array<double, kSparks> sx{}, sy{};
    std::array<std::uint64_t, kBands> band{};  // bit i: spark i may be non-zero in the band
  };
  std::array<Shell, 3> shell;
};

// m-embers: the hashed cells of the three layers.
struct embersHoist {
  struct Cell {
    bool on = false;
    double cx = 0, cy = 0, flicker = 0, rho = 0, gain = 0;
    double far = 0;  // squared distance beyond which the cell's glow is exactly 0
  };
  std::array<hoistGrid<Cell>, 3> layer;
};

// m-ghosts: each ghost's place and fade.
struct ghostsHoist {
  std::array<double, 5> gx{}, gy{}, f{};
};

// m-eyes: the hashed cells, each a pair of eyes with its opening and blink.
struct eyesHoist {
  struct Cell {
    bool on = false;
    double o = 0, k = 0, ex = 0, ey = 0;
  };
  hoistGrid<Cell> grid;
};

// m-witch: the rising bubbles.
struct witchHoist {
  std::array<double, 14> bx{}, by{}, rho{};
};

// m-stained: each Voronoi cell's moving point and its glass colour hash.
struct stainedHoist {
  struct Cell {
    double px = 0, py = 0, gg = 0;
  };
  double dw = 0, dv = 0;  // the pane's sway
  hoistGrid<Cell> grid;
};

// m-lava: the five blobs' centres.
struct lavaHoist {
  std::array<double, 5> xc{}, yc{};
};

// m-moonbats: the five bats' places and wing beats.
struct moonbatsHoist {
  std::array<double, 5> bx{}, by{}, w{};
};

// m-fireflies: each layer's cells, one firefly each: its place and brightness.
struct firefliesHoist {
  struct Cell {
    double h = 0, fx = 0, fy = 0, b = 0;
  };
  std::array<hoistGrid<Cell>, 3> layer;
};

// m2-biomechanic, m2-crystalline, m2-lavafloor, m2-solarsurface: the Voronoi feature points of the cells
// their lookups reach (one tile per lookup).
struct voronoiHoist {
  std::array<modernCellTile, 2> tile;
};

// m2-bioluminescence: per layer, the drift terms and each cell's hash, pulse and hue.
struct bioluminescenceHoist {
  struct Cell {
    double h = 0, pulse = 0, r = 0, g = 0, b = 0;
  };
  struct Layer {
    double sx = 0, cy = 0;  // the layer's sway terms
    hoistGrid<Cell> grid;
  };
  std::array<Layer, 3> layer;
};

// m2-quantumfield: the five sources' places and phase drifts.
struct quantumFieldHoist {
  std::array<double, 5> sx{}, sy{}, drift{};
};

// m2-fluidmetal: the unit light and half vectors.
struct fluidMetalHoist {
  double lx = 0, ly = 0, lz = 0, hx = 0, hy = 0, hz = 0;
};

// m2-volumetricfog: the light's direction and the glow's centre.
struct volumetricFogHoist {
  double Lx = 0, Ly = 0, cx = 0;
};

// m2-frostedglass: per column of drops, each of its eight drops' size hash and place.
struct frostedGlassHoist {
  struct Drop {
    double h = 0, x = 0, y = 0;  // h below 0.45: no drop
  };
  std::int64_t i0 = 0;
  std::vector<std::array<Drop, 8>> columns;
};

// m2-aurora: each curtain's resting height.
struct auroraHoist {
  std::array<double, 4> base{};
};

// m-clock: the wall clock's second and its seconds since local midnight (the C library's local-time
// conversion takes a process-wide lock, so it runs once per surface and frame, not at every pixel).
struct clockHoist {
  std::int64_t sec = 0;  // whole seconds since the epoch
  int daySeconds = 0;
};

struct modernHoistFrame {
  modernFx fx = modernFx::None;
  double t = 0, scale = 0, aspect = 0;
  std::variant<std::monostate, fireworksHoist, embersHoist, ghostsHoist, eyesHoist, witchHoist, stainedHoist,
               lavaHoist, moonbatsHoist, firefliesHoist, voronoiHoist, bioluminescenceHoist, quantumFieldHoist,
               fluidMetalHoist, volumetricFogHoist, frostedGlassHoist, auroraHoist, clockHoist>
      data;

  // The hoisted state of type T when the frame was prepared for this call's time, scale and aspect.
  template <class T>
  const T* For(const modernCall& a) const {
    if (!(t == a.t && scale == a.scale && aspect == a.aspect)) return nullptr;
    return std::get_if<T>(&data);
  }
};

// Whether the effect has a hoisted form.
bool modernHoists(modernFx fx);
// Fills frame for the effect at effect time t and wall-clock time now; false (frame unusable) when the effect
// hoists nothing or the inputs are out of the range the hoisted form covers.
bool prepareModernHoist(modernFx fx, double t, double scale, double aspect, fxClock now, modernHoistFrame& frame);

// Per-effect preparations, beside their effects.
bool prepareFireworks(double t, double aspect, fireworksHoist& h);
bool prepareEmbers(double t, double aspect, embersHoist& h);
bool prepareGhosts(double t, ghostsHoist& h);
bool prepareEyes(double t, double aspect, eyesHoist& h);
bool prepareWitch(double t, double aspect, witchHoist& h);
bool prepareStained(double t, double scale, double aspect, stainedHoist& h);
bool prepareLava(double t, lavaHoist& h);
bool prepareMoonbats(double t, double aspect, moonbatsHoist& h);
bool prepareFireflies(double t, double scale, double aspect, firefliesHoist& h);
bool prepareClock(fxClock now, clockHoist& h);
bool prepareVoronoiLook(modernFx fx, double t, double scale, double aspect, voronoiHoist& h);
bool prepareBioluminescence(double t, double scale, double aspect, bioluminescenceHoist& h);
bool prepareQuantumField(double t, quantumFieldHoist& h);
bool prepareFluidMetal(double t, fluidMetalHoist& h);
bool prepareVolumetricFog(double t, volumetricFogHoist& h);
bool prepareFrostedGlass(double t, double aspect, frostedGlassHoist& h);
bool prepareAurora(double t, auroraHoist& h);

// The effect's hoisted state in ctx when it was prepared for this call, else null (use the reference form).
template <class T>
const T* modernHoisted(const fxCtx& c, const modernCall& a) {
  return c.ModernHoist ? c.ModernHoist->For<T>(a) : nullptr;
}

}  // namespace lw
