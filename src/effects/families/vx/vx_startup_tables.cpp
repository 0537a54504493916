#include "effects/families/vx/vx_startup_tables.h"

#include <array>

namespace lw {

std::span<const vxBuiltinRow> vxBuiltinSnapshot() {
  static constexpr vxBuiltinRow rows[] = {
      {"phys:vx-ocean", "Deep Ocean FFT", "E", "vxOcean"},
      {"phys:vx-clouds", "Vuravezave", "E", "vxClouds"},
      {"phys:vx-erosion", "Erosion", "E", "vxErosion"},
      {"phys:vx-forest", "L-System Forest", "E", "vxForest"},
      {"phys:vx-frost", "Frost Crystals", "E", "vxFrost"},
      {"phys:vx-city", "Neonvale", "E", "vxCity"},
      {"phys:vx-mandelbrot", "Mandelbrot Dive", "F", "vxMandel"},
      {"phys:vx-attractors", "Strange Attractors", "F", "vxAttract"},
      {"phys:vx-tesseract", "Tesseract", "F", "vxTess"},
      {"phys:vx-neural", "Neural Storm", "F", "vxNeural"},
      {"phys:vx-compiler", "Zado Didevari", "F", "vxCompiler"},
      {"phys:vx-epicycles", "Fourier Epicycles", "F", "vxEpi"},
  };
  return rows;
}

namespace {

struct RoleTable {
  std::string_view effect;
  std::vector<std::pair<int, int>> roles;  // category -> role
};

const std::vector<RoleTable>& roleTables() {
  static const auto* t = new std::vector<RoleTable>{
      {"phys:vx-beatgrid", {{16, 1}, {2, 2}, {15, 2}, {1, 3}, {3, 4}}},
      {"phys:vx-ferrofluid", {{16, 1}, {12, 2}, {1, 4}, {6, 4}, {4, 4}, {5, 5}}},
      {"phys:vx-jellyfish", {{1, 1}, {6, 1}, {12, 2}, {4, 3}, {5, 3}, {2, 4}}},
      {"phys:vx-lenia", {{3, 1}, {12, 1}, {1, 2}, {4, 2}, {6, 2}, {5, 2}}},
      {"phys:vx-particlelife", {{2, 1}, {15, 1}, {1, 1}, {3, 2}, {12, 2}}},
      {"phys:vx-murmuration", {{3, 1}, {2, 2}, {6, 3}, {1, 3}, {4, 3}}},
      {"phys:vx-shadowsun", {{2, 1}, {15, 1}, {3, 2}, {5, 3}}},
      {"phys:vx-snowday", {{2, 1}, {15, 1}, {1, 2}, {5, 2}, {6, 2}, {3, 3}}},
      {"phys:vx-turing", {{4, 1}, {1, 2}, {2, 3}, {5, 1}}},
      {"phys:vx-watchers", {{1, 1}, {3, 2}, {2, 3}, {15, 3}, {4, 4}, {5, 4}}},
  };
  return *t;
}

}  // namespace

std::span<const std::string_view> vxRoleTableEffects() {
  static const auto* ids = [] {
    auto* v = new std::vector<std::string_view>;
    for (const RoleTable& t : roleTables()) v->push_back(t.effect);
    return v;
  }();
  return *ids;
}

std::optional<int> vxObjectRole(std::string_view effectID, int category, bool metal) {
  for (const RoleTable& t : roleTables()) {
    if (t.effect != effectID) continue;
    for (auto [cat, role] : t.roles) {
      if (cat == category) return role;
    }
    if (effectID == "phys:vx-ferrofluid") return metal ? 3 : 0;
    return std::nullopt;
  }
  return std::nullopt;
}

std::span<const vxLSpecies> vxForestSpecies() {
  static const auto* s = new std::array<vxLSpecies, 3>{{
      {"FX", {{'X', {{"F[+X][-X]", 0.6}, {"F[++X][-X]", 0.2}, {"F[+X][--X]", 0.2}}}}, 8, 23, 10, 0.79},
      {"FFX", {{'X', {{"F[+X][-X]FX", 0.45}, {"F[+X][X][-X]", 0.35}, {"F[-X]F[+X]X", 0.2}}}}, 6, 26, 9, 0.78},
      {"X", {{'X', {{"F+[[X]-X]-F[-FX]+X", 1.0}}}, {'F', {{"FF", 1.0}}}}, 4, 25, 5, 1.0},
  }};
  return *s;
}

}  // namespace lw
