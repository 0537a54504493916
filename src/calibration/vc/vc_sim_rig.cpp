// Construction of the simulated rig: lenses, projector transfer and vignetting, camera capabilities, the
// per-camera-pixel light cache and the one-bounce light records.
#include "calibration/vc/vc_sim_rig.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calibration/vc/vc_num.h"

namespace lw {

namespace {

constexpr float kOutside = -1000000.0f;
const float kNaNf = std::numeric_limits<float>::quiet_NaN();

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

}  // namespace

vcVec3f vcToVec3f(const vcVec3& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

std::unique_ptr<vcSimRig> vcNewSimRig(const vcSimConfig& cfg) { return std::make_unique<vcSimRig>(cfg); }

vcSimRig::vcSimRig(const vcSimConfig& cfg) : cfg_(cfg) {
  // Sizes below one pixel would leave nothing to render; the rig always has at least one of each.
  cfg_.CamW = std::max<std::int64_t>(cfg_.CamW, 1);
  cfg_.CamH = std::max<std::int64_t>(cfg_.CamH, 1);
  cfg_.ProjW = std::max<std::int64_t>(cfg_.ProjW, 1);
  cfg_.ProjH = std::max<std::int64_t>(cfg_.ProjH, 1);
  if (!(cfg_.FPS > 0) || !std::isfinite(cfg_.FPS)) cfg_.FPS = 15;
  cfg_.LatencyFrames = std::max<std::int64_t>(cfg_.LatencyFrames, 0);
  scene_ = cfg_.Scene ? cfg_.Scene : vcSimDefaultScene(cfg_.Seed);

  const double PW = static_cast<double>(cfg_.ProjW), PH = static_cast<double>(cfg_.ProjH);
  proj_.W = cfg_.ProjW;
  proj_.H = cfg_.ProjH;
  proj_.Fx = proj_.Fy = PW / 1920 * 1700;
  proj_.Cx = PW * 0.5;
  proj_.Cy = PH;
  proj_.K1 = 0.02;
  proj_.K2 = 0;
  {
    const double tilt = 0.24434609527920614;
    const vcVec3 eye{0.15, 0, 0.6};
    const vcSimPose p = vcSimLookAt(eye, eye.Add({-0.03, std::cos(tilt), -std::sin(tilt)}), 0);
    proj_.R = p.R;
    proj_.T = p.T;
  }
  if (cfg_.ProjPose) {
    proj_.R = cfg_.ProjPose->R;
    proj_.T = cfg_.ProjPose->T;
  }
  if (cfg_.ProjLens) {
    proj_.Fx = proj_.Fy = cfg_.ProjLens->F;
    proj_.Cx = cfg_.ProjLens->Cx;
    proj_.Cy = cfg_.ProjLens->Cy;
    proj_.K1 = cfg_.ProjLens->K1;
    proj_.K2 = cfg_.ProjLens->K2;
  }

  const double CW = static_cast<double>(cfg_.CamW), CH = static_cast<double>(cfg_.CamH);
  const double s = CW / 1280;
  cam_.W = cfg_.CamW;
  cam_.H = cfg_.CamH;
  cam_.Fx = cam_.Fy = 1050 * s;
  cam_.Cx = CW * 0.5 + 3.2 * s;
  cam_.Cy = CH * 0.5 - 2.1 * s;
  cam_.K1 = -0.06;
  cam_.K2 = 0.015;
  {
    const vcSimPose p = vcSimLookAt({0.55, 0.05, 0.85}, {0.1, 3.0, 0.706}, 0.010471975511965978);
    cam_.R = p.R;
    cam_.T = p.T;
  }
  if (cfg_.CamPose) {
    cam_.R = cfg_.CamPose->R;
    cam_.T = cfg_.CamPose->T;
  }

  if (cfg_.FocusDist <= 0 || !std::isfinite(cfg_.FocusDist)) {
    const vcSimRay r = proj_.Ray(proj_.Cx, proj_.Cy - PH * 0.5);
    cfg_.FocusDist = (scene_->WallY - r.O.y) / r.D.y;
  }

  for (int i = 0; i < 256; ++i) {
    gamLUT_[uz(i)] = (1 - cfg_.ProjBlack) * std::pow(i / 255.0, cfg_.ProjGamma) + cfg_.ProjBlack;
  }
  initCaps();
  aeE_ = -5;
  wb_ = {1, 1, 1};
  camFoc_ = 128;
  buildVignette();
  buildCache();
}

void vcSimRig::initCaps() {
  caps_.Name = "Vesper virtual webcam";
  caps_.Modes = {
      {1920, 1080, 5, "YUY2", false}, {1280, 720, 10, "YUY2", false}, {640, 480, 30, "YUY2", false},
      {1920, 1080, 30, "MJPG", false}, {1280, 720, 30, "MJPG", false}, {3840, 2160, 30, "MJPG", true},
  };
  caps_.Mode = -1;
  for (std::size_t i = 0; i < caps_.Modes.size(); ++i) {
    const vcCamMode& m = caps_.Modes[i];
    if (!m.Emulated && m.W == cfg_.CamW && m.H == cfg_.CamH) {
      caps_.Mode = static_cast<std::int64_t>(i);
      break;
    }
  }
  if (caps_.Mode < 0) {
    caps_.Modes.push_back({cfg_.CamW, cfg_.CamH, cfg_.FPS, "YUY2", false});
    caps_.Mode = static_cast<std::int64_t>(caps_.Modes.size()) - 1;
  }

  struct Row {
    std::int64_t min, max, step, def;
    bool autoCapable, autoOn;
  };
  static constexpr Row rows[vcCtlCount] = {
      {-1300, -100, 1, -500, true, true}, {0, 255, 1, 0, true, false},    {2800, 6500, 10, 4600, true, true},
      {0, 255, 1, 128, true, true},       {0, 255, 1, 128, false, false}, {0, 2, 1, 1, false, false},
      {100, 300, 1, 100, false, false},   {0, 2, 1, 2, false, false},     {-64, 64, 1, 0, false, false},
      {0, 100, 1, 50, false, false},      {0, 100, 1, 50, false, false},
  };
  for (int j = 0; j < vcCtlCount; ++j) {
    const Row& r = rows[j];
    vcCtlInfo& c = caps_.Ctl[uz(j)];
    c = vcCtlInfo{true, r.min, r.max, r.step, r.def, r.def, r.autoOn, r.autoCapable, true};
    if (cfg_.NotOffered[uz(j)]) {
      c = vcCtlInfo{};
    } else if (cfg_.AutoOnly[uz(j)]) {
      c.AutoCapable = true;
      c.ManualCapable = false;
      c.Auto = true;
    }
  }
}

void vcSimRig::buildVignette() {
  const std::int64_t W = cfg_.ProjW, H = cfg_.ProjH;
  vign_.assign(uz(W * H), 0.0f);
  const auto [ax, ay] = proj_.Undistort(static_cast<double>(W - 1) / 2, static_cast<double>(H - 1) / 2);
  const vcVec3 a = vcVec3{ax, ay, 1}.Normalize();
  const double K = cfg_.VignetteK;
  vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t y = y0; y < y1; ++y) {
      for (std::int64_t x = 0; x < W; ++x) {
        const auto [dx, dy] = proj_.Undistort(static_cast<double>(x), static_cast<double>(y));
        const double c = vcVec3{dx, dy, 1}.Normalize().Dot(a);
        const double c2 = c * c;
        vign_[uz(y * W + x)] = static_cast<float>(1 - (1 - c2 * c2) * K);
      }
    }
  });
}

