// The simulated rig as a webcam and projector: controls, showing with a fixed frame latency, and capture
// through the camera model (defocus, lamp, white balance, exposure, noise, gain, pedestal, response curve,
// gamma, backlight, sharpening, rounding and optional JPEG artefacts), with the camera's automatic loops and
// the injected faults. Time is simulated: nothing here waits.
#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"
#include "base/format.h"
#include "base/math_constants.h"
#include "calibration/vc/vc_num.h"
#include "calibration/vc/vc_random.h"
#include "calibration/vc/vc_sim_rig.h"

namespace lw {

namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

constexpr double kTwoPi = 2 * kPi;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

// ---- Interface ----

vcCamCaps vcSimRig::Cam() {
  std::lock_guard lk(mu_);
  return caps_;
}

std::chrono::nanoseconds vcSimRig::Latency() {
  const double s = static_cast<double>(cfg_.LatencyFrames) / cfg_.FPS;
  return std::chrono::nanoseconds(truncToI64(s * 1e9));
}

vcProjSize vcSimRig::ProjSize() { return {cfg_.ProjW, cfg_.ProjH}; }

void vcSimRig::Close() {
  std::lock_guard lk(mu_);
  closed_ = true;
}

Status vcSimRig::SetControl(vcCtl c, std::int64_t value, bool manual) {
  std::lock_guard lk(mu_);
  return setControlLocked(static_cast<int>(c), value, manual);
}

Status vcSimRig::setControlLocked(int c, std::int64_t value, bool manual) {
  if (closed_) return fail(vcErrRigClosed);
  if (c < 0 || c >= vcCtlCount) return fail(errorf("vc: bad control %d", c));
  vcCtlInfo& ci = caps_.Ctl[uz(c)];
  if (!ci.Offered) return fail(vcErrNotOffered);
  if ((manual && !ci.ManualCapable) || (!manual && !ci.AutoCapable)) return fail(vcErrRefused);
  if (!manual) {
    ci.Auto = true;
    return {};
  }
  value = std::clamp(value, ci.Min, ci.Max);
  if (ci.Step > 1) value = ci.Min + floorDiv(value + ci.Step / 2 - ci.Min, ci.Step) * ci.Step;
  // The automatic exposure resumes from the first manual value it was left at.
  if (c == vcCtlExposure && ci.Auto) aeE_ = static_cast<double>(value) / 100;
  ci.Value = value;
  ci.Auto = false;
  return {};
}

Status vcSimRig::Show(const vcFrame& f) {
  if (f.W != cfg_.ProjW || f.H != cfg_.ProjH || f.Pix.size() != uz(f.W * f.H * 3)) {
    return fail("vc: frame size does not match the projector");
  }
  {
    std::lock_guard lk(mu_);
    if (closed_) return fail(vcErrRigClosed);  // spare the render; checked again below
  }
  auto entry = std::make_shared<vcSimShown>();
  entry->rad = renderProjector(f, cfg_.InterReflect > 0);
  std::lock_guard lk(mu_);
  if (closed_) return fail(vcErrRigClosed);
  entry->act = frame_ + cfg_.LatencyFrames;
  shown_.push_back(std::move(entry));
  while (shown_.size() > 4) shown_.pop_front();
  return {};
}

Result<std::vector<vcImage>> vcSimRig::Capture(const vcCapReq& req) {
  std::lock_guard lk(mu_);
  if (closed_) return fail(vcErrRigClosed);
  if (req.SetExposure) {
    (void)setControlLocked(vcCtlExposure, vcExposureCtl(req.ExposureLog2), true);
    if (req.Gain >= 1) (void)setControlLocked(vcCtlGain, vcGainCtl(req.Gain), true);
  }
  const std::int64_t n = std::max<std::int64_t>(req.N, 1);
  const std::int64_t discard = std::max<std::int64_t>(req.Discard, 0);
  std::vector<vcImage> out;
  out.reserve(uz(n));
  const auto seed = static_cast<std::int64_t>(cfg_.Seed);
  for (std::int64_t i = 0; i < discard + n; ++i) {
    if (cfg_.Faults.DropProb > 0 && vcSimHash(frame_, 77, seed) < cfg_.Faults.DropProb) {
      t_ += frameDur();
      ++frame_;
    }
    vcImage im = captureOne();
    if (i >= discard) out.push_back(std::move(im));
  }
  return out;
}

// ---- Camera quantities ----

double vcSimRig::effExposure() const {
  const vcCtlInfo& c = caps_.Ctl[vcCtlExposure];
  double e = -5;
  if (c.Offered) {
    e = (!c.Auto && !cfg_.Faults.IgnoreExposure) ? static_cast<double>(c.Value) / 100 : aeE_;
  }
  if (cfg_.Faults.AEDrift) e += 0.12 * std::sin(kTwoPi * t_ / 9) + 0.02 * t_ / 10;
  return e;
}

double vcSimRig::effGain() const {
  const vcCtlInfo& c = caps_.Ctl[vcCtlGain];
  return c.Offered ? 1 + static_cast<double>(c.Value) / 32 : 1;
}

double vcSimRig::frameDur() const { return std::max(1 / cfg_.FPS, std::exp2(effExposure())); }

double vcSimRig::camBlurSigma() const {
  const vcCtlInfo& c = caps_.Ctl[vcCtlFocus];
  const double f = (c.Offered && !c.Auto) ? static_cast<double>(c.Value) : camFoc_;
  return std::abs(f - 140) / 20 + 0.45;
}

double vcSimRig::lampLevel() const {
  if (!cfg_.Faults.LampWarmup) return 1;
  return 1 - 0.08 * std::exp(-t_ / 20) + 0.01 * std::sin(kTwoPi * t_ / 7);
}

const std::vector<float>* vcSimRig::currentRad(double sigma) {
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
    vcSimShown& s = **it;
    if (s.act > frame_) continue;
    if (!s.haveBlr || std::abs(s.blrSig - sigma) > 1e-9) {
      s.blr = vcSimBlur(s.rad, cfg_.CamW, cfg_.CamH, sigma);
      s.blrSig = sigma;
      s.haveBlr = true;
    }
    return &s.blr;
  }
  return nullptr;
}

