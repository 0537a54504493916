#include "testing/span_test_family.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <utility>

#include "effects/core/fx_family_cache.h"

namespace lw::testing {
namespace {

constexpr std::uint32_t kBands = 1, kRings = 2;

std::atomic<int> gBuilt{0};

using PaletteKey = std::pair<std::uint64_t, std::uint32_t>;

PaletteKey keyOf(rgb c1, rgb c2) {
  const std::uint64_t a = std::uint64_t{std::bit_cast<std::uint32_t>(c1.r)} << 32 | std::bit_cast<std::uint32_t>(c1.g);
  const std::uint32_t b = std::bit_cast<std::uint32_t>(c1.b) ^ std::bit_cast<std::uint32_t>(c2.r) * 31u ^
                          std::bit_cast<std::uint32_t>(c2.g) * 131u ^ std::bit_cast<std::uint32_t>(c2.b) * 1031u;
  return {a, b};
}

SpanTestPalette paletteOf(rgb c1, rgb c2) {
  SpanTestPalette p;
  for (int i = 0; i < 16; ++i) p.colours[i] = c2.mix(c1, static_cast<float>(i) / 15.0f);
  return p;
}

FamilyCache<PaletteKey, SpanTestPalette>& palettes() {
  static FamilyCache<PaletteKey, SpanTestPalette> cache(8);
  return cache;
}

struct State {
  std::shared_ptr<const SpanTestPalette> palette;
  double t = 0;
};

std::uint32_t claim(std::string_view id) {
  if (id == "test-bands") return kBands;
  if (id == "test-rings") return kRings;
  return 0;
}

FamilyState prepare(const FamilySurface& s, const FamilyFrame& f, const fxCtx&) {
  auto st = std::make_shared<State>();
  st->t = f.t;
  st->palette = palettes().get(keyOf(s.c1, s.c2), [&](const PaletteKey&) {
    gBuilt.fetch_add(1);
    return std::make_shared<const SpanTestPalette>(paletteOf(s.c1, s.c2));
  });
  return st;
}

int level(std::uint32_t code, double u, double v, double t) {
  const double x = code == kRings ? 40 * std::sqrt((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5)) : 16 * u;
  const double k = 0.5 + 0.5 * fsin(x - 2 * t);
  return static_cast<int>(std::lround(clamp01(k) * 15));
}

void shadeSpan(std::uint32_t code, const SpanIn& in, const void* state, const fxCtx&, rgb* out) {
  const auto* st = static_cast<const State*>(state);
  // Without prepared state (a single thumbnail pixel) the palette is made on the spot.
  const SpanTestPalette own = st ? SpanTestPalette{} : paletteOf(in.c1, in.c2);
  const SpanTestPalette& pal = st ? *st->palette : own;
  const double t = st ? st->t : in.t;
  for (int i = 0; i < in.n; ++i) out[i] = pal.colours[level(code, in.u[i], in.v[i], t)].scale(static_cast<float>(in.inten));
}

}  // namespace

FamilyInfo spanTestFamily() { return {"span test family", claim, prepare, shadeSpan}; }

Status registerSpanTestFamily(fxFamilies& families) {
  const FamilyList& l = families.families;
  for (int i = 0; i < l.n; ++i) {
    if (l.items[static_cast<std::size_t>(i)].name == "span test family") return {};
  }
  return fxRegisterFamily(families.families, spanTestFamily());
}

rgb spanTestPixel(std::uint32_t code, double u, double v, double t, rgb c1, rgb c2) {
  return paletteOf(c1, c2).colours[level(code, u, v, t)];
}

int spanTestPalettesBuilt() { return gBuilt.load(); }

}  // namespace lw::testing