double vcSimRig::ambientField(const vcVec3& P) { return (1.1 - 0.12 * P.x) * (0.85 + 0.1 * P.z); }

void vcSimRig::buildCache() {
  const std::int64_t W = cfg_.CamW, H = cfg_.CamH, N = W * H;
  const double PW = static_cast<double>(cfg_.ProjW), PH = static_cast<double>(cfg_.ProjH);
  pix_.assign(uz(N), vcSimPix{});
  valid_.assign(uz(N), false);
  ambRad_.assign(uz(3 * N), 0.0f);
  truth_.W = W;
  truth_.H = H;
  truth_.U.assign(uz(N), kNaNf);
  truth_.V.assign(uz(N), kNaNf);
  truth_.Lit.assign(uz(N), false);
  truth_.Obj.assign(uz(N), 0);
  truth_.Depth.assign(uz(N), kNaNf);
  std::vector<vcVec3> pts(uz(N)), normals(uz(N));
  std::vector<std::int64_t> objs(uz(N), -1);
  // std::vector<bool> packs bits, so neighbouring rows of one word could race; the bands write flags
  // through byte lists and they are copied over afterwards.
  std::vector<std::uint8_t> valid8(uz(N), 0), lit8(uz(N), 0);

  const vcVec3 projC = proj_.Center();
  const vcVec3 camC = cam_.Center();
  const double focus = cfg_.FocusDist;
  const vcSimScene& sc = *scene_;

  vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t y = y0; y < y1; ++y) {
      for (std::int64_t x = 0; x < W; ++x) {
        const std::int64_t k = y * W + x;
        const vcSimRay ray = cam_.Ray(static_cast<double>(x), static_cast<double>(y));
        const auto [hit, ok] = sc.Cast(ray.O, ray.D);
        if (!ok) continue;
        vcVec3 n = hit.N;
        if (n.Dot(ray.D) > 0) n = n.Scale(-1);
        valid8[uz(k)] = 1;
        pts[uz(k)] = hit.P;
        normals[uz(k)] = n;
        objs[uz(k)] = hit.Obj;
        const vcSimObj& ob = sc.Objs[uz(hit.Obj)];
        truth_.Obj[uz(k)] = static_cast<std::int16_t>(ob.ID);
        truth_.Depth[uz(k)] = static_cast<float>(cam_.R.MulVec(hit.P).Add(cam_.T).z);

        const vcVec3 alb = sc.Albedo(hit.Obj, hit.P);
        const vcVec3 amb = alb.Scale(ambientField(hit.P));
        vcSimPix& p = pix_[uz(k)];
        p.Amb = vcToVec3f(amb);
        for (int i = 0; i < 3; ++i) {
          ambRad_[uz(3 * k + i)] = static_cast<float>(cfg_.Ambient[i]) * static_cast<float>(amb[i]);
        }

        const vcSimProjection pr = proj_.Project(hit.P);
        if (!pr.Ok || pr.U < -0.5 || pr.V < -0.5 || pr.U > PW - 0.5 || pr.V > PH - 0.5) {
          p.U = p.V = kOutside;
          continue;
        }
        truth_.U[uz(k)] = static_cast<float>(pr.U);
        truth_.V[uz(k)] = static_cast<float>(pr.V);
        p.U = static_cast<float>(pr.U);
        p.V = static_cast<float>(pr.V);

        const vcVec3 L = projC.Sub(hit.P);
        const double dist = L.Norm();
        const vcVec3 l = L.Scale(1 / dist);
        const double c = n.Dot(l);
        if (!(c > 0) || sc.Occluded(dist - 0.001, hit.P.Add(n.Scale(1e-4)), l)) continue;
        lit8[uz(k)] = 1;
        const double fall = (focus / dist) * (focus / dist);
        p.GD = vcToVec3f(alb.Scale(fall * c));
        if (ob.Mat.Gloss > 0) {
          const vcVec3 vh = camC.Sub(hit.P).Normalize();
          const vcVec3 h = l.Add(vh).Normalize();
          p.GS = static_cast<float>(ob.Mat.Gloss * std::pow(std::max(0.0, n.Dot(h)), ob.Mat.GlossExp) * fall);
        }
        p.FS = static_cast<float>(ob.Mat.Subsurface);
        const double sigma = 0.3 + 2 * std::abs(1 - focus / dist);
        p.S11 = p.S22 = static_cast<float>(sigma * sigma);
      }
    }
  });

  // Footprint of each lit camera pixel in the projector image, from its neighbours' true positions.
  const double iso = 1.5 * PW / static_cast<double>(W);
  vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t y = y0; y < y1; ++y) {
      for (std::int64_t x = 0; x < W; ++x) {
        const std::int64_t k = y * W + x;
        if (!lit8[uz(k)]) continue;
        const double U = truth_.U[uz(k)], V = truth_.V[uz(k)];
        const std::int16_t obj = truth_.Obj[uz(k)];
        auto diff = [&](std::int64_t dx, std::int64_t dy, double& su, double& sv) {
          su = sv = 0;
          int used = 0;
          for (int s : {1, -1}) {
            const std::int64_t nx = x + s * dx, ny = y + s * dy;
            if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
            const std::int64_t nk = ny * W + nx;
            if (truth_.Obj[uz(nk)] != obj || std::isnan(truth_.U[uz(nk)])) continue;
            su += s * (static_cast<double>(truth_.U[uz(nk)]) - U);
            sv += s * (static_cast<double>(truth_.V[uz(nk)]) - V);
            ++used;
          }
          if (used == 0) return false;
          su /= used;
          sv /= used;
          return true;
        };
        double Ux, Vx, Uy, Vy;
        const bool okx = diff(1, 0, Ux, Vx);
        const bool oky = diff(0, 1, Uy, Vy);
        if (!okx && !oky) {
          Ux = Vy = iso;
          Uy = Vx = 0;
        } else if (!okx) {
          Ux = Vy;
          Vx = -Uy;
        } else if (!oky) {
          Uy = -Vx;
          Vy = Ux;
        }
        vcSimPix& p = pix_[uz(k)];
        p.S11 = static_cast<float>(p.S11 + (Ux * Ux + Uy * Uy) / 12);
        p.S12 = static_cast<float>(p.S12 + (Ux * Vx + Uy * Vy) / 12);
        p.S22 = static_cast<float>(p.S22 + (Vx * Vx + Vy * Vy) / 12);
      }
    }
  });

  for (std::int64_t k = 0; k < N; ++k) {
    valid_[uz(k)] = valid8[uz(k)] != 0;
    truth_.Lit[uz(k)] = lit8[uz(k)] != 0;
  }
  if (cfg_.InterReflect > 0) buildBounce(pts, normals, objs);
}

