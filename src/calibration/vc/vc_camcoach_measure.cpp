// The coach's measuring steps: latency, exposure search and check, lit mask, focus sweep, stability watch,
// the response-curve exposure ladder, the noise model and the frames each pattern needs, with the small
// image statistics they share.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/format.h"
#include "calibration/vc/vc_camcoach.h"
#include "calibration/vc/vc_decode.h"
#include "calibration/vc/vc_num.h"
#include "calibration/vc/vc_patterns.h"

namespace lw {

namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

bool admitted(const std::vector<bool>* mask, std::int64_t i) {
  return !mask || (uz(i) < mask->size() && (*mask)[uz(i)]);
}

// Range (largest minus smallest) and mean of the finite values of a series; zeros when there are none.
std::pair<double, double> rangeMean(const std::vector<double>& s) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo, sum = 0;
  std::int64_t n = 0;
  for (double v : s) {
    if (!std::isfinite(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    sum += v;
    ++n;
  }
  if (n == 0) return {0, 0};
  return {hi - lo, sum / static_cast<double>(n)};
}

}  // namespace

// ---- Image statistics ----

Error vcSizeMismatch(std::int64_t w, std::int64_t h, std::int64_t wantW, std::int64_t wantH) {
  return Error(format("vc: camera picture is %dx%d where %dx%d was measured before (the camera restarted in "
                      "another mode?)", w, h, wantW, wantH));
}

Status vcShowFlat(vcRig& rig, std::uint8_t level) {
  const vcProjSize ps = rig.ProjSize();
  vcFrame f = vcNewFrame(ps.W, ps.H);
  f.Fill(level, level, level);
  return rig.Show(f);
}

double vcLumaMean(const vcImage& im, const std::vector<bool>* mask) {
  double s = 0;
  std::int64_t n = 0;
  for (std::int64_t i = 0; i < im.W * im.H; ++i) {
    if (!admitted(mask, i)) continue;
    s += im.Luma(i);
    ++n;
  }
  return n > 0 ? s / static_cast<double>(n) : 0;
}

std::int64_t vcPctMaxChan(const vcImage& im, double pct) {
  std::array<std::int64_t, 256> bins{};
  const std::int64_t n = im.W * im.H;
  for (std::int64_t i = 0; i < n; ++i) {
    const auto k = uz(3 * i);
    const float m = std::max({im.Pix[k], im.Pix[k + 1], im.Pix[k + 2]});
    bins[uz(std::clamp<std::int64_t>(truncToI64(static_cast<double>(m) + 0.5), 0, 255))]++;
  }
  const double want = pct / 100 * static_cast<double>(n);
  std::int64_t run = 0;
  for (std::int64_t b = 0; b < 256; ++b) {
    run += bins[uz(b)];
    if (static_cast<double>(run) >= want) return b;
  }
  return 255;
}

Result<vcImage> vcAvgImages(const std::vector<vcImage>& images) {
  if (images.empty()) return fail("vc: no pictures to average");
  const vcImage& first = images.front();
  vcImage out = vcNewImage(first.W, first.H);
  const float inv = 1.0f / static_cast<float>(images.size());
  double e = 0;
  for (const vcImage& im : images) {
    if (im.W != first.W || im.H != first.H || im.Pix.size() != out.Pix.size()) {
      return fail(vcSizeMismatch(im.W, im.H, first.W, first.H));
    }
    e += im.ExposureLog2;
  }
  for (std::size_t k = 0; k < out.Pix.size(); ++k) {
    float s = 0;
    for (const vcImage& im : images) s += im.Pix[k];
    out.Pix[k] = s * inv;
  }
  out.ExposureLog2 = e / static_cast<double>(images.size());
  out.Gain = first.Gain;
  out.Seq = images.back().Seq;
  out.Stamp = images.back().Stamp;
  return out;
}

double vcLaplacianVar(const vcImage& im, const std::vector<bool>* mask) {
  const std::int64_t W = im.W, H = im.H;
  double s = 0, s2 = 0;
  std::int64_t n = 0;
  for (std::int64_t y = 1; y + 1 < H; ++y) {
    for (std::int64_t x = 1; x + 1 < W; ++x) {
      const std::int64_t i = y * W + x;
      if (!admitted(mask, i)) continue;
      const double L = 4.0 * im.Luma(i) - im.Luma(i - 1) - im.Luma(i + 1) - im.Luma(i - W) - im.Luma(i + W);
      s += L;
      s2 += L * L;
      ++n;
    }
  }
  if (n == 0) return 0;
  const double m = s / static_cast<double>(n);
  return s2 / static_cast<double>(n) - m * m;
}

double vcNoiseVal(const vcImage& im, std::int64_t i, int channel) {
  vcCheckIndex("vcNoiseVal", 3 * i + 2, static_cast<std::int64_t>(im.Pix.size()));
  const auto k = uz(3 * i);
  if (channel == 3) return static_cast<double>(im.Pix[k] + im.Pix[k + 1] + im.Pix[k + 2]) / 3;
  vcCheckIndex("vcNoiseVal channel", channel, 4);
  return im.Pix[k + uz(channel)];
}

double vcSnap120(double e, double floor) {
  const double t = std::exp2(e);
  if (!(t >= 1.0 / 120)) return e;
  const double k = std::floor(120 * t + 1e-9);
  const double s = std::log2(k / 120);
  return s >= floor ? s : e;
}

// ---- Grabbing ----

void vcCoach::stamp(const std::vector<vcImage>& frames) {
  for (const vcImage& f : frames) {
    tNow = std::chrono::duration<double>(f.Stamp).count();
    if (!tSet) {
      t0 = tNow;
      tSet = true;
    }
  }
}

Result<std::vector<vcImage>> vcCoach::grab(std::int64_t n, std::int64_t discard) {
  auto r = rig_.Capture(vcCapReq{n, discard, false, 0, 0});
  if (r) stamp(*r);
  return r;
}

Result<std::vector<vcImage>> vcCoach::grabAt(std::int64_t n, std::int64_t discard, double e, double gain) {
  auto r = rig_.Capture(vcCapReq{n, discard, true, e, gain});
  if (r) stamp(*r);
  return r;
}

Result<vcImage> vcCoach::avgAt(std::int64_t n, std::int64_t discard, double e, bool setExposure) {
  auto fr = setExposure ? grabAt(n, discard, e, res_.Gain) : grab(n, discard);
  if (!fr) return fail(fr.error());
  return vcAvgImages(*fr);
}

// ---- Latency ----

Status vcCoach::latency(std::int64_t toggles) {
  if (auto st = vcShowFlat(rig_, 0); !st) return st;
  if (auto f = grab(1, 6); !f) return fail(f.error());
  std::uint8_t level = 255;
  for (std::int64_t t = 0; t < 2 * toggles; ++t) {
    auto before = grab(1, 0);
    if (!before) return fail(before.error());
    const double m0 = vcLumaMean(before->back(), nullptr);
    if (auto st = vcShowFlat(rig_, level); !st) return st;
    auto after = grab(8, 0);
    if (!after) return fail(after.error());
    std::vector<double> means;
    for (const vcImage& im : *after) means.push_back(vcLumaMean(im, nullptr));
    const double m1 = means.back(), c = (m0 + m1) / 2;
    std::int64_t d = 8;
    for (std::size_t k = 0; k < means.size(); ++k) {
      if ((m1 > m0 && means[k] >= c) || (m1 < m0 && means[k] <= c)) {
        d = static_cast<std::int64_t>(k);
        break;
      }
    }
    if (std::abs(m1 - m0) >= 2) res_.LatencyFrames.push_back(d);
    level = level == 255 ? 0 : 255;
  }
  if (!res_.LatencyFrames.empty()) {
    std::vector<std::int64_t> s = res_.LatencyFrames;
    std::sort(s.begin(), s.end());
    const std::int64_t pos = truncToI64(std::ceil(0.95 * static_cast<double>(s.size())));
    settle = s[uz(std::clamp<std::int64_t>(pos, 1, static_cast<std::int64_t>(s.size())) - 1)] + 1;
  } else {
    settle = 4;
    note("latency could not be measured (no visible change): settle 4 frames");
  }
  res_.SettleFrames = settle;
  return {};
}

// ---- Exposure ----

Result<bool> vcCoach::whiteFine(double e) {
  auto f = grabAt(1, settle, e, res_.Gain);
  if (!f) return fail(f.error());
  return vcPctMaxChan(f->back(), 99.5) <= 235;
}

Result<double> vcCoach::exposureSearch(double lo, double hi) {
  if (auto st = vcShowFlat(rig_, 255); !st) return fail(st.error());
  auto atLo = whiteFine(lo);
  if (!atLo) return fail(atLo.error());
  if (!*atLo) {
    note("white clips even at the shortest exposure");
    return lo;
  }
  auto atHi = whiteFine(hi);
  if (!atHi) return fail(atHi.error());
  if (*atHi) return vcSnap120(hi, lo);
  for (int i = 0; i < 9; ++i) {
    const double mid = (lo + hi) / 2;
    auto ok = whiteFine(mid);
    if (!ok) return fail(ok.error());
    (*ok ? lo : hi) = mid;
  }
  return vcSnap120(lo, -100);
}

Result<double> vcCoach::exposureCheck(double eLong, double eShort) {
  if (auto st = vcShowFlat(rig_, 255); !st) return fail(st.error());
  auto L = avgAt(2, settle, eLong, true);
  if (!L) return fail(L.error());
  auto S = avgAt(2, settle, eShort, true);
  if (!S) return fail(S.error());
  if (S->W != L->W || S->H != L->H) return fail(vcSizeMismatch(S->W, S->H, L->W, L->H));
  double sl = 0, ss = 0;
  for (std::int64_t i = 0; i < L->W * L->H; ++i) {
    const float y = L->Luma(i);
    if (y < 40 || y > 235) continue;
    sl += vcSRGBToLinear(y / 255.0);
    ss += vcSRGBToLinear(S->Luma(i) / 255.0);
  }
  return ss > 0 ? sl / ss : 0;
}

// ---- Lit mask ----

Status vcCoach::litMask() {
  if (auto st = vcShowFlat(rig_, 255); !st) return st;
  auto w = avgAt(2, settle, 0, false);
  if (!w) return fail(w.error());
  if (auto st = vcShowFlat(rig_, 0); !st) return st;
  auto b = avgAt(2, settle, 0, false);
  if (!b) return fail(b.error());
  if (b->W != w->W || b->H != w->H) return fail(vcSizeMismatch(b->W, b->H, w->W, w->H));
  const std::int64_t n = w->W * w->H;
  res_.Lit.assign(uz(n), false);
  std::int64_t lit = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    if (w->Luma(i) - b->Luma(i) > 12) {
      res_.Lit[uz(i)] = true;
      ++lit;
    }
  }
  res_.LitFraction = n > 0 ? static_cast<double>(lit) / static_cast<double>(n) : 0;
  return {};
}

