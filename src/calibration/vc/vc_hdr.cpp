// The capture engine: stacks, transient retakes, HDR blending, drift references and drift correction.
#include "calibration/vc/vc_hdr.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "calibration/vc/vc_num.h"

namespace lw {

namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

double secondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

vcCapEngine::vcCapEngine(vcRig& r, const vcCoachResult& coach, vcCaptureStats& st, const vcCaptureOpts& opts)
    : rig(r), stats(st) {
  n = opts.FramesPerPat > 0 ? opts.FramesPerPat : coach.FramesPerPat > 0 ? coach.FramesPerPat : 2;
  hdr = !opts.NoHDR && !coach.FrozenAuto && coach.ExpShort < coach.ExpLong;
  crf = coach.CRF ? *coach.CRF : vcCRFAssumeSRGB();
  noise = coach.Noise;
  settle = coach.SettleFrames > 0 ? coach.SettleFrames : 1;
  eLong = coach.ExpLong;
  eShort = coach.ExpShort;
  gain = coach.Gain >= 1 ? coach.Gain : 1;
  expManual = !coach.FrozenAuto;
  lit = coach.Lit.empty() ? nullptr : &coach.Lit;
  maxRetries = opts.MaxRetries > 0 ? opts.MaxRetries : 2;
  tfrac = opts.TransientFrac > 0 ? opts.TransientFrac : 0.02;
  noTrans = opts.NoTransientCheck;
  const vcProjSize ps = rig.ProjSize();
  frame = vcNewFrame(ps.W, ps.H);
  stats.FramesPerPat = n;
}

Status vcCapEngine::show(const vcPattern& p) {
  vcRenderPatternInto(frame, p);
  stats.Shows += 1;
  return rig.Show(frame);
}

Result<std::vector<vcImage>> vcCapEngine::grab(std::int64_t count, std::int64_t discard, double e) {
  vcCapReq req{count, discard, false, 0, 0};
  if (expManual && (!expKnown || e != curExp)) {
    req.SetExposure = true;
    req.ExposureLog2 = e;
    req.Gain = gain;
    curExp = e;
    expKnown = true;
  }
  auto r = rig.Capture(req);
  if (!r) return r;
  stats.Frames += discard + static_cast<std::int64_t>(r->size());
  for (const vcImage& f : *r) {
    tNow = std::chrono::duration<double>(f.Stamp).count();
    if (!tSet) {
      t0 = tNow;
      tSet = true;
    }
  }
  return r;
}

Status vcCapEngine::checkLit(std::int64_t pixels) const {
  if (lit && static_cast<std::int64_t>(lit->size()) != pixels) {
    return fail(vcSizeMismatch(pixels, 1, static_cast<std::int64_t>(lit->size()), 1));
  }
  return {};
}

Result<vcStack> vcCapEngine::linStack(const std::vector<vcImage>& frames) {
  if (frames.empty()) return fail("vc: empty stack");
  const std::int64_t W = frames[0].W, H = frames[0].H, N = W * H;
  for (const vcImage& f : frames) {
    if (f.W != W || f.H != H || f.Pix.size() != uz(3 * N)) return fail(vcSizeMismatch(f.W, f.H, W, H));
  }
  std::vector<vcImage> lin(frames.size());
  for (std::size_t j = 0; j < frames.size(); ++j) {
    crf.LinearizeInto(lin[j], frames[j]);
    const double gf = frames[j].Gain > 0 ? frames[j].Gain : gain;
    const auto s = static_cast<float>(std::exp2(eLong - frames[j].ExposureLog2) * gain / gf);
    if (std::abs(s - 1.0f) > 1e-6f) {
      std::vector<float>& px = lin[j].Pix;
      vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
        for (std::size_t k = uz(3 * W * y0); k < uz(3 * W * y1); ++k) px[k] *= s;
      });
    }
  }
  vcStack st;
  st.Mean = vcNewImage(W, H);
  st.Mean.Linear = true;
  st.Mean.ExposureLog2 = eLong;
  st.Mean.Gain = gain;
  st.Mean.Stamp = frames.back().Stamp;
  st.Mean.Seq = frames.back().Seq;
  const float inv = 1.0f / static_cast<float>(frames.size());
  st.Peak.assign(uz(N), 0.0f);
  const bool test = frames.size() >= 2 && !noTrans;
  std::vector<std::int64_t> rowTransient(uz(H), 0);
  // Rows are independent: each band averages, takes peaks and counts transient pixels of its own rows.
  vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t y = y0; y < y1; ++y) {
      std::int64_t transient = 0;
      for (std::int64_t i = y * W; i < (y + 1) * W; ++i) {
        const auto k = uz(3 * i);
        for (std::size_t j = 0; j < frames.size(); ++j) {
          const float* lp = lin[j].Pix.data() + k;
          const float* raw = frames[j].Pix.data() + k;
          for (std::size_t c = 0; c < 3; ++c) st.Mean.Pix[k + c] += inv * lp[c];
          st.Peak[uz(i)] = std::max({st.Peak[uz(i)], raw[0], raw[1], raw[2]});
        }
        if (!test) continue;
        const double m = vcY(st.Mean, i);
        const double bound = 4 * std::sqrt(noise.Var(3, m)) + 0.01 * m;
        for (const vcImage& l : lin) {
          if (std::abs(static_cast<double>(vcY(l, i)) - m) > bound) {
            ++transient;
            break;
          }
        }
      }
      rowTransient[uz(y)] = transient;
    }
  });
  if (test) {
    std::int64_t transient = 0;
    for (std::int64_t t : rowTransient) transient += t;
    st.Ok = static_cast<double>(transient) <= static_cast<double>(N) * tfrac;
  }
  return st;
}