// ---- Bounce light ----

std::vector<vcSimSource> vcSimRig::bounceSources() const {
  std::vector<vcSimSource> out;
  const vcSimScene& sc = *scene_;
  for (std::size_t i = 0; i < sc.Objs.size(); ++i) {
    const vcSimObj& o = sc.Objs[i];
    if (o.Kind == vcSimPlane && (o.Class == "wall" || o.Class == "floor")) {
      vcSimSource s;
      s.obj = static_cast<std::int64_t>(i);
      s.n = o.N;
      s.p0 = o.N.Scale(o.D);
      s.finite = false;
      out.push_back(s);
    } else if (o.Kind == vcSimBox && o.Half.x > 0.1) {
      const double c = std::cos(o.Yaw), sn = std::sin(o.Yaw);
      const vcVec3 axes[3] = {{c, sn, 0}, {-sn, c, 0}, {0, 0, 1}};
      const double half[3] = {o.Half.x, o.Half.y, o.Half.z};
      const std::pair<int, double> faces[5] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}, {2, 1}};
      for (const auto& [ax, sign] : faces) {
        vcSimSource s;
        s.obj = static_cast<std::int64_t>(i);
        s.n = axes[ax].Scale(sign);
        s.c = s.p0 = o.Center.Add(s.n.Scale(half[ax]));
        s.finite = true;
        s.t1 = axes[(ax + 1) % 3];
        s.t2 = axes[(ax + 2) % 3];
        s.h1 = half[(ax + 1) % 3];
        s.h2 = half[(ax + 2) % 3];
        out.push_back(s);
      }
    }
  }
  return out;
}