// ---- Focus ----

Result<double> vcCoach::measureFocus(std::int64_t v) {
  if (auto st = rig_.SetControl(vcCtlFocus, v, true); !st) return fail(st.error());
  auto f = grab(1, 1);
  if (!f) return fail(f.error());
  const std::vector<bool>* mask = res_.Lit.size() == uz(f->back().W * f->back().H) ? &res_.Lit : nullptr;
  if (!mask && !res_.Lit.empty()) return fail(vcSizeMismatch(f->back().W, f->back().H, -1, -1));
  const double s = vcLaplacianVar(f->back(), mask);
  res_.FocusCurve.push_back({static_cast<double>(v), s});
  return s;
}

Status vcCoach::focusSweep(const vcCtlInfo& focus) {
  const vcProjSize ps = rig_.ProjSize();
  if (auto st = rig_.Show(vcRenderPattern(vcFocusChecker(), ps.W, ps.H)); !st) return st;
  if (auto f = grab(1, settle - 1); !f) return fail(f.error());
  const std::int64_t step = std::max<std::int64_t>(focus.Step, 1);
  const std::int64_t coarse = std::max((focus.Max - focus.Min) / 16, step);
  double best = -1;
  std::int64_t bestV = focus.Min;
  for (std::int64_t v = focus.Min; v <= focus.Max; v += coarse) {
    auto s = measureFocus(v);
    if (!s) {
      res_.Controls.push_back(vcCtlLog{"focus", 0, 0, false, "refused", s.error().message()});
      return {};
    }
    if (*s > best) {
      best = *s;
      bestV = v;
    }
  }
  for (const std::int64_t div : {4, 16}) {
    const std::int64_t c = std::max(coarse / div, step);
    const std::int64_t centre = bestV;
    for (std::int64_t o = -3; o <= 3; ++o) {
      const std::int64_t v = centre + o * c;
      if (v < focus.Min || v > focus.Max || v == bestV) continue;
      auto s = measureFocus(v);
      if (!s) return fail(s.error());
      if (*s > best) {
        best = *s;
        bestV = v;
      }
    }
    if (c == step) break;
  }
  vcCtlLog line = vcLockControl(rig_, vcCtlFocus, bestV, format("sweep best (Laplacian var %.1f)", best));
  res_.FocusLocked = line.Status == "locked";
  res_.FocusValue = bestV;
  res_.Controls.push_back(std::move(line));
  return {};
}

