// The pattern decoder's intake: references, complementary bit pairs into code planes, phase sums and the
// direct/global extremes.
#include "calibration/vc/vc_decode.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/checked_cast.h"
#include "base/format.h"
#include "base/math_constants.h"
#include "calibration/vc/vc_num.h"

namespace lw {

namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

std::string patternKey(const vcPattern& p) {
  return format("%d/%d/%d", static_cast<std::int64_t>(p.Kind), p.Axis, p.Bit);
}

std::vector<float> greyList(const vcImage& image) {
  std::vector<float> y(uz(image.W * image.H));
  vcParallelRows(image.H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t i = y0 * image.W; i < y1 * image.W; ++i) y[uz(i)] = vcY(image, i);
  });
  return y;
}

// One code byte: the normal-minus-inverse difference as a share of the white-minus-black contrast.
std::int8_t codeOf(float n, float v, float g) {
  if (!(g > 1e-9f)) return 0;
  float m = (n - v) / g;
  m = std::clamp(m, -1.0f, 1.0f);
  auto c = static_cast<std::int8_t>(truncToI64(std::round(127.0f * m)));  // NaN (a broken picture) gives 0
  if (c == 0 && m > 0) c = 1;
  if (c == 0 && m < 0) c = -1;
  return c;
}

}  // namespace

float vcY(const vcImage& image, std::int64_t i) { return vcY0(image.Pix, i); }

float vcY0(const std::vector<float>& values, std::int64_t i) {
  vcCheckIndex("vcY", 3 * i + 2, static_cast<std::int64_t>(values.size()));
  const auto k = uz(3 * i);
  return (values[k] + values[k + 1] + values[k + 2]) / 3.0f;
}

bool vcRefPixelLit(float white, float black, const vcNoiseModel& noise, std::int64_t frames, double k) {
  const double f = static_cast<double>(std::max<std::int64_t>(1, frames));
  const double d = static_cast<double>(white) - static_cast<double>(black);
  return d > 0 && d > k * std::sqrt((noise.Var(3, white) + noise.Var(3, black)) / f);
}

std::int64_t vcLitRefPixels(const std::vector<float>& white, const std::vector<float>& black,
                            const vcNoiseModel& noise, std::int64_t frames, double k) {
  const std::size_t n = std::min(white.size(), black.size());
  std::int64_t count = 0;
  for (std::size_t i = 0; i < n; ++i) count += vcRefPixelLit(white[i], black[i], noise, frames, k) ? 1 : 0;
  return count;
}

bool vcIsDGPattern(const vcPattern& p) {
  return (p.Kind == vcPatGray && p.Bit == p.NBits - 2) || p.Kind == vcPatXor;
}

std::vector<float>& vcNegate(std::vector<float>& values) {
  for (float& v : values) v = -v;
  return values;
}

bool vcPhaseAcc::complete() const {
  if (Steps >= 32) return got == 0xffffffffu;
  const std::uint32_t want = (std::uint32_t{1} << Steps) - 1;
  return (got & want) == want;
}

vcDecoder vcNewDecoder(std::int64_t W, std::int64_t H, std::int64_t projW, std::int64_t projH,
                       std::int64_t frames, const vcNoiseModel& noise) {
  vcDecoder d;
  d.W = W;
  d.H = H;
  d.ProjW = projW;
  d.ProjH = projH;
  d.Noise = noise;
  d.Frames = frames <= 0 ? 1 : frames;
  d.K = 3;
  d.NB[0] = vcBitsFor(projW);
  d.NB[1] = vcBitsFor(projH);
  for (int a = 0; a < 2; ++a) {
    d.gray[a].resize(uz(d.NB[a]));
    d.xorp[a].resize(uz(d.NB[a]));
  }
  return d;
}

Status vcDecoder::Add(const vcPattern& pattern, const vcImage& image) {
  if (image.W != W || image.H != H || image.Pix.size() != uz(3 * W * H)) {
    return fail(format("vc: decode image %dx%d, want %dx%d", image.W, image.H, W, H));
  }
  if (pattern.Kind == vcPatBlack || pattern.Kind == vcPatWhite) {
    auto& img = pattern.Kind == vcPatBlack ? Bimg : Wimg;
    auto& y = pattern.Kind == vcPatBlack ? By : Wy;
    if (img) return {};
    img = image.Pix;
    y = greyList(image);
    return {};
  }
  if (!Wy || !By) return fail("vc: decoder needs white and black before coded patterns");
  switch (pattern.Kind) {
    case vcPatGray:
    case vcPatXor:
      return addCoded(pattern, image);
    case vcPatPhase:
      return addPhase(pattern, image);
    default:
      return fail(format("vc: decoder cannot use pattern kind %d", static_cast<std::int64_t>(pattern.Kind)));
  }
}