Result<vcStack> vcCapEngine::takeLong() {
  for (std::int64_t k = 0;; ++k) {
    auto fr = grab(n, k == 0 ? settle : backoff(k - 1), eLong);
    if (!fr) return fail(fr.error());
    const auto t = std::chrono::steady_clock::now();
    auto st = linStack(*fr);
    stats.MergeSeconds += secondsSince(t);
    if (!st) return st;
    if (st->Ok || k >= maxRetries) {
      if (!st->Ok) stats.Unresolved += 1;
      return st;
    }
    stats.StackRetries += 1;
  }
}

void vcCapEngine::blend(vcImage& img, const vcStack& lng, const vcImage& shortImg, std::vector<bool>& satMask) {
  const std::int64_t N = img.W * img.H;
  satMask.assign(uz(N), false);
  for (std::int64_t i = 0; i < N; ++i) {
    const float p = lng.Peak[uz(i)];
    if (!(p > 235)) continue;
    const auto w = static_cast<float>(std::clamp((250.0 - p) / 15.0, 0.0, 1.0));
    for (std::size_t c = 0; c < 3; ++c) {
      const auto k = uz(3 * i) + c;
      img.Pix[k] = img.Pix[k] * w + shortImg.Pix[k] * (1 - w);
    }
    if (p >= 250) satMask[uz(i)] = true;
  }
  stats.ShortExposures += 1;
}

Result<vcShot> vcCapEngine::captureShown() {
  auto lng = takeLong();
  if (!lng) return fail(lng.error());
  vcShot shot;
  shot.Img = std::move(lng->Mean);
  const std::int64_t N = shot.Img.W * shot.Img.H;
  if (auto st = checkLit(N); !st) return fail(st.error());
  if (hdr) {
    std::int64_t clipped = 0;
    for (std::int64_t i = 0; i < N; ++i) {
      if (lng->Peak[uz(i)] >= 235 && (!lit || (*lit)[uz(i)])) ++clipped;
    }
    if (clipped >= 1 && static_cast<double>(clipped) >= static_cast<double>(N) * 1e-4) {
      for (std::int64_t k = 0;; ++k) {
        auto fr = grab(n, settle + backoff(k), eShort);
        if (!fr) return fail(fr.error());
        auto sh = linStack(*fr);
        if (!sh) return fail(sh.error());
        if (sh->Mean.W != shot.Img.W || sh->Mean.H != shot.Img.H) {
          return fail(vcSizeMismatch(sh->Mean.W, sh->Mean.H, shot.Img.W, shot.Img.H));
        }
        if (sh->Ok || noTrans) {
          const auto t = std::chrono::steady_clock::now();
          shot.Saturated.emplace();
          blend(shot.Img, *lng, sh->Mean, *shot.Saturated);
          stats.MergeSeconds += secondsSince(t);
          break;
        }
        stats.StackRetries += 1;
        if (k >= maxRetries) {
          stats.Unresolved += 1;
          return fail("vc: short HDR stack remains transient after retries");
        }
      }
    }
  }
  if (auto st = correctDrift(shot.Img); !st) return fail(st.error());
  return shot;
}

Result<vcShot> vcCapEngine::capture(const vcPattern& p) {
  if (auto st = show(p); !st) return fail(st.error());
  return captureShown();
}

Status vcCapEngine::idle(std::int64_t frames) {
  if (frames <= 0) return {};
  auto r = grab(1, frames - 1, eLong);
  if (!r) return fail(r.error());
  return {};
}

double vcCapEngine::litMedian(std::int64_t count,
                              const std::function<std::pair<double, bool>(std::int64_t)>& f) const {
  std::vector<double> vals;
  for (std::int64_t i = 0; i < count; i += 3) {
    if (lit && !(*lit)[uz(i)]) continue;
    const auto [v, ok] = f(i);
    if (ok) vals.push_back(v);
  }
  if (vals.empty()) return 1;
  std::sort(vals.begin(), vals.end());
  return vals[vals.size() / 2];
}

