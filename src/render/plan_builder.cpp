#include "render/plan_builder.h"

#include <cmath>
#include <mutex>

#include "base/checked_cast.h"
#include "base/hook_slot.h"
#include "base/row_dispatch.h"
#include "mapping/gp_warp.h"
#include "mapping/gp_warp_cache.h"
#include "mapping/lens_model.h"
#include "mapping/zezi_inverse.h"
#include "project/exclusion_mask.h"
#include "render/draw_order.h"
#include "render/frame.h"
#include "render/mask.h"
#include "render/renderer.h"
#include "render/surface_homography.h"
#include "mapping/scan_inverse.h"

namespace lw {

namespace {

HookSlot<AnalyticPlanBuilder>& analyticSlot() {
  static HookSlot<AnalyticPlanBuilder> s;
  return s;
}
HookSlot<WrapHooks>& wrapSlot() {
  static HookSlot<WrapHooks> s;
  return s;
}

std::vector<Pt> toPts(const Points& pts) {
  std::vector<Pt> out;
  if (pts) {
    out.reserve(pts->size());
    for (const Point& p : *pts) out.push_back({p[0], p[1]});
  }
  return out;
}

// A finite double clamped into a range that integer arithmetic on frame coordinates cannot overflow.
double safeRange(double v) { return v < -1e12 ? -1e12 : (v > 1e12 ? 1e12 : v); }

struct BuildCtx {
  Renderer& r;
  const PlanBuildInput& in;
  PlanNotes& notes;
  const MapCfg& m;
  const ScanRef* scan;
  std::int64_t sceneW, sceneH;
  std::uint64_t epoch;
  std::shared_ptr<const gpWarp> gpw;
  std::shared_ptr<const gpInvTable> gpTab;
  WrapHooks wrap;
};

// The pixel value of a mask picture at a photo position.
std::uint8_t maskAt(const maskImg& img, const MaskPic& ref, double u, double v) {
  return img.sample(u * static_cast<double>(ref.iw) - static_cast<double>(ref.origin[0]),
                    v * static_cast<double>(ref.ih) - static_cast<double>(ref.origin[1]));
}

std::optional<plan> makePlan(BuildCtx& c, const Surface& surf, std::int64_t si) {
  if (surf.muted || surf.pumpkin_outline) return std::nullopt;
  const std::int64_t W = c.in.W, H = c.in.H;
  plan p;
  p.s = std::make_shared<const Surface>(surf);
  p.si = si;
  p.bright = surf.brightness.value_or(1);
  p.op = surf.opacity.value_or(1);
  p.studioFrame = {c.in.sceneW, c.in.sceneH};
  p.studioEpoch = c.epoch;
  if (surf.ai_context) p.ai = std::make_shared<const AIContext>(*surf.ai_context);

  std::vector<Pt> poly = toPts(surf.poly);
  if (poly.size() < 3) return std::nullopt;
  std::vector<Pt> quad = toPts(surf.quad);
  if (quad.size() < 4) {
    const auto b = bboxQuadOf(poly);
    quad.assign(b.begin(), b.end());
  }

  p.inv = c.r.scanInvFor(c.scan, c.m.mode, c.in.scanFillHoles, c.sceneW, c.sceneH, &c.notes);
  if (auto z = zeziInverseFor(c.m, *c.in.surfaces, c.sceneW, c.sceneH)) p.inv = std::move(z);

  const bool lens = !p.inv && (c.m.k1 != 0 || c.m.k2 != 0);
  if (lens) {
    p.k1 = c.m.k1;
    p.k2 = c.m.k2;
    p.ka = mapLensAspect(c.m);
    quad = undistortPolyA(quad, p.k1, p.k2, p.ka);
  }
  p.gpw = c.gpw;
  p.gpTab = c.gpTab;

  p.hs = surfaceHM(c.m, &surf);
  if (surf.scene_corr) {
    const Homography corr = Homography{*surf.scene_corr}.normalized();
    if (!corr.inv().ok) return std::nullopt;
    p.hs = p.hs.mul(corr);
  }
  const HomographyOk hi = p.hs.inv();
  if (!hi.ok) return std::nullopt;
  p.hinv = hi.h;
  p.photoScene = calibratedPhotoFit(c.m.mode, p.inv.get(), p.gpw.get(), p.k1, p.k2);

  static const std::vector<Pt> kUnit = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const HomographyOk hq = fitH(std::span<const Pt>(quad.data(), 4), kUnit);
  if (!hq.ok) return std::nullopt;
  p.hq = hq.h;
  p.hc = p.hq.mul(p.hinv);

  const double sw = static_cast<double>(c.sceneW), sh = static_cast<double>(c.sceneH);
  const double top = std::hypot((quad[1].x - quad[0].x) * sw, (quad[1].y - quad[0].y) * sh);
  const double side = std::hypot((quad[3].x - quad[0].x) * sw, (quad[3].y - quad[0].y) * sh);
  p.aspect = side > 1 ? top / side : 1;

  // The outline in frame pixels.
  const std::vector<Pt> outline = lens ? undistortPolyA(poly, p.k1, p.k2, p.ka) : poly;
  std::vector<Pt> framePoly;
  framePoly.reserve(outline.size());
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  bool finite = true;
  for (const Pt& q : outline) {
    PtOk t = p.gpw ? p.gpw->apply(q.x, q.y) : p.hs.applyOK(q.x, q.y);
    if (!t.ok || !std::isfinite(t.x * static_cast<double>(W)) || !std::isfinite(t.y * static_cast<double>(H))) {
      finite = false;
      break;
    }
    const Pt f{t.x * static_cast<double>(W), t.y * static_cast<double>(H)};
    framePoly.push_back(f);
    minX = std::min(minX, f.x);
    minY = std::min(minY, f.y);
    maxX = std::max(maxX, f.x);
    maxY = std::max(maxY, f.y);
  }
  // An outline that leaves the projector's plane has no box of its own; only a per-pixel table can still
  // place it (its box comes from the table's support below).
  if (!finite && !p.inv) return std::nullopt;

  const double fs = surf.feather * c.in.scale;
  const double ceilC = std::isfinite(fs) ? std::ceil(std::max(0.0, std::min(fs, 1e5))) : 0;
  const std::int64_t pad = truncToI64(ceilC) + 1;
  const double halfF = std::isfinite(fs) ? std::round(std::max(-1e5, std::min(fs * 0.5, 1e5))) : 0;
  const std::int64_t e0 = truncToI64(halfF);
  if (finite) {
    p.x0 = maxi(0, truncToI64(safeRange(minX)) - pad);
    p.y0 = maxi(0, truncToI64(safeRange(minY)) - pad);
    p.w = mini(W, truncToI64(safeRange(maxX)) + pad + 1) - p.x0;
    p.h = mini(H, truncToI64(safeRange(maxY)) + pad + 1) - p.y0;
  } else {
    p.x0 = p.y0 = 0;
    p.w = W;
    p.h = H;
  }
  if (p.w <= 0 || p.h <= 0) return std::nullopt;

  const MaskPic* ref = surf.mask ? &*surf.mask : nullptr;
  const double fW = static_cast<double>(W), fH = static_cast<double>(H);
  auto erodePicture = [&] {
    const std::int64_t n = erodeRadius(rmsPx(c.m, p.hs) * 0.5 * fW, e0);
    if (n > 0) erodeMask(p.base, p.w, p.h, n);
  };

  if (p.inv) {
    const scanInverse& t = *p.inv;
    const auto box = bboxQuadOf(poly);
    const double bx0 = box[0].x - 4.0 / static_cast<double>(t.CamW), bx1 = box[2].x + 4.0 / static_cast<double>(t.CamW);
    const double by0 = box[0].y - 4.0 / static_cast<double>(t.CamH), by1 = box[2].y + 4.0 / static_cast<double>(t.CamH);
    std::int64_t sx0 = t.ProjW, sy0 = t.ProjH, sx1 = -1, sy1 = -1;
    for (std::int64_t py = 0; py < t.ProjH; ++py) {
      for (std::int64_t px = 0; px < t.ProjW; ++px) {
        const auto i = static_cast<std::size_t>(py * t.ProjW + px);
        if (!t.Valid[i] || t.Disputed[i]) continue;
        const double u = (static_cast<double>(t.X[i]) + 0.5) / static_cast<double>(t.CamW);
        const double v = (static_cast<double>(t.Y[i]) + 0.5) / static_cast<double>(t.CamH);
        if (u < bx0 || u > bx1 || v < by0 || v > by1) continue;
        sx0 = std::min(sx0, px);
        sy0 = std::min(sy0, py);
        sx1 = std::max(sx1, px);
        sy1 = std::max(sy1, py);
      }
    }
    if (sx1 < 0) {
      c.notes.add("Scan: surface %q has no measured support - it stays dark until a re-scan covers it.", surf.name);
      return std::nullopt;
    }
    auto X = [&](std::int64_t v) { return v * W / t.ProjW; };
    auto Y = [&](std::int64_t v) { return v * H / t.ProjH; };
    p.x0 = maxi(0, X(sx0) - pad);
    p.y0 = maxi(0, Y(sy0) - pad);
    p.w = mini(W, X(sx1) + pad + 2) - p.x0;
    p.h = mini(H, Y(sy1) + pad + 2) - p.y0;
    if (p.w <= 0 || p.h <= 0) return std::nullopt;
    p.base.assign(static_cast<std::size_t>(p.w * p.h), 0);
    p.photoMask = c.r.maskImage(ref);
    const maskImg* pic = p.photoMask.get();
    const double pw = static_cast<double>(t.ProjW), ph = static_cast<double>(t.ProjH);
    const std::vector<Point>& outlinePts = *surf.poly;
    cpuComputeRows(static_cast<int>(p.h), p.w * p.h, [&](int row) {
      for (std::int64_t col = 0; col < p.w; ++col) {
        const std::int64_t px = truncToI64((static_cast<double>(p.x0 + col) + 0.5) * pw / fW);
        const std::int64_t py = truncToI64((static_cast<double>(p.y0 + row) + 0.5) * ph / fH);
        const scanLookup l = t.at(px, py);
        if (!l.ok) continue;
        const double u = (static_cast<double>(l.x) + 0.5) / static_cast<double>(t.CamW);
        const double v = (static_cast<double>(l.y) + 0.5) / static_cast<double>(t.CamH);
        std::uint8_t& out = p.base[static_cast<std::size_t>(row * p.w + col)];
        if (pic) {
          out = maskAt(*pic, *ref, u, v);
        } else if (pointInPolyXY(outlinePts, u, v)) {
          out = 255;
        }
      }
    });
    if (pic) erodePicture();
  } else {
    p.base.assign(static_cast<std::size_t>(p.w * p.h), 0);
    p.photoMask = c.r.maskImage(ref);
    if (const maskImg* pic = p.photoMask.get()) {
      cpuComputeRows(static_cast<int>(p.h), p.w * p.h, [&](int row) {
        for (std::int64_t col = 0; col < p.w; ++col) {
          const PtOk q = p.photoAt((static_cast<double>(p.x0 + col) + 0.5) / fW, (static_cast<double>(p.y0 + row) + 0.5) / fH);
          if (q.ok) p.base[static_cast<std::size_t>(row * p.w + col)] = maskAt(*pic, *ref, q.x, q.y);
        }
      });
      erodePicture();
    } else {
      fillPoly(p.base, p.w, p.h, framePoly, p.x0, p.y0);
    }
  }

  if (c.wrap.attach) {
    p.t3AttachFailure = c.wrap.attach(p, c.scan);
    if (p.t3AttachFailure.empty() && p.t3) {
      if (c.wrap.remask) c.wrap.remask(c.r, p, surf, W, H);
      if (c.wrap.relief) c.wrap.relief(p, surf, W, H);
      if (p.w <= 0 || p.h <= 0 || p.base.size() != static_cast<std::size_t>(p.w * p.h)) return std::nullopt;
    }
  }

  if (surf.feather > 0) boxBlur(p.base, p.w, p.h, e0);
  return p;
}

}  // namespace

void setWrapHooks(WrapHooks hooks) { wrapSlot().set(std::move(hooks)); }

void setAnalyticPlanBuilder(AnalyticPlanBuilder fn) { analyticSlot().set(std::move(fn)); }

std::atomic<bool>& gpUndistortSwitch() {
  static std::atomic<bool> on{false};
  return on;
}

std::vector<plan> buildPlansBound(Renderer& r, const PlanBuildInput& in, PlanNotes& notes) {
  const std::size_t n = in.surfaces ? in.surfaces->size() : 0;
  std::vector<std::int64_t> index(n);
  for (std::size_t i = 0; i < n; ++i) index[i] = static_cast<std::int64_t>(i);
  return buildPlansSrc(r, in, index, notes);
}

std::vector<plan> buildPlansSrc(Renderer& r, const PlanBuildInput& inArg, const std::vector<std::int64_t>& index,
                                PlanNotes& notes) {
  static const std::vector<Surface> kNoSurfaces;
  static const MapCfg kNoMap;
  PlanBuildInput in = inArg;
  if (!in.surfaces) in.surfaces = &kNoSurfaces;
  if (!in.map) in.map = &kNoMap;
  const MapCfg& map0 = *in.map;

  if (map0.hasRetiredVehicleData()) {
    notes.add(
        "Calibration warning: this map still carries retired car-scan data, which the show no longer uses - "
        "nothing is drawn until the projector is calibrated again.");
    return {};
  }
  if (!frameBytes(in.W, in.H) || in.W == 0 || in.H == 0) return {};
  const std::uint64_t epoch = r.studioEpoch.load();

  MapCfg m = map0;
  const ScanRef* scan = in.scan;
  if (m.analytic) {
    const std::shared_ptr<const AnalyticPlanBuilder> fn = analyticSlot().get();
    std::optional<Error> err;
    if (*fn) {
      auto res = (*fn)(r, *in.surfaces, m, in.W, in.H, in.scale, in.sceneW, in.sceneH);
      if (res && !res->empty()) {
        for (plan& p : *res) {
          p.studioFrame = {in.sceneW, in.sceneH};
          p.studioEpoch = epoch;
          if (p.s && p.s->ai_context && !p.ai) p.ai = std::make_shared<const AIContext>(*p.s->ai_context);
        }
        return std::move(*res);
      }
      if (!res) err = res.error();
    } else {
      err = Error("no analytic dot model support in this build");
    }
    notes.add(
        "Calibration warning: analytic map unavailable (%v); displaying uncalibrated outline fallback, not "
        "verified fit.",
        err);
    m.analytic.reset();
    m.mode = "identity";
    scan = nullptr;
  }

  const std::size_t npairs = m.pairs ? m.pairs->size() : 0;
  if (m.mode == "identity" || (m.mode == "camera" && npairs < 4 && !m.zezi && !scan)) {
    notes.add(
        "UNCALIBRATED outline fallback: displaying current normalized outlines on the projector. Placement is "
        "UNVERIFIED, not measured room fit.");
    m.mode = "identity";
    m.zezi.reset();
    m.k1 = 0;
    m.k2 = 0;
    scan = nullptr;
  }

  OrderedSurfaces ordered = backdropOrderedIndexed(*in.surfaces);
  std::vector<std::int64_t> srcIndex;
  srcIndex.reserve(ordered.index.size());
  for (std::int64_t k : ordered.index) {
    const auto u = static_cast<std::size_t>(k);
    srcIndex.push_back(u < index.size() ? index[u] : k);
  }

  BuildCtx c{r, in, notes, m, scan, 0, 0, epoch, nullptr, nullptr, {}};
  c.wrap = *wrapSlot().get();
  if (gpUndistortSwitch().load() && !scan && m.mode == "camera" && npairs >= 15) {
    const double sigma = m.sigma <= 0 ? 0.15 : m.sigma;
    const gpVerdictFor v = gpWarpFor(*m.pairs, m.projRes[0], m.projRes[1], sigma);
    if (v.verdict.adopted && v.verdict.gpw) {
      c.gpw = v.verdict.gpw;
      c.gpTab = gpInvTableFor(v.verdict.key, v.verdict.gpw, in.W, in.H);
      if (v.fresh) {
        notes.add("GP undistort table: ON (holdout rms %.1fpx vs local fit %.1fpx - a clear win). Turn it off on "
                  "the Settings page.",
                  v.verdict.grms, v.verdict.lrms);
      }
    } else if (v.fresh && v.verdict.gn > 0 && v.verdict.ln > 0) {
      notes.add("GP undistort table: not adopted - the standard local fit holds its own (%.1fpx vs %.1fpx on "
                "held-out points).",
                v.verdict.grms, v.verdict.lrms);
    }
  }
  c.sceneW = in.sceneW == 0 ? 1280 : in.sceneW;
  c.sceneH = in.sceneW == 0 ? 720 : in.sceneH;

  std::vector<plan> plans;
  for (std::size_t i = 0; i < ordered.surfaces.size(); ++i) {
    if (auto p = makePlan(c, ordered.surfaces[i], srcIndex[i])) plans.push_back(std::move(*p));
  }

  if (plans.empty() && m.mode != "identity" && !in.surfaces->empty()) {
    notes.add(
        "Calibration warning: current map produced no visible surface plans; displaying uncalibrated outline "
        "fallback.");
    MapCfg fresh;
    fresh.mode = "identity";
    fresh.projRes = m.projRes;
    PlanBuildInput again = in;
    again.map = &fresh;
    again.scan = nullptr;
    again.rig = nullptr;
    return buildPlansSrc(r, again, index, notes);
  }

  // The warp's inverse is computed for every pixel the plans will read before they are published, so the
  // render path only reads the table.
  for (const plan& p : plans) {
    if (p.gpTab) p.gpTab->prefill(p.x0, p.y0, p.w, p.h);
  }
  applyCutouts(plans);
  if (in.hull) litClipPlans(plans, *in.hull, in.W, in.H, m.mode == "identity", &notes);
  return plans;
}

}  // namespace lw