vcSimRig::SourceLight vcSimRig::sourceGain(std::int64_t obj, const vcVec3& P, const vcVec3& N) const {
  const vcVec3 L = proj_.Center().Sub(P);
  const double dist = L.Norm();
  const vcVec3 l = L.Scale(1 / dist);
  const double c = N.Dot(l);
  const vcSimProjection pr = proj_.Project(P);
  SourceLight out;
  out.u = pr.U;
  out.v = pr.V;
  if (pr.Ok && c > 0 && !scene_->Occluded(dist - 0.001, P.Add(N.Scale(1e-4)), l)) {
    const double f = cfg_.FocusDist / dist;
    out.lit = true;
    out.gain = scene_->Albedo(obj, P).Scale(c * f * f);
  }
  return out;
}

void vcSimRig::buildBounce(const std::vector<vcVec3>& pts, const std::vector<vcVec3>& normals,
                           const std::vector<std::int64_t>& objs) {
  const std::vector<vcSimSource> sources = bounceSources();
  const std::int64_t W = cfg_.CamW, H = cfg_.CamH;
  std::vector<std::vector<vcSimBounce>> rows(uz(H));
  const double strength = cfg_.InterReflect;

  struct Cand {
    double score = 0;
    vcSimBounce a, b;
  };

  vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t y = y0; y < y1; ++y) {
      std::vector<vcSimBounce>& list = rows[uz(y)];
      for (std::int64_t x = 0; x < W; ++x) {
        const std::int64_t k = y * W + x;
        if (!valid_[uz(k)]) continue;
        const vcVec3& P = pts[uz(k)];
        const vcVec3& m = normals[uz(k)];
        const std::int64_t o = objs[uz(k)];
        const vcVec3 alb = scene_->Albedo(o, P);
        Cand best, second;
        for (const vcSimSource& s : sources) {
          if (s.obj == o) continue;
          const double h = s.n.Dot(P.Sub(s.p0));
          if (h < 0.005 || h > 0.6) continue;
          const double mn = m.Dot(s.n);
          const double w = (1 - mn) / 2;
          if (w < 0.05) continue;
          const vcVec3 q = m.Sub(s.n.Scale(mn));
          vcVec3 Q = P.Sub(s.n.Scale(h)).Add(q.Scale(0.7 * h));
          if (s.finite) {
            double a1 = Q.Sub(s.c).Dot(s.t1);
            double a2 = Q.Sub(s.c).Dot(s.t2);
            if (std::abs(a1) > s.h1 + h || std::abs(a2) > s.h2 + h) continue;
            a1 = std::clamp(a1, -s.h1, s.h1);
            a2 = std::clamp(a2, -s.h2, s.h2);
            Q = s.c.Add(s.t1.Scale(a1)).Add(s.t2.Scale(a2));
          }
          const SourceLight g = sourceGain(s.obj, Q, s.n);
          if (!g.lit) continue;
          vcVec3 e = q.Normalize();
          if (e.Norm() < 0.5) {
            e = s.n.Cross({0, 0, 1}).Normalize();
            if (e.Norm() < 0.5) e = {1, 0, 0};
          }
          const vcSimProjection p2 = proj_.Project(Q.Add(e.Scale(0.8 * h)));
          const double r = p2.Ok ? std::hypot(p2.U - g.u, p2.V - g.v) : 0.8 * h * proj_.Fx / 3;
          const double kk = strength * w * std::exp(-h / 0.35);
          const vcVec3 G = alb.Mul(g.gain).Scale(0.5 * kk);
          const double score = (G.x + G.y + G.z) / 3;
          const double s1 = std::max(r, 1.0);
          const double s2 = std::max(s1, s1 * std::max(0.8 * h, 0.25) / (0.8 * h));
          Cand c;
          c.score = score;
          const vcVec3f Gf = vcToVec3f(G);
          c.a = {static_cast<std::int32_t>(k), static_cast<float>(g.u), static_cast<float>(g.v),
                 static_cast<float>(s1), Gf};
          c.b = c.a;
          c.b.Sigma = static_cast<float>(s2);
          if (score > best.score) {
            second = best;
            best = c;
          } else if (score > second.score) {
            second = c;
          }
        }
        for (const Cand* c : {&best, &second}) {
          if (c->score > 1e-5) {
            list.push_back(c->a);
            list.push_back(c->b);
          }
        }
      }
    }
  });
  std::size_t total = 0;
  for (const auto& r : rows) total += r.size();
  bounce_.clear();
  bounce_.reserve(total);
  for (const auto& r : rows) bounce_.insert(bounce_.end(), r.begin(), r.end());
}

}  // namespace lw
