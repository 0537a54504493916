// The surface row painter: paints the covered pixels of one surface plan into the frame, a band of the
// plan's rows at a time. The scene pass prepares one SurfacePaint per surface and frame; while its rows are
// painted (inline or by several row workers) everything in it is only read, apart from the frame's rows,
// the media cache's rows and the caller's own drew flag.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "effects/core/fx_ctx.h"
#include "effects/core/fx_families.h"
#include "effects/core/pixel_router.h"
#include "project/project.h"

namespace lw {

struct plan;
struct Frame;
struct mediaCache;
struct RGBAPicture;
struct ScenePaintHooks;
struct physView;

// What the painter does with the surface's content, worked out once per surface.
enum class PaintKind : std::uint8_t {
  OpalineHeld, LivingObject, Xmas, D2ov, GpuDoorRoom, Phys, StudioPhoto, CachedPhoto, Cached, LivingVid,
  Living, Drift, Photo, CoverA, PhotoStretch, MediaFit, Placeholder, Story, Black, Effect,
};

struct SurfacePaint {
  const plan* pl = nullptr;
  Frame* frame = nullptr;
  const Assign* assign = nullptr;
  const ScenePaintHooks* hooks = nullptr;  // may be null
  mediaCache* mc = nullptr;
  bool isPhys = false;
  bool isFx = false, isMedia = false;
  bool garage = false;  // a media assignment on a garage surface with panels
  const physView* phys = nullptr;  // the surface's simulation view this frame (null: none)
  PaintKind kind = PaintKind::Effect;
  double clockT = 0;
  const fxCtx* ctx = nullptr;
  const fxCtx* xmasCtx = nullptr;
  const XmasEffectItem* xmasItem = nullptr;
  double speed = 1, scale = 1, inten = 1;
  rgb c1{1, 1, 1}, c2{0, 0, 0};
  fxClock now{};
  const RGBAPicture* img = nullptr;
  const RGBAPicture* img2 = nullptr;
  std::span<const std::uint8_t> mediaAlpha;  // empty, or img.w·img.h bytes
  double driftZoom = 0, driftU = 0, driftV = 0;
  std::string_view fit;
  std::string_view fxID;
  const fxRoutedPlan* routed = nullptr;  // the router planned once for fxID
  double angSin = 0, angCos = 1;
  double fade = 1;
  bool warpDepth = false;    // the effect path warps (u, v) by the context's depth
  bool depthRelief = false;  // the effect path applies the depth relief
  std::span<std::uint8_t> drew;  // one flag per slot
};

// Whether the sizes the painter indexes by agree: the box inside the frame, a w·h mask, a w·h·3 cache, a
// picture with pixels, and an alpha plane of the picture's size. Checked once per surface; a surface that
// fails is not painted.
bool paintInputsValid(const SurfacePaint& sp, std::string* why = nullptr);

// Paints rows first..end-1 of the plan's box; slot indexes drew. A fault inside is caught here: it is logged
// as "PANIC painting rows %d-%d of a surface: %v", the rest of this band stays as it is, and the caller goes
// on with other bands.
void paintRows(const SurfacePaint& sp, std::int64_t first, std::int64_t end, std::size_t slot);

// The fourteen living-object ids, matched exactly.
bool livingObjectID(std::string_view id);

}  // namespace lw
