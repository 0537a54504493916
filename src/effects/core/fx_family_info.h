// The effect family descriptor. A family is one FamilyInfo registered from the application's ordered
// registration list: its name, `claim` (which of its effects an id is, resolved once per plan), an optional
// `prepare` (once per surface and frame, into state that stays immutable while rows paint) and `shadeSpan`
// (a run of covered pixels of one row). The routers offer an id to the registered families in registration
// order; the first that claims it paints every pixel of the surface.
//
// Rules for a family: deterministic for the same inputs, no allocation, lock or string compare inside
// shadeSpan, and the prepared state is only read by the row workers.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/error.h"
#include "effects/core/fx_ctx.h"
#include "effects/core/fx_math.h"

namespace lw {

using fxClock = std::chrono::system_clock::time_point;

// A run of covered pixels of one row, with the constants they share. Every value is already within the
// effect input limits.
struct SpanIn {
  const double* u = nullptr;  // n surface coordinates
  const double* v = nullptr;
  const double* roomU = nullptr;  // n room coordinates, or null when the painter has none
  const double* roomV = nullptr;
  int n = 0;
  double clock = 0;  // seconds, before speed
  double t = 0;      // effect time: clock x speed
  double speed = 1, scale = 1, inten = 1, aspect = 1;
  rgb c1{1, 1, 1}, c2{0, 0, 0};
  fxClock now{};
};

// What prepare learns about the surface: the id as the router got it, the family's code for it and the
// surface's constants.
struct FamilySurface {
  std::string_view id;
  std::uint32_t code = 0;
  double aspect = 1, speed = 1, scale = 1, inten = 1;
  rgb c1{1, 1, 1}, c2{0, 0, 0};
};

struct FamilyFrame {
  double clock = 0;  // seconds
  double t = 0;      // clock x speed
  fxClock now{};
};

// Shared, immutable prepared state; whatever the family keeps in it.
using FamilyState = std::shared_ptr<const void>;

struct FamilyInfo {
  std::string_view name;
  // The family's code for an id, or 0 when the id is not one of its effects.
  std::uint32_t (*claim)(std::string_view id) = nullptr;
  // May be empty: shadeSpan then gets a null state.
  FamilyState (*prepare)(const FamilySurface& surface, const FamilyFrame& frame, const fxCtx& ctx) = nullptr;
  // Paints in.n pixels into out. state is what prepare gave for this surface and frame, or null when the
  // family has no prepare or the caller paints without preparing (a thumbnail's single pixel).
  void (*shadeSpan)(std::uint32_t code, const SpanIn& in, const void* state, const fxCtx& ctx, rgb* out) = nullptr;
};

inline constexpr int kMaxFamilies = 96;

// The registered families in registration order (no allocation: a fixed table).
struct FamilyList {
  std::array<FamilyInfo, kMaxFamilies> items{};
  int n = 0;

  // The first family that claims id, and its code; null when none does.
  const FamilyInfo* claimer(std::string_view id, std::uint32_t& code) const;
};

// Adds a family at the end of the list. Refuses one without a name, claim or shadeSpan, a second family of
// the same name, and a full list.
Status fxRegisterFamily(FamilyList& list, const FamilyInfo& info);

// The generic adapter from a per-pixel function to shadeSpan:
//   rgb Pixel(std::uint32_t code, double u, double v, const SpanIn& in, const State* state, const fxCtx& ctx)
template <class State, rgb (*Pixel)(std::uint32_t, double, double, const SpanIn&, const State*, const fxCtx&)>
void fxSpanOfPixels(std::uint32_t code, const SpanIn& in, const void* state, const fxCtx& ctx, rgb* out) {
  const State* s = static_cast<const State*>(state);
  for (int i = 0; i < in.n; ++i) out[i] = Pixel(code, in.u[i], in.v[i], in, s, ctx);
}

}  // namespace lw