const std::vector<float>& vcSimRig::ambBlurred(double sigma) {
  if (!haveAmbBlr_ || std::abs(ambSig_ - sigma) > 1e-9) {
    ambBlr_ = vcSimBlur(ambRad_, cfg_.CamW, cfg_.CamH, sigma);
    ambSig_ = sigma;
    haveAmbBlr_ = true;
  }
  return ambBlr_;
}

// ---- One picture ----

vcImage vcSimRig::captureOne() {
  const std::int64_t W = cfg_.CamW, H = cfg_.CamH, N = W * H;
  const double sigma = camBlurSigma();
  const double e = effExposure();
  const double gain = effGain();
  const double lamp = lampLevel();
  const std::vector<float>* rad = cfg_.Faults.ProjectorOff ? nullptr : currentRad(sigma);
  const std::vector<float>& amb = ambBlurred(sigma);

  const vcCtlInfo& wbc = caps_.Ctl[vcCtlWhiteBalance];
  std::array<double, 3> m = wb_;
  if (wbc.Offered && !wbc.Auto) {
    const double d = (static_cast<double>(wbc.Value) - 4600) / 4000;
    m = {1 + d, 1, 1 - d};
  }
  const double k = std::exp2(e) * cfg_.SensorScale;
  const vcCtlInfo& gc = caps_.Ctl[vcCtlGamma];
  const double gamma = (gc.Offered && gc.Value > 0) ? static_cast<double>(gc.Default) / static_cast<double>(gc.Value) : 1;
  const vcCtlInfo& bc = caps_.Ctl[vcCtlBacklight];
  const double beta = (bc.Offered && bc.Value > 0) ? 1 / (1 + 0.15 * static_cast<double>(bc.Value)) : 1;

  const vcSimFaults& F = cfg_.Faults;
  const bool person = F.PersonFrom < F.PersonTo && F.PersonFrom <= frame_ && frame_ < F.PersonTo;
  double px = 0;
  if (person) {
    const double span = static_cast<double>(std::max<std::int64_t>(1, F.PersonTo - F.PersonFrom - 1));
    px = (0.1 + 0.8 * static_cast<double>(frame_ - F.PersonFrom) / span) * static_cast<double>(W);
  }
  const double fw = cfg_.FullWell, rn2 = cfg_.ReadNoise * cfg_.ReadNoise, ped = cfg_.Pedestal;
  const std::uint64_t seedHi = cfg_.Seed ^ 0x9e3779b97f4a7c15ULL;
  const auto frameBits = static_cast<std::uint64_t>(frame_) << 20;

  // Sensor pass: linear sensor values and per-row channel sums (summed in row order afterwards, so the
  // means do not depend on the banding).
  std::vector<float> sv(uz(3 * N));
  std::vector<std::array<double, 3>> rowSum(uz(H));
  vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
    vcPCG rng(seedHi, static_cast<std::uint64_t>(y0) | frameBits);
    for (std::int64_t y = y0; y < y1; ++y) {
      std::array<double, 3> sum{0, 0, 0};
      for (std::int64_t x = 0; x < W; ++x) {
        const std::int64_t kk = y * W + x;
        bool inPerson = false;
        if (person) {
          const double ex = (static_cast<double>(x) - px) / (0.09 * static_cast<double>(W));
          const double ey = (static_cast<double>(y) - 0.55 * static_cast<double>(H)) / (0.42 * static_cast<double>(H));
          inPerson = ex * ex + ey * ey < 1;
        }
        for (int i = 0; i < 3; ++i) {
          const std::size_t vi = uz(3 * kk + i);
          double L = amb[vi];
          if (rad) L += lamp * (*rad)[vi];
          if (inPerson) L = 0.45 * cfg_.Ambient[i] + 0.05;
          double E = L * m[uz(i)] * k * fw;
          if (cfg_.Noise) E += rng.NormFloat64() * std::sqrt(std::max(E, 0.0) + rn2);
          const double s = std::clamp(E / fw * gain + ped, 0.0, 1.0);
          sv[vi] = static_cast<float>(s);
          sum[uz(i)] += s;
        }
      }
      rowSum[uz(y)] = sum;
    }
  });
  std::array<double, 3> mean{0, 0, 0};
  for (const auto& r : rowSum) {
    for (int i = 0; i < 3; ++i) mean[uz(i)] += r[uz(i)];
  }
  for (double& v : mean) v /= static_cast<double>(N);

  if (wbc.Offered && wbc.Auto && mean[0] > 1e-4 && mean[2] > 1e-4) {
    for (int i = 0; i < 3; ++i) wb_[uz(i)] += (mean[1] / mean[uz(i)] * m[uz(i)] - wb_[uz(i)]) * 0.3;
  }
  const vcCtlInfo& ec = caps_.Ctl[vcCtlExposure];
  if (ec.Offered && ec.Auto) {
    const double Y = 0.2126 * mean[0] + 0.7152 * mean[1] + 0.0722 * mean[2];
    if (Y > 1e-5) {
      aeE_ += 0.5 * std::log2(0.18 / Y);
      aeE_ = std::clamp(aeE_, static_cast<double>(ec.Min) / 100, static_cast<double>(ec.Max) / 100);
    }
  }
  const vcCtlInfo& fc = caps_.Ctl[vcCtlFocus];
  if (fc.Offered && fc.Auto) {
    camFoc_ += 0.4 * (140 - camFoc_) + 6 * (vcSimHash(frame_, 5, static_cast<std::int64_t>(cfg_.Seed)) - 0.5);
  }

  // Response pass.
  vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::size_t i = uz(3 * y0 * W); i < uz(3 * y1 * W); ++i) {
      double v = vcSimTrueCRF(sv[i]);
      if (gamma != 1) v = std::pow(v, gamma);
      if (beta != 1) v = std::pow(v, beta);
      sv[i] = static_cast<float>(v);
    }
  });

  const vcCtlInfo& sc = caps_.Ctl[vcCtlSharpness];
  const double a = (sc.Offered && sc.Max > 0) ? 0.8 * static_cast<double>(sc.Value) / static_cast<double>(sc.Max) : 0;

  vcImage im = vcNewImage(W, H);
  vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t y = y0; y < y1; ++y) {
      for (std::int64_t x = 0; x < W; ++x) {
        for (int c = 0; c < 3; ++c) {
          double v = sv[uz(3 * (y * W + x) + c)];
          if (a > 0 && x > 0 && y > 0 && x < W - 1 && y < H - 1) {
            double s = 0;
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
              for (std::int64_t dx = -1; dx <= 1; ++dx) s += sv[uz(3 * ((y + dy) * W + x + dx) + c)];
            }
            v += (v - s / 9) * a;
          }
          const double q = std::clamp(std::round(v * 255), 0.0, 255.0);
          im.Pix[uz(3 * (y * W + x) + c)] = static_cast<float>(q);
        }
      }
    }
  });
  if (cfg_.MJPEG) vcSimMJPEG(im, cfg_.MJPEGQuality);

  // Pictures report the exposure actually in force; like every rig, NaN when there is no exposure control.
  im.ExposureLog2 = ec.Offered ? e : std::numeric_limits<double>::quiet_NaN();
  im.Gain = gain;
  im.Seq = frame_;
  im.Stamp = std::chrono::nanoseconds(truncToI64(t_ * 1e9));
  last_ = im.Pix;
  t_ += frameDur();
  ++frame_;
  return im;
}