Status vcCapEngine::addRef(const vcImage& black, const vcImage& white) {
  const std::int64_t N = black.W * black.H;
  if (white.W != black.W || white.H != black.H) return fail(vcSizeMismatch(white.W, white.H, black.W, black.H));
  if (auto st = checkLit(N); !st) return st;
  if (!baseline) {
    b0 = black.Pix;
    w0 = white.Pix;
    double s = 0;
    std::int64_t k = 0;
    for (std::int64_t i = 0; i < N; ++i) {
      if (lit && !(*lit)[uz(i)]) continue;
      s += vcY(black, i);
      ++k;
    }
    b0y = k > 0 ? s / static_cast<double>(k) : 0;
    const double sigma = std::sqrt(noise.Var(3, b0y));
    gMeasured = b0y > 6 * sigma && b0y > 0;
    baseline = true;
    refs.push_back({tNow - t0, 1, 1});
    return {};
  }
  if (black.Pix.size() != b0.size()) return fail(vcSizeMismatch(black.W, black.H, -1, -1));
  double g = 1;
  if (gMeasured) {
    g = litMedian(N, [&](std::int64_t i) {
      const double b = vcY0(b0, i);
      return std::pair<double, bool>{vcY(black, i) / b, b > 0};
    });
  }
  const double l = litMedian(N, [&](std::int64_t i) {
    const double den = static_cast<double>(vcY0(w0, i)) - vcY0(b0, i);
    return std::pair<double, bool>{((static_cast<double>(vcY(white, i)) - vcY(black, i)) / g) / den, den > 0};
  });
  refs.push_back({tNow - t0, g, l});
  stats.DriftRefs += 1;
  stats.MaxGainCorr = std::max(stats.MaxGainCorr, std::abs(g - 1));
  stats.MaxLampCorr = std::max(stats.MaxLampCorr, std::abs(l - 1));
  return {};
}

std::pair<double, double> vcCapEngine::driftAt(double t) const {
  if (refs.empty()) return {1, 1};
  const vcDriftRef& last = refs.back();
  if (refs.size() == 1 || t <= last.t) return {last.g, last.l};
  const vcDriftRef& prev = refs[refs.size() - 2];
  const double d = last.t - prev.t;
  if (d <= 0) return {last.g, last.l};
  const double s = std::min((t - last.t) / d, 1.0);
  return {last.g + (last.g - prev.g) * s, last.l + (last.l - prev.l) * s};
}

Status vcCapEngine::correctDrift(vcImage& picture) const {
  if (!baseline) return {};
  const auto [g, l] = driftAt(tNow - t0);
  if (std::abs(g - 1) <= 1e-4 && std::abs(l - 1) <= 1e-4) return {};
  if (picture.Pix.size() != b0.size()) return fail(vcSizeMismatch(picture.W, picture.H, -1, -1));
  const auto ig = static_cast<float>(1 / g), il = static_cast<float>(1 / l);
  for (std::size_t k = 0; k < b0.size(); ++k) picture.Pix[k] = b0[k] + (picture.Pix[k] * ig - b0[k]) * il;
  return {};
}

bool vcCapEngine::refConsistent(const vcImage& black, const vcImage& white) const {
  if (!lit || noTrans) return true;
  const std::int64_t N = std::min({black.W * black.H, white.W * white.H, static_cast<std::int64_t>(lit->size())});
  std::int64_t tested = 0, failed = 0;
  for (std::int64_t i = 0; i < N; ++i) {
    if (!(*lit)[uz(i)]) continue;
    const double c = vcY(white, i), d = vcY(black, i);
    const double sigma = std::sqrt((noise.Var(3, d) + noise.Var(3, c)) / static_cast<double>(n));
    ++tested;
    if (3 * sigma > c - d) ++failed;
  }
  return tested == 0 || static_cast<double>(failed) <= static_cast<double>(tested) * tfrac;
}

bool vcCapEngine::sumConsistent(const std::vector<const vcImage*>& pictures, const std::vector<float>& Wm, double m,
                                const std::vector<float>& Bm) const {
  if (noTrans) return true;
  std::int64_t N = std::min(Wm.size(), Bm.size());
  for (const vcImage* p : pictures) N = std::min(N, p->W * p->H);
  if (lit) N = std::min(N, static_cast<std::int64_t>(lit->size()));
  const double K = static_cast<double>(pictures.size()), dn = static_cast<double>(n);
  std::int64_t tested = 0, failed = 0;
  for (std::int64_t i = 0; i < N; ++i) {
    if (lit && !(*lit)[uz(i)]) continue;
    const double w = Wm[uz(i)], b = Bm[uz(i)];
    if (!(w - b > 0)) continue;
    double sum = 0;
    for (const vcImage* p : pictures) sum += vcY(*p, i);
    const double expected = (w + b) * m;
    const double sigma =
        std::sqrt((noise.Var(3, b) + noise.Var(3, w)) * m * m / dn + K * noise.Var(3, expected / K) / dn);
    ++tested;
    if (std::abs(sum - expected) > 5 * sigma + 0.08 * m * (w - b)) ++failed;
  }
  return tested == 0 || static_cast<double>(failed) <= static_cast<double>(tested) * tfrac;
}

std::vector<vcPattern> vcCapturePatternsGamma(vcPatternSet set, std::int64_t w, std::int64_t h, double gamma) {
  if (!(gamma > 0)) gamma = 2.2;
  std::vector<vcPattern> list = vcGeometryPatterns(set, w, h);
  for (vcPattern& p : list) {
    if (p.Kind == vcPatPhase) p.Gamma = gamma;
  }
  return list;
}

}  // namespace lw
