#include "effects/physics/phys_ag.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/log.h"
#include "effects/families/room_engines/room_context_sig.h"
#include "effects/physics/phys_engine.h"

namespace lw {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::size_t fieldCells(const physEngine& e) { return static_cast<std::size_t>(e.fw) * static_cast<std::size_t>(e.fh); }

}  // namespace

void physAg::reset(physEngine& e) {
  ants = std::make_unique<antSimulation>();
  if (buf.size() != fieldCells(e)) buf.assign(fieldCells(e), {0, 0, 0});
  depth.reset();
  sdf.reset();
  room.reset();
  live = false;
  roomLayout = 0;
  ensureDepth(e);
}

void physAg::step(physEngine& e, double) { ensureDepth(e); }

void physAg::ensureDepth(physEngine& e) {
  if (live) return;
  if (!e.depth) {
    if (depth) return;
    auto flat = std::make_shared<depthMap>();
    flat->W = flat->H = 8;
    flat->V.assign(64, 1.5f);
    depth = flat;
    sdf = BuildRoomSDF(depth.get(), 8, 8, 8);
    room.reset();
    return;
  }
  const depthMap& src = *e.depth;
  auto m = std::make_shared<depthMap>();
  m->W = src.W;
  m->H = src.H;
  const std::size_t n = static_cast<std::size_t>(std::max(0, src.W)) * static_cast<std::size_t>(std::max(0, src.H));
  m->V.assign(n, 0.0f);
  m->Valid.assign(n, 0);
  const bool validity = src.Valid.size() == src.V.size();
  double lo = 1e9, hi = -1e9;
  for (std::size_t i = 0; i < n && i < src.V.size(); ++i) {
    const float v = src.V[i];
    if (!validity || !src.Valid[i] || !std::isfinite(v) || !(v > 0)) continue;
    m->V[i] = v * 2.8f + 0.2f;
    m->Valid[i] = 1;
    lo = std::min(lo, static_cast<double>(v));
    hi = std::max(hi, static_cast<double>(v));
  }
  depth = m;
  sdf = BuildRoomSDF(depth.get(), 16, 16, 16);
  room.reset();
  live = true;
  logf("Antigravity Razido: live room depth connected for %s (%dx%d, normalized range %.2f..%.2f mapped to "
       "0.2..%.1fm; relative structure measured, absolute scale assumed).",
       def.ID, m->W, m->H, lo, hi, 3.0);
}

void physAg::shade(physEngine& e) {
  ensureDepth(e);
  const std::uint64_t sig = carbonContextSig(e.layout);
  if (!room || room->W != e.fw || room->H != e.fh || sig != roomLayout) {
    room = agBuildRoomField(e.fw, e.fh, nullptr, e.layout, false);
    roomLayout = sig;
  }
  std::fill(buf.begin(), buf.end(), std::array<float, 3>{0, 0, 0});
  std::vector<double> global;
  std::span<const double> knobs;
  if (!e.cfg.vx.empty()) {
    if (knobsScratch.size() < def.Knobs.size()) knobsScratch.resize(def.Knobs.size());
    for (std::size_t i = 0; i < def.Knobs.size(); ++i) {
      const AgKnobDef& k = def.Knobs[i];
      double v = k.Default;
      if (i < e.cfg.vx.size() && std::isfinite(e.cfg.vx[i])) v = std::clamp(e.cfg.vx[i], k.Min, k.Max);
      knobsScratch[i] = v;
    }
    knobs = std::span<const double>(knobsScratch.data(), def.Knobs.size());
  } else {
    global = GetAgKnobValues(def.ID);
    knobs = global;
  }
  AgRenderContext ctx;
  ctx.DepthFromScan = live;
  ctx.AntState = ants.get();
  ctx.W = e.fw;
  ctx.H = e.fh;
  ctx.Time = e.simT;
  ctx.Depth = depth.get();
  ctx.SDF = sdf.get();
  ctx.Room = room.get();
  ctx.KnobValues = knobs;
  ctx.OutputRGB = &buf;
  ctx.Layout = e.layout;
  if (def.Render) def.Render(ctx);
  if (buf.size() < fieldCells(e)) return;
  e.rowsParallel([&](int first, int end) {
    for (int y = first; y < end; ++y) {
      for (int x = 0; x < e.fw; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(e.fw) + static_cast<std::size_t>(x);
        const std::array<float, 3>& c = buf[i];
        float* p = &e.back[i * 4];
        p[0] = c[0], p[1] = c[1], p[2] = c[2];
        p[3] = (c[0] != 0 || c[1] != 0 || c[2] != 0) ? 1.0f : 0.0f;  // NaN compares unequal: counts
      }
    }
  });
}

physKind physAgKind(const AgEffectDef& def) {
  return {def.ID, def.Name + " (Antigravity)",
          "physics antigravity razido ag " + lower(def.Category) + " " + lower(def.Name), 0.5, false,
          [def] { return std::make_unique<physAg>(def); }};
}

void physRegisterAgKinds(physRegistry& reg) {
  for (const AgEffectDef& d : GetAgEffects()) reg.kinds.push_back(physAgKind(d));
}

}  // namespace lw
