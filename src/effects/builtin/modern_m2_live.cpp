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

fxClaim modernLive8(modernFx fx, const modernCall& in, const fxCtx& ctx) {
  using enum modernFx;
  switch (fx) {
    case M2Aurora: case M2Bioluminescence: case M2Biomechanic: case M2Caustics: case M2Crystalline:
    case M2DeepSpace: case M2FluidMetal: case M2FrostedGlass: case M2GodRay: case M2Holographic:
    case M2InkMarble: case M2LavaFloor: case M2NeonRain: case M2Noctiluca: case M2Phosphene:
    case M2QuantumField: case M2SolarSurface: case M2VolumetricFog: case M2Vortex: break;
    default: return {};  // not an effect of the last link: nothing here changes that answer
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
        if (u >= o.X0 && u <= o.X1 && v >= o.V0 && v <= o.V1) return {rgb{}, true};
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
        if (d > 0.045) return {rgb{}, true};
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

  fxClaim r = modernLink8(fx, a, ctx.ModernCells, ctx.ModernHoist);
  if (!r.ok) return r;

  // Room light where the room has depth.
  fxDepthSample s = fxSampleRoomDepthAndNormal(clamp01(a.u), clamp01(a.v), ctx);
  if (!s.known) return r;
  double F = 0.04 + 0.96 * std::pow(1 - clamp01(std::fabs(s.nz)), 3);
  double spec = clamp01(0.05 * fxGGXSpecular(s.nx, s.ny, s.nz, 0.22)) * a.inten;
  double L = clamp01(0.35 * s.nx - 0.55 * s.ny + 0.75 * s.nz);
  double k = 0.8 + 0.2 * L * (0.75 + 0.25 * s.d);
  r.c = rgb{channel01(r.c.r * k + 0.12 * F * a.inten + spec), channel01(r.c.g * k + 0.14 * F * a.inten + spec),
            channel01(r.c.b * k + 0.18 * F * a.inten + spec)};
  return r;
}

fxClaim fxModern8Live(std::string_view id, fxClock now, double u, double v, double t, rgb c1, rgb c2,
                      double scale, double inten, double aspect, const fxCtx& ctx) {
  return modernLive8(modernFxOf(id), {id, u, v, t, c1, c2, scale, inten, aspect, now}, ctx);
}

}  // namespace lw
