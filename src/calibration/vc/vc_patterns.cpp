#include "calibration/vc/vc_patterns.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/format.h"
#include "base/math_constants.h"
#include "calibration/vc/vc_num.h"
#include "calibration/vc/vc_random.h"

namespace lw {

namespace {

const char* axisName(std::int64_t axis) { return axis == 1 ? "row" : "col"; }

}  // namespace

// ---- Bit arithmetic ----

std::int64_t vcGrayCode(std::int64_t i) { return i ^ (i >> 1); }

std::int64_t vcGrayDecode(std::int64_t g) {
  g ^= g >> 1;
  g ^= g >> 2;
  g ^= g >> 4;
  g ^= g >> 8;
  g ^= g >> 16;
  g ^= g >> 32;
  return g;
}

std::int64_t vcGrayBit(std::int64_t i, std::int64_t b, std::int64_t n) {
  // n - b - 1 computed without overflow for any inputs.
  if (b >= n) return 0;
  const std::uint64_t shift = static_cast<std::uint64_t>(n) - static_cast<std::uint64_t>(b) - 1;
  if (shift >= 64) return 0;
  return (vcGrayCode(i) >> shift) & 1;
}

std::int64_t vcXorBase(std::int64_t i, std::int64_t n) {
  if (n < 2) return 0;
  return vcGrayBit(i, n - 2, n);
}

std::int64_t vcXorBit(std::int64_t i, std::int64_t b, std::int64_t n) { return vcGrayBit(i, b, n) ^ vcXorBase(i, n); }

std::int64_t vcBitsFor(std::int64_t size) {
  if (size < 3) return 1;
  return 64 - std::countl_zero(static_cast<std::uint64_t>(size - 1));
}

std::int64_t vcXorBitsFor(vcPatternSet set, std::int64_t n) {
  if (set == vcPatternSetFast || n < 3) return 0;
  return n - 2;
}

std::int64_t vcFloorDiv(std::int64_t a, std::int64_t b) {
  if (b == -1) return a == INT64_MIN ? INT64_MIN : -a;  // the one quotient that would overflow wraps
  std::int64_t q = a / b;
  if (a % b != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}

// ---- Levels ----

double vcPhaseValue(std::int64_t step, std::int64_t steps, double c, double period) {
  return 0.5 + 0.5 * std::cos(2 * kPi * c / period - 2 * kPi * static_cast<double>(step) / static_cast<double>(steps));
}

double vcGammaComp(double v, double gamma) {
  if (v <= 0) return 0;
  if (gamma <= 0) return v;
  return std::pow(v, 1 / gamma);
}

std::uint8_t vcQ8(double v) {
  if (std::isnan(v) || v <= 0) return 0;
  if (v >= 1) return 255;
  return static_cast<std::uint8_t>(vcRoundInt(255 * v));
}

double vcPatternValue(const vcPattern& p, std::int64_t x, std::int64_t y) {
  const std::int64_t c = p.Axis == 1 ? y : x;
  double v = 0;
  switch (p.Kind) {
    case vcPatWhite:
      v = 1;
      break;
    case vcPatGray:
      v = static_cast<double>(vcGrayBit(c, p.Bit, p.NBits));
      break;
    case vcPatXor:
      v = static_cast<double>(vcXorBit(c, p.Bit, p.NBits));
      break;
    case vcPatPhase:
      v = vcGammaComp(vcPhaseValue(p.Step, p.Steps, static_cast<double>(c), p.Period), p.Gamma);
      break;
    case vcPatChecker: {
      // Wrapping sums: absurd offsets must not overflow, and wrap-around is harmless for a parity.
      const std::int64_t s = p.Size < 1 ? 8 : p.Size;
      v = static_cast<double>(wrapAddI64(vcFloorDiv(wrapAddI64(x, p.ShiftX), s), vcFloorDiv(wrapAddI64(y, p.ShiftY), s)) & 1);
      break;
    }
    default:
      v = 0;
      break;
  }
  return p.Inverse ? 1 - v : v;
}

// ---- Rendering ----

vcFrame vcRenderPattern(const vcPattern& p, std::int64_t w, std::int64_t h) {
  vcFrame f = vcNewFrame(w, h);
  vcRenderPatternInto(f, p);
  return f;
}

namespace {

void renderDots(vcFrame& f, const vcPattern& p) {
  f.Fill(0, 0, 0);
  const double r = p.Size > 0 ? static_cast<double>(p.Size) : 4.0;
  const auto centres = vcDotCenters(f.W, f.H, p.Count, p.Seed, truncToI64(3 * r));
  for (const auto& [cx, cy] : centres) {
    // The box around the dot, clipped to the frame (pixels outside are skipped anyway).
    const std::int64_t x0 = std::max<std::int64_t>(truncToI64(std::floor(cx - r - 1)), 0);
    const std::int64_t x1 = std::min<std::int64_t>(truncToI64(std::ceil(cx + r + 1)), f.W - 1);
    const std::int64_t y0 = std::max<std::int64_t>(truncToI64(std::floor(cy - r - 1)), 0);
    const std::int64_t y1 = std::min<std::int64_t>(truncToI64(std::ceil(cy + r + 1)), f.H - 1);
    for (std::int64_t y = y0; y <= y1; ++y) {
      for (std::int64_t x = x0; x <= x1; ++x) {
        const double dx = static_cast<double>(x) - cx;
        const double dy = static_cast<double>(y) - cy;
        const double hgt = r + 0.5 - std::sqrt(dx * dx + dy * dy);
        if (!(hgt > 0)) continue;
        const std::uint8_t q = vcQ8(std::min(hgt, 1.0));
        const auto i = static_cast<std::size_t>(3 * (y * f.W + x));
        if (f.Pix[i] < q) f.Pix[i] = f.Pix[i + 1] = f.Pix[i + 2] = q;
      }
    }
  }
}

}  // namespace

void vcRenderPatternInto(vcFrame& f, const vcPattern& p) {
  const std::int64_t W = f.W, H = f.H;
  f.Pix.resize(static_cast<std::size_t>(3 * std::max<std::int64_t>(W, 0) * std::max<std::int64_t>(H, 0)));
  if (W <= 0 || H <= 0) return;
  const std::size_t rowBytes = static_cast<std::size_t>(3 * W);
  std::uint8_t* pix = f.Pix.data();

  switch (p.Kind) {
    case vcPatFlat: {
      std::uint8_t b[3];
      for (int k = 0; k < 3; ++k) {
        b[k] = vcQ8(vcGammaComp(p.Color[static_cast<std::size_t>(k)], p.Gamma));
        if (p.Inverse) b[k] = static_cast<std::uint8_t>(255 - b[k]);
      }
      f.Fill(b[0], b[1], b[2]);
      return;
    }
    case vcPatDots:
      renderDots(f, p);
      return;
    case vcPatBlack:
    case vcPatWhite:
    case vcPatGray:
    case vcPatXor:
    case vcPatPhase:
      if (p.Kind >= vcPatGray && p.Axis == 1) {
        // Level depends on y only: one level per row.
        for (std::int64_t y = 0; y < H; ++y) {
          const std::uint8_t q = vcQ8(vcPatternValue(p, 0, y));
          std::memset(pix + static_cast<std::size_t>(y) * rowBytes, q, rowBytes);
        }
      } else {
        // Level depends on x only: the first row, copied down.
        for (std::int64_t x = 0; x < W; ++x) {
          const std::uint8_t q = vcQ8(vcPatternValue(p, x, 0));
          pix[3 * x] = pix[3 * x + 1] = pix[3 * x + 2] = q;
        }
        for (std::int64_t y = 1; y < H; ++y) std::memcpy(pix + static_cast<std::size_t>(y) * rowBytes, pix, rowBytes);
      }
      return;
    default:
      for (std::int64_t y = 0; y < H; ++y) {
        for (std::int64_t x = 0; x < W; ++x) {
          const std::uint8_t q = vcQ8(vcPatternValue(p, x, y));
          const auto i = static_cast<std::size_t>(3 * (y * W + x));
          pix[i] = pix[i + 1] = pix[i + 2] = q;
        }
      }
      return;
  }
}

// ---- Lists ----

std::int64_t vcPhaseSteps(vcPatternSet set) {
  if (set == vcPatternSetFast) return 3;
  if (set == vcPatternSetPrecise) return 6;
  return 4;
}

std::vector<double> vcPhasePeriods(vcPatternSet set) {
  if (set == vcPatternSetPrecise) return {16, 8};
  return {16};
}

std::string vcInvSuffix(bool inverse) { return inverse ? "-inv" : ""; }

std::vector<vcPattern> vcGeometryPatterns(vcPatternSet set, std::int64_t w, std::int64_t h) {
  return vcGeometryPatternsXor(set, w, h, vcXorBitsFor(set, std::max(vcBitsFor(w), vcBitsFor(h))));
}

std::vector<vcPattern> vcGeometryPatternsXor(vcPatternSet set, std::int64_t w, std::int64_t h,
                                             std::int64_t xorBits) {
  const std::int64_t nb[2] = {vcBitsFor(w), vcBitsFor(h)};
  std::vector<vcPattern> list;
  vcPattern black;
  black.Kind = vcPatBlack;
  black.Name = "black";
  list.push_back(black);
  vcPattern white;
  white.Kind = vcPatWhite;
  white.Name = "white";
  list.push_back(white);

  for (std::int64_t axis = 0; axis < 2; ++axis) {
    for (std::int64_t j = 0; j < nb[axis]; ++j) {
      for (bool inv : {false, true}) {
        vcPattern p;
        p.Kind = vcPatGray;
        p.Axis = axis;
        p.Bit = j;
        p.NBits = nb[axis];
        p.Inverse = inv;
        p.Name = format("gray-%s-%02d%s", axisName(axis), j, vcInvSuffix(inv));
        list.push_back(std::move(p));
      }
    }
  }

  if (set != vcPatternSetFast) {
    for (std::int64_t axis = 0; axis < 2; ++axis) {
      for (std::int64_t k = 0; k < xorBits && k < nb[axis] - 2; ++k) {
        for (bool inv : {false, true}) {
          vcPattern p;
          p.Kind = vcPatXor;
          p.Axis = axis;
          p.Bit = k;
          p.NBits = nb[axis];
          p.Inverse = inv;
          p.Name = format("xor02-%s-%02d%s", axisName(axis), k, vcInvSuffix(inv));
          list.push_back(std::move(p));
        }
      }
    }
  }

  const std::vector<double> periods = vcPhasePeriods(set);
  for (std::size_t pi = 0; pi < periods.size(); ++pi) {
    const std::int64_t m = pi == 0 ? vcPhaseSteps(set) : 6;
    for (std::int64_t axis = 0; axis < 2; ++axis) {
      for (std::int64_t s = 0; s < m; ++s) {
        vcPattern p;
        p.Kind = vcPatPhase;
        p.Axis = axis;
        p.Step = s;
        p.Steps = m;
        p.Period = periods[pi];
        p.Name = format("phase%g-%s-%d of %d", periods[pi], axisName(axis), s + 1, m);
        list.push_back(std::move(p));
      }
    }
  }
  return list;
}

std::array<double, 9> vcRampLevels() {
  std::array<double, 9> L{};
  for (int i = 0; i < 8; ++i) L[static_cast<std::size_t>(i)] = 0.06 * std::pow(16.666666666666668, i * 0.125);
  L[8] = 1;
  return L;
}

std::vector<vcPattern> vcPhotometricPatterns() {
  std::vector<vcPattern> list;
  auto flat = [&](std::string name, double r, double g, double b) {
    vcPattern p;
    p.Kind = vcPatFlat;
    p.Color = {r, g, b};
    p.Name = std::move(name);
    list.push_back(std::move(p));
  };
  flat("ambient", 0, 0, 0);
  flat("red", 1, 0, 0);
  flat("green", 0, 1, 0);
  flat("blue", 0, 0, 1);
  flat("white", 1, 1, 1);
  const char* channels[3] = {"r", "g", "b"};
  for (int ch = 0; ch < 3; ++ch) {
    for (double L : vcRampLevels()) {
      std::array<double, 3> c{};
      c[static_cast<std::size_t>(ch)] = L;
      flat(format("ramp-%s-%.3f", channels[ch], L), c[0], c[1], c[2]);
    }
  }
  return list;
}

vcPattern vcFocusChecker() {
  vcPattern p;
  p.Kind = vcPatChecker;
  p.Size = 4;
  p.Name = "focus-checker";
  return p;
}

std::vector<std::pair<double, double>> vcDotCenters(std::int64_t w, std::int64_t h, std::int64_t count,
                                                    std::int64_t seed, std::int64_t margin) {
  if (count <= 0) count = 300;
  const double m = static_cast<double>(margin);
  const double A = static_cast<double>(w) - 2 * m;
  const double B = static_cast<double>(h) - 2 * m;
  if (!(A > 0) || !(B > 0)) return {};
  const std::int64_t nc = std::max<std::int64_t>(1, vcRoundInt(std::sqrt(static_cast<double>(count) * A / B)));
  const std::int64_t nr = std::max<std::int64_t>(1, vcRoundInt(static_cast<double>(count) / static_cast<double>(nc)));
  const double cw = A / static_cast<double>(nc);
  const double ch = B / static_cast<double>(nr);
  vcPCG rng(static_cast<std::uint64_t>(seed), 0x9e3779b97f4a7c15ULL);
  std::vector<std::pair<double, double>> out;
  out.reserve(static_cast<std::size_t>(nr * nc));
  for (std::int64_t i = 0; i < nr; ++i) {
    for (std::int64_t k = 0; k < nc; ++k) {
      const double u = rng.Float64();
      const double v = rng.Float64();
      out.emplace_back(m + cw * (static_cast<double>(k) + 0.5) + (2 * u - 1) * 0.3 * cw,
                       m + ch * (static_cast<double>(i) + 0.5) + (2 * v - 1) * 0.3 * ch);
    }
  }
  return out;
}

}  // namespace lw