// ---- Stability ----

Status vcCoach::stability(double seconds) {
  if (auto st = vcShowFlat(rig_, 255); !st) return st;
  if (auto f = grab(1, settle - 1); !f) return fail(f.error());
  std::vector<bool> unlit(res_.Lit.size());
  std::int64_t unlitCount = 0;
  for (std::size_t i = 0; i < unlit.size(); ++i) {
    unlit[i] = !res_.Lit[i];
    unlitCount += unlit[i] ? 1 : 0;
  }
  std::vector<double> litS, unlitS, expS;
  vcStability& st = res_.Stability;
  double tw0 = 0;
  std::int64_t pixels = 0;
  for (int k = 0; k < 400; ++k) {
    auto f = grab(1, 0);
    if (!f) return fail(f.error());
    const vcImage& im = f->back();
    pixels = im.W * im.H;
    if (res_.Lit.size() != uz(pixels)) return fail(vcSizeMismatch(im.W, im.H, -1, -1));
    litS.push_back(vcLumaMean(im, &res_.Lit));
    unlitS.push_back(vcLumaMean(im, &unlit));
    expS.push_back(im.ExposureLog2);
    const double t = std::chrono::duration<double>(im.Stamp).count();
    if (k == 0) tw0 = t;
    if (t - tw0 >= seconds) {
      st.Seconds = t - tw0;
      break;
    }
  }
  const auto [litR, litM] = rangeMean(litS);
  const auto [unlitR, unlitM] = rangeMean(unlitS);
  st.LitRange = litM > 0 ? litR / litM : 0;
  st.UnlitRange = unlitM > 0 ? unlitR / unlitM : 0;
  st.ExpRange = rangeMean(expS).first;
  const bool dark = unlitM > 2 && unlitCount > pixels / 50;
  st.UnlitSlope = 0;
  if (dark && litM > 0) {
    double num = 0, den = 0;
    for (std::size_t i = 0; i < litS.size(); ++i) {
      const double a = litS[i] / litM - 1, b = unlitS[i] / unlitM - 1;
      num += a * b;
      den += a * a;
    }
    if (den > 0) st.UnlitSlope = num / den;
  }
  if (st.ExpRange > 0.03 || (st.LitRange > 0.0025 && dark && st.UnlitSlope > 0.5)) {
    st.CamDrift = true;
    note(format("camera exposure drifts although locked (%.3f stops, lit %.1f%%): dense drift references",
                st.ExpRange, 100 * st.LitRange));
  } else if (st.LitRange > 0.0025) {
    st.LampDrift = true;
    note(format("projector light is still changing (%.1f%% in %.1f s, lamp warm-up?): dense drift references; "
                "letting the projector warm up 2 minutes first helps",
                100 * st.LitRange, st.Seconds));
  }
  return {};
}

// ---- Response curve ladder ----

Result<vcCRF> vcCoach::crf(std::int64_t most, double lo, double hi) {
  if (auto st = vcShowFlat(rig_, 255); !st) return fail(st.error());
  const double top = std::min(res_.ExpLong + 2, hi);
  std::vector<vcCRFBracket> brackets;
  for (std::int64_t i = 0; i < most; ++i) {
    const double e = top - static_cast<double>(i);
    if (e < lo) break;
    auto avg = avgAt(2, settle, e, true);
    if (!avg) return fail(avg.error());
    if (!brackets.empty() && (avg->W != brackets[0].Img.W || avg->H != brackets[0].Img.H)) {
      return fail(vcSizeMismatch(avg->W, avg->H, brackets[0].Img.W, brackets[0].Img.H));
    }
    const double ex = avg->ExposureLog2;
    brackets.push_back({ex, std::move(*avg)});
  }
  return vcRecoverCRFDebevec(brackets, 150, 50);
}

}  // namespace lw