Status vcDecoder::addCoded(const vcPattern& p, const vcImage& image) {
  if (p.Axis < 0 || p.Axis > 1 || p.Bit < 0 || p.Bit >= NB[p.Axis]) {
    return fail(format("vc: pattern %q out of range", p.Name));
  }
  const std::string key = patternKey(p);
  if (donePairs.contains(key)) return fail(format("vc: duplicate completed complementary pair %s", key));
  if (auto it = pendInverse.find(key); it != pendInverse.end() && it->second == p.Inverse) {
    return fail(format("vc: duplicate same-polarity pattern %s", key));
  }
  // Only a picture that is taken counts towards the direct and global light: a refused one leaves no trace.
  if (vcIsDGPattern(p)) addDG(image);
  std::vector<float> y = greyList(image);
  auto held = pend.find(key);
  if (held == pend.end()) {
    pendInverse[key] = p.Inverse;
    pend[key] = p.Inverse ? std::move(vcNegate(y)) : std::move(y);
    return {};
  }
  std::vector<float> other = std::move(held->second);
  const bool heldInverse = pendInverse[key];
  pend.erase(held);
  pendInverse.erase(key);
  donePairs[key] = true;
  if (heldInverse) vcNegate(other);
  const std::vector<float>& n = heldInverse ? y : other;
  const std::vector<float>& v = heldInverse ? other : y;
  std::vector<std::int8_t> plane(uz(W * H));
  const std::vector<float>& wy = *Wy;
  const std::vector<float>& by = *By;
  vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t i = y0 * W; i < y1 * W; ++i) {
      const auto u = uz(i);
      plane[u] = codeOf(n[u], v[u], wy[u] - by[u]);
    }
  });
  auto& planes = p.Kind == vcPatGray ? gray[p.Axis] : xorp[p.Axis];
  planes[uz(p.Bit)] = std::move(plane);
  return {};
}

Status vcDecoder::addPhase(const vcPattern& p, const vcImage& image) {
  if (p.Steps < 3 || p.Steps > 32 || p.Step < 0 || p.Step >= p.Steps) {
    return fail(format("vc: phase pattern %q bad steps", p.Name));
  }
  if (p.Axis < 0 || p.Axis > 1) return fail(format("vc: pattern %q out of range", p.Name));
  std::vector<vcPhaseAcc>& list = phase[p.Axis];
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const vcPhaseAcc& a) { return a.Period == p.Period && a.Steps == p.Steps; });
  std::uint32_t bit = std::uint32_t{1} << p.Step;
  if (it != list.end() && (it->got & bit) != 0) return fail(format("vc: phase step %q added twice", p.Name));
  if (it == list.end()) {
    vcPhaseAcc a;
    a.Period = p.Period;
    a.Steps = p.Steps;
    a.S.assign(uz(W * H), 0.0f);
    a.C.assign(uz(W * H), 0.0f);
    list.push_back(std::move(a));
    it = list.end() - 1;
  }
  it->got |= bit;
  const double delta = 2 * kPi * static_cast<double>(p.Step) / static_cast<double>(p.Steps);
  const auto sd = static_cast<float>(std::sin(delta));
  const auto cd = static_cast<float>(std::cos(delta));
  vcPhaseAcc& a = *it;
  const std::vector<float>& by = *By;
  vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t i = y0 * W; i < y1 * W; ++i) {
      const float d = vcY(image, i) - by[uz(i)];
      a.S[uz(i)] += d * sd;
      a.C[uz(i)] += d * cd;
    }
  });
  return {};
}

void vcDecoder::addDG(const vcImage& image) {
  if (!lmax) {
    lmax.emplace(uz(W * H), -std::numeric_limits<float>::infinity());
    lmin.emplace(uz(W * H), std::numeric_limits<float>::infinity());
  }
  const std::vector<float>& by = *By;
  std::vector<float>& hi = *lmax;
  std::vector<float>& lo = *lmin;
  vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t i = y0 * W; i < y1 * W; ++i) {
      const float d = vcY(image, i) - by[uz(i)];
      hi[uz(i)] = std::max(hi[uz(i)], d);
      lo[uz(i)] = std::min(lo[uz(i)], d);
    }
  });
  ++dgFrames;
}

void vcDecoder::MarkSaturated(const std::vector<bool>& mask) {
  if (!sat) sat.emplace(uz(W * H), false);
  const std::size_t n = std::min(mask.size(), sat->size());
  for (std::size_t i = 0; i < n; ++i) {
    if (mask[i]) (*sat)[i] = true;
  }
}

}  // namespace lw
