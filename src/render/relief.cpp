#include "render/relief.h"

#include <cmath>

#include "base/format.h"
#include "base/log.h"
#include "render/frame.h"
#include "media/picture_decode.h"
#include "render/renderer.h"
#include "mapping/scan_inverse.h"

namespace lw {

const ReliefDir& reliefDirOf(std::string_view name) {
  for (const auto& d : reliefDirs) {
    if (name == d.name) return d;
  }
  return reliefDirs[0];
}

std::string reliefNextDir(std::string_view name) {
  for (std::size_t i = 0; i < reliefDirs.size(); ++i) {
    if (name == reliefDirs[i].name) return reliefDirs[(i + 1) % reliefDirs.size()].name;
  }
  return reliefDirs[0].name;
}

std::string reliefSourceID(const ScanRef* scan, const DepthMetricRef* depth) {
  std::string id = scan ? scanIdentity(*scan) : std::string();
  if (depth) id += "|" + depth->normals;
  return id;
}

std::vector<float> reliefBuildCam(const std::vector<float>& n, std::int64_t w, std::int64_t h, float lx, float ly,
                                  float lz) {
  if (w <= 0 || h <= 0) return {};
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  std::vector<float> out(count, 1.0f);
  if (n.size() != 3 * count) return out;
  const float len = std::sqrt(lx * lx + ly * ly + lz * lz);
  if (len > 0) lx /= len, ly /= len, lz /= len;
  for (std::size_t i = 0; i < count; ++i) {
    float nx = n[3 * i], ny = n[3 * i + 1], nz = n[3 * i + 2];
    if (nz < 0) nx = -nx, ny = -ny, nz = -nz;
    const float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
    float c = nl > 0.000001f ? (nx * lx + ny * ly + nz * lz) / nl : 0.0f;
    if (!(c > 0)) c = 0;  // NaN from a broken normal counts as facing away
    out[i] = 0.35f + 0.65f * c;
  }
  return out;
}

float bilF32(const std::vector<float>& g, std::int64_t w, std::int64_t h, double x, double y) {
  if (w < 1 || h < 1 || g.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return 1;
  x = x > 0 ? (x < static_cast<double>(w - 1) ? x : static_cast<double>(w - 1)) : 0.0;
  y = y > 0 ? (y < static_cast<double>(h - 1) ? y : static_cast<double>(h - 1)) : 0.0;
  const auto x0 = static_cast<std::int64_t>(x), y0 = static_cast<std::int64_t>(y);
  const std::int64_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  const double fx = x - static_cast<double>(x0), fy = y - static_cast<double>(y0);
  auto at = [&](std::int64_t xx, std::int64_t yy) { return static_cast<double>(g[static_cast<std::size_t>(xx + w * yy)]); };
  return static_cast<float>(((1 - fx) * at(x0, y0) + fx * at(x1, y0)) * (1 - fy) +
                            ((1 - fx) * at(x0, y1) + fx * at(x1, y1)) * fy);
}

std::optional<std::vector<float>> reliefToProj(const scanInverse* inv, const std::vector<float>& cam, std::int64_t w,
                                               std::int64_t h) {
  if (!inv || inv->CamW <= 0 || inv->CamH <= 0 || w <= 0 || h <= 0) return std::nullopt;
  const double a = static_cast<double>(inv->CamW) / static_cast<double>(inv->CamH);
  if (std::fabs(a - static_cast<double>(w) / static_cast<double>(h)) / a > 0.01) return std::nullopt;
  if (inv->ProjW <= 0 || inv->ProjH <= 0) return std::vector<float>{};
  std::vector<float> out(static_cast<std::size_t>(inv->ProjW * inv->ProjH), 1.0f);
  const double sx = static_cast<double>(w) / static_cast<double>(inv->CamW);
  const double sy = static_cast<double>(h) / static_cast<double>(inv->CamH);
  for (std::int64_t y = 0; y < inv->ProjH; ++y) {
    for (std::int64_t x = 0; x < inv->ProjW; ++x) {
      const scanLookup l = inv->at(x, y);
      if (l.ok) out[static_cast<std::size_t>(y * inv->ProjW + x)] = bilF32(cam, w, h, l.x * sx, l.y * sy);
    }
  }
  return out;
}

std::vector<float> reliefResample(const std::vector<float>& g, std::int64_t w1, std::int64_t h1, std::int64_t w2,
                                  std::int64_t h2) {
  if (w2 <= 0 || h2 <= 0) return {};
  const double sx = static_cast<double>(w1 - 1) / static_cast<double>(std::max<std::int64_t>(w2 - 1, 1));
  const double sy = static_cast<double>(h1 - 1) / static_cast<double>(std::max<std::int64_t>(h2 - 1, 1));
  std::vector<float> out(static_cast<std::size_t>(w2 * h2));
  for (std::int64_t y = 0; y < h2; ++y)
    for (std::int64_t x = 0; x < w2; ++x)
      out[static_cast<std::size_t>(y * w2 + x)] = bilF32(g, w1, h1, static_cast<double>(x) * sx, static_cast<double>(y) * sy);
  return out;
}

void reliefApplyScaled(Frame& f, const std::vector<float>& g) {
  if (f.W <= 0 || f.H <= 0 || g.size() != static_cast<std::size_t>(f.W * f.H) || f.Pix.size() < 4 * g.size()) return;
  for (std::size_t i = 0; i < g.size(); ++i) {
    const float k = g[i];
    if (!(k < 0.995f)) continue;  // also skips NaN
    const float m = k > 0 ? k : 0.0f;
    std::uint8_t* p = f.Pix.data() + 4 * i;
    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(static_cast<float>(p[c]) * m);
  }
}

Result<std::vector<float>> loadNormalsRGB(const std::filesystem::path& path, std::int64_t w, std::int64_t h) {
  auto bytes = readFileCapped(path, 256u << 20);
  if (!bytes) return std::unexpected(bytes.error());
  auto pic = decodePicture(*bytes);
  if (!pic) return fail(errorf("normals PNG unreadable: %w", pic.error()));
  if (pic->w != w || pic->h != h) return fail(format("normals %dx%d but expected %dx%d", pic->w, pic->h, w, h));
  std::vector<float> out(static_cast<std::size_t>(3 * w * h));
  for (std::int64_t i = 0; i < w * h; ++i)
    for (int c = 0; c < 3; ++c)
      out[static_cast<std::size_t>(3 * i + c)] = static_cast<float>(pic->pix[static_cast<std::size_t>(4 * i + c)]) / 255 * 2 - 1;
  return out;
}

ReliefInputs reliefInputsOf(const Project& p) {
  ReliefInputs in;
  in.relief = p.relief;
  in.mapMode = p.map.mode;
  in.scan = p.scan;
  in.depth = p.depthmetric;
  return in;
}

ReliefBuild reliefBuildMap(const ReliefInputs& in, const std::filesystem::path& normalsPath,
                           const std::function<std::shared_ptr<const scanInverse>(const ScanRef&)>& inverseFor) {
  ReliefBuild b;
  const ReliefDir& dir = reliefDirOf(in.relief ? in.relief->dir : std::string());
  b.dirName = dir.name;
  if (in.mapMode != "camera" || !in.scan) {
    b.refusal =
        "needs a Gray-code scan first (Scan page) - without the per-pixel map there is no way to aim light at the real "
        "wall";
    return b;
  }
  if (!in.depth || in.depth->normals.empty()) {
    b.refusal =
        "no surface normals yet - run House scan with the depth model set to MoGe-2 (Local AI page), which saves the "
        "normals";
    return b;
  }
  auto normals = loadNormalsRGB(normalsPath, in.depth->iw, in.depth->ih);
  if (!normals) {
    b.refusal = format("could not read the cached normals (%v)", normals.error());
    return b;
  }
  const auto inv = inverseFor ? inverseFor(*in.scan) : nullptr;
  if (!inv) {
    b.refusal = "the scan inverse is unavailable (scan and camera size disagree - rescan?)";
    return b;
  }
  const auto cam = reliefBuildCam(*normals, in.depth->iw, in.depth->ih, dir.x, dir.y, dir.z);
  auto proj = reliefToProj(inv.get(), cam, in.depth->iw, in.depth->ih);
  if (!proj) {
    b.refusal = format("the normals (%dx%d) and the camera scan (%dx%d) are different image shapes", in.depth->iw,
                       in.depth->ih, inv->CamW, inv->CamH);
    return b;
  }
  b.map = ReliefMap{std::move(*proj), inv->ProjW, inv->ProjH};
  return b;
}

void ReliefControl::reliefRebuild() {
  ReliefInputs in;
  if (!host_.withProject || !host_.withProject([&](Project& p) { in = reliefInputsOf(p); })) return;
  const std::string src = reliefSourceID(in.scan ? &*in.scan : nullptr, in.depth ? &*in.depth : nullptr);
  if (!in.relief || !in.relief->on) {
    if (host_.setRelief) host_.setRelief({}, 0, 0);
    builtSource_ = src;
    return;
  }
  const std::filesystem::path normals = in.depth && host_.normalsPath ? host_.normalsPath(*in.depth) : std::filesystem::path();
  ReliefBuild b = reliefBuildMap(in, normals, host_.inverseFor);
  builtSource_ = src;
  if (!b.map) {
    if (host_.setRelief) host_.setRelief({}, 0, 0);
    logf("Relief lighting: %s. Relief stays off.", b.refusal);
    return;
  }
  if (host_.setRelief) host_.setRelief(std::move(b.map->mul), b.map->w, b.map->h);
  logf("Relief lighting ON (%s): content is shaded by the wall's normals - ROUGH: the normals come from the MoGe-2 "
       "depth MODEL, not measured geometry; bumps and crevices should light believably, not exactly.",
       b.dirName);
}

void ReliefControl::reliefEnsureFresh() {
  bool on = false;
  std::string src;
  if (!host_.withProject || !host_.withProject([&](Project& p) {
        if (!p.relief || !p.relief->on) return;
        on = true;
        src = reliefSourceID(p.scan ? &*p.scan : nullptr, p.depthmetric ? &*p.depthmetric : nullptr);
      }))
    return;
  if (!on || src == builtSource_) return;
  logf("Relief lighting: the scan or the normals changed - rebuilding the shading map.");
  reliefRebuild();
}

void ReliefControl::reliefToggle() {
  bool on = false;
  if (!host_.withProject || !host_.withProject([&](Project& p) {
        if (!p.relief) p.relief = Relief{};
        p.relief->on = !p.relief->on;
        on = p.relief->on;
        if (host_.save) {
          if (Status st = host_.save(p); !st) logf("ERROR saving the relief setting: %v.", st.error());
        }
      }))
    return;
  if (on) {
    reliefRebuild();
    return;
  }
  if (host_.setRelief) host_.setRelief({}, 0, 0);
  builtSource_.clear();
  logf("Relief lighting off - the show draws flat again.");
}

void ReliefControl::reliefCycleDir() {
  bool on = false;
  std::string dir;
  if (!host_.withProject || !host_.withProject([&](Project& p) {
        if (!p.relief) p.relief = Relief{};
        p.relief->dir = reliefNextDir(p.relief->dir);
        dir = p.relief->dir;
        on = p.relief->on;
        if (host_.save) {
          if (Status st = host_.save(p); !st) logf("ERROR saving the relief direction: %v.", st.error());
        }
      }))
    return;
  logf("Relief lighting: virtual light now %s.", dir);
  if (on) reliefRebuild();
}

}  // namespace lw