// ---- Free helpers ----

double vcSimTrueCRF(double x) {
  if (!(x > 0)) return 0;
  if (x >= 1) return 1;
  const double a = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
  return a * a * 1.04 / (0.04 + a);
}

std::vector<float> vcSimBlur(const std::vector<float>& image, std::int64_t w, std::int64_t h, double sigma) {
  if (!(sigma >= 0.05)) return image;
  const std::int64_t r = truncToI64(std::ceil(3 * sigma));
  std::vector<double> kern(uz(2 * r + 1));
  double total = 0;
  for (std::int64_t i = 0; i <= 2 * r; ++i) {
    const double d = static_cast<double>(i - r);
    kern[uz(i)] = std::exp(-d * d / (2 * sigma * sigma));
    total += kern[uz(i)];
  }
  for (double& k : kern) k /= total;
  std::vector<float> tmp(image.size()), out(image.size());
  vcParallelRows(h, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t y = y0; y < y1; ++y) {
      for (std::int64_t x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) {
          double s = 0;
          for (std::int64_t i = -r; i <= r; ++i) {
            const std::int64_t xx = std::clamp<std::int64_t>(x + i, 0, w - 1);
            s += kern[uz(i + r)] * image[uz(3 * (y * w + xx) + c)];
          }
          tmp[uz(3 * (y * w + x) + c)] = static_cast<float>(s);
        }
      }
    }
  });
  vcParallelRows(h, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t y = y0; y < y1; ++y) {
      for (std::int64_t x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) {
          double s = 0;
          for (std::int64_t i = -r; i <= r; ++i) {
            const std::int64_t yy = std::clamp<std::int64_t>(y + i, 0, h - 1);
            s += kern[uz(i + r)] * tmp[uz(3 * (yy * w + x) + c)];
          }
          out[uz(3 * (y * w + x) + c)] = static_cast<float>(s);
        }
      }
    }
  });
  return out;
}

