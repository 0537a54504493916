// The context-aware front of the last link: it adjusts the "m2-" effects' inputs from what the frame knows
// about the room (photo tags, people, window and door outlines, music, ripples), paints through the last
// link with the frame's prepared cells, and lights the answer with the room's depth and normals.
#include <algorithm>
#include <cmath>

#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_group8.h"
#include "effects/core/fx_room.h"
#include "effects/families/room_engines/env_state.h"

namespace lw {
namespace {

bool isBlack(rgb c) { return c.r == 0 && c.g == 0 && c.b == 0; }

// NaN becomes 0, so a broken input never reaches a frame byte.
float channel01(double x) { return std::isnan(x) ? 0.0f : static_cast<float>(clamp01(x)); }

const fxOutline* firstOfKind(const fxCtx& ctx, std::string_view kind) {
  for (const fxOutline& o : ctx.Layout) {
    if (o.Kind == kind) return &o;
  }
  return nullptr;
}

}  // namespace

namespace {

// The call as the room changes it; answered (with its colour) when the pixel needs no painting.
struct m2Adjusted {
  modernCall a;
  bool answered = false;
  fxClaim claim;  // the answer when answered
};

m2Adjusted m2Adjust(modernFx fx, const modernCall& in, const fxCtx& ctx) {
  using enum modernFx;
  switch (fx) {
    case M2Aurora: case M2Bioluminescence: case M2Biomechanic: case M2Caustics: case M2Crystalline:
    case M2DeepSpace: case M2FluidMetal: case M2FrostedGlass: case M2GodRay: case M2Holographic:
    case M2InkMarble: case M2LavaFloor: case M2NeonRain: case M2Noctiluca: case M2Phosphene:
    case M2QuantumField: case M2SolarSurface: case M2VolumetricFog: case M2Vortex: break;
    default: return {in, true, {}};  // not an effect of the last link: unhandled
  }
  modernCall a = in;
  const double u = in.u, v = in.v, t = in.t;

  // Photo tags. Only the effects a tag can change look at the lists.
  if (const fxTags* tags = ctx.Tags) {
    bool night = fx == M2DeepSpace || fx == M2Aurora;
    bool water = fx == M2Caustics || fx == M2Noctiluca || fx == M2Bioluminescence;
    if ((night || water) && tags->HasRole("photo")) {
      if (night && (tags->HasTheme("night") || tags->HasSubjectOrTheme("sky"))) a.inten *= 1.25;
      if (water && (tags->HasTheme("water") || tags->HasSubjectOrTheme("ocean"))) {
        a.inten *= 1.2;
        if (isBlack(in.c1)) a.c1 = rgb{0.04f, 0.55f, 0.88f};
      }
    }
    if (fx == M2LavaFloor && (tags->HasSubjectOrTheme("fire") || tags->HasTheme("warm"))) {
      a.c1 = rgb{1.0f, 0.28f, 0.04f};
    }
  }

  // People.
  if (ctx.Live.Present()) {
    if (fx == M2QuantumField) a.inten *= 1.15;
    if (fx == M2Bioluminescence) a.inten *= 1.2;
    if (fx == M2Vortex) a.inten *= 1 + 0.3 * std::sin(2 * t);
  }

  // Room outlines.
  switch (fx) {
    case M2GodRay:
      if (const fxOutline* w = firstOfKind(ctx, "window")) {
        a.u = u - (w->X0 + w->X1) / 2 + 0.5;
        a.v = v - w->V0;
      }
      break;
    case M2Vortex:
      if (const fxOutline* d = firstOfKind(ctx, "door")) {
        a.u = u - (d->X0 + d->X1) / 2 + 0.5;
        a.v = v - (d->V0 + d->V1) / 2 + 0.5;
      }
      break;
    case M2Caustics:
    case M2Noctiluca:
      // Objects block the light: black inside, a soft shadow below each.
      for (const fxOutline& o : ctx.Layout) {
        if (o.Kind == "window" || o.Kind == "picture") continue;
        if (u >= o.X0 && u <= o.X1 && v >= o.V0 && v <= o.V1) return {a, true, {rgb{}, true}};
        if (v > o.V1) {
          double dx = std::max(o.X0 - u, std::max(0.0, u - o.X1)), dy = v - o.V1;
          a.inten *= 1 - 0.5 * std::exp(-dx * dx / 0.003 - dy * dy / 0.03);
        }
      }
      break;
    case M2FrostedGlass:
      for (const fxOutline& o : ctx.Layout) {
        if (o.Kind != "window" || !(o.X1 > o.X0) || !(o.V1 > o.V0)) continue;
        double dx = std::max(o.X0 - u, std::max(0.0, u - o.X1));
        double dy = std::max(o.V0 - v, std::max(0.0, v - o.V1));
        double d = std::sqrt(dx * dx + dy * dy);
        if (d > 0.045) return {a, true, {rgb{}, true}};
        if (d > 0) a.inten *= 1 - smooth(0, 0.045, d);
        a.u = clamp01((u - o.X0) / (o.X1 - o.X0));
        a.v = clamp01((v - o.V0) / (o.V1 - o.V0));
        break;
      }
      break;
    default: break;
  }

  // Music.
  if (ctx.Audio.HasAudio) a.inten *= 1 + 0.24 * ctx.Audio.Bass + 0.16 * ctx.Audio.BeatPulse;

  // Ripples, read where the pixel really is.
  if (ctx.Env && ctx.Env->Sim) {
    double h = ctx.Env->Sim->Height(u, v);
    if (std::fabs(h) > 1e-5) {
      a.u = clamp01(a.u + 0.014 * h);
      a.v = clamp01(a.v - 0.014 * h);
    }
  }
  return {a, false, {}};
}

// The room's light on a painted colour where the room has depth.
rgb m2RoomLight(rgb c, const modernCall& a, const fxCtx& ctx) {
  fxDepthSample s = fxSampleRoomDepthAndNormal(clamp01(a.u), clamp01(a.v), ctx);
  if (!s.known) return c;
  double F = 0.04 + 0.96 * std::pow(1 - clamp01(std::fabs(s.nz)), 3);
  double spec = clamp01(0.05 * fxGGXSpecular(s.nx, s.ny, s.nz, 0.22)) * a.inten;
  double L = clamp01(0.35 * s.nx - 0.55 * s.ny + 0.75 * s.nz);
  double k = 0.8 + 0.2 * L * (0.75 + 0.25 * s.d);
  return rgb{channel01(c.r * k + 0.12 * F * a.inten + spec), channel01(c.g * k + 0.14 * F * a.inten + spec),
             channel01(c.b * k + 0.18 * F * a.inten + spec)};
}

// Whether the room's adjustments are the same at every pixel of a span: no outline moves or masks the
// effect and no ripples move its pixels.
bool m2AdjustsAlike(modernFx fx, const fxCtx& ctx) {
  using enum modernFx;
  if (ctx.Env && ctx.Env->Sim) return false;
  const bool outlines = fx == M2GodRay || fx == M2Vortex || fx == M2Caustics || fx == M2Noctiluca || fx == M2FrostedGlass;
  return !(outlines && !ctx.Layout.empty());
}

}  // namespace

fxClaim modernLive8(modernFx fx, const modernCall& in, const fxCtx& ctx) {
  const m2Adjusted m = m2Adjust(fx, in, ctx);
  if (m.answered) return m.claim;
  fxClaim r = modernLink8(fx, m.a, ctx.ModernCells, ctx.ModernHoist);
  if (!r.ok) return r;
  r.c = m2RoomLight(r.c, m.a, ctx);
  return r;
}

bool modernSpan8(modernFx fx, const SpanIn& in, const fxCtx& ctx, rgb* out) {
  if (!modernHasSpan8(fx) || !m2AdjustsAlike(fx, ctx)) return false;
  if (in.n <= 0) return true;
  // The constants as the room adjusts them (the same at every pixel here).
  const m2Adjusted m =
      m2Adjust(fx, {{}, in.u[0], in.v[0], in.t, in.c1, in.c2, in.scale, in.inten, in.aspect, in.now}, ctx);
  SpanIn adjusted = in;
  adjusted.c1 = m.a.c1, adjusted.c2 = m.a.c2, adjusted.inten = m.a.inten;
  modernPaintSpan8(fx, adjusted, ctx, out);
  modernCall a = m.a;
  for (int i = 0; i < in.n; ++i) {
    a.u = in.u[i], a.v = in.v[i];
    out[i] = m2RoomLight(out[i], a, ctx);
  }
  return true;
}

fxClaim fxModern8Live(std::string_view id, fxClock now, double u, double v, double t, rgb c1, rgb c2,
                      double scale, double inten, double aspect, const fxCtx& ctx) {
  return modernLive8(modernFxOf(id), {id, u, v, t, c1, c2, scale, inten, aspect, now}, ctx);
}

}  // namespace lw