void vcSimMJPEG(vcImage& picture, std::int64_t quality) {
  if (quality < 1 || quality > 100) quality = 75;
  static constexpr int base[64] = {
      16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40,  57,
      69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
      81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
  };
  const std::int64_t f = quality >= 50 ? 200 - 2 * quality : 5000 / quality;
  double Q[64];
  for (int i = 0; i < 64; ++i) Q[i] = static_cast<double>(std::max<std::int64_t>(1, (base[i] * f + 50) / 100));
  double C[8][8];
  for (int u = 0; u < 8; ++u) {
    const double cu = u == 0 ? std::sqrt(1.0 / 8) : 0.5;
    for (int x = 0; x < 8; ++x) C[u][x] = cu * std::cos((2 * x + 1) * u * kPi / 16);
  }
  const std::int64_t W = picture.W, H = picture.H;
  if (W <= 0 || H <= 0) return;
  const std::int64_t bw = (W + 7) / 8, bh = (H + 7) / 8;
  std::vector<float>& P = picture.Pix;
  vcParallelRows(bh, [&](std::int64_t b0, std::int64_t b1) {
    double B[8][8], T[8][8], F[8][8];
    for (std::int64_t by = b0; by < b1; ++by) {
      for (std::int64_t bx = 0; bx < bw; ++bx) {
        for (int c = 0; c < 3; ++c) {
          for (int y = 0; y < 8; ++y) {
            const std::int64_t yy = std::min(by * 8 + y, H - 1);
            for (int x = 0; x < 8; ++x) {
              const std::int64_t xx = std::min(bx * 8 + x, W - 1);
              B[y][x] = P[uz(3 * (yy * W + xx) + c)] - 128.0;
            }
          }
          // F = C B C^T
          for (int u = 0; u < 8; ++u) {
            for (int x = 0; x < 8; ++x) {
              double s = 0;
              for (int y = 0; y < 8; ++y) s += C[u][y] * B[y][x];
              T[u][x] = s;
            }
          }
          for (int u = 0; u < 8; ++u) {
            for (int v = 0; v < 8; ++v) {
              double s = 0;
              for (int x = 0; x < 8; ++x) s += T[u][x] * C[v][x];
              const double q = Q[u * 8 + v];
              F[u][v] = std::round(s / q) * q;
            }
          }
          // B' = C^T F' C
          for (int y = 0; y < 8; ++y) {
            for (int v = 0; v < 8; ++v) {
              double s = 0;
              for (int u = 0; u < 8; ++u) s += C[u][y] * F[u][v];
              T[y][v] = s;
            }
          }
          for (int y = 0; y < 8; ++y) {
            const std::int64_t yy = by * 8 + y;
            if (yy >= H) break;
            for (int x = 0; x < 8; ++x) {
              const std::int64_t xx = bx * 8 + x;
              if (xx >= W) break;
              double s = 0;
              for (int v = 0; v < 8; ++v) s += T[y][v] * C[v][x];
              P[uz(3 * (yy * W + xx) + c)] = static_cast<float>(std::clamp(std::round(s + 128), 0.0, 255.0));
            }
          }
        }
      }
    }
  });
}

}  // namespace lw
