// Effect id resolution: turns an assignment's effect id into the id the routers work with and a route code
// naming the group of families to try first. Runs once per surface per frame, never per pixel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lw {

struct fxFamilies;

// Route codes.
inline constexpr std::uint8_t kRouteLegacy = 0;   // physics and every id the modern library does not claim
inline constexpr std::uint8_t kRouteZovo = 1;
inline constexpr std::uint8_t kRouteMansion = 2;
inline constexpr std::uint8_t kRouteRelicrun = 3;
inline constexpr std::uint8_t kRouteModern = 4;   // other modern and room-field effects
inline constexpr std::uint8_t kRouteCar = 5;

struct fxResolved {
  std::string id;
  std::uint8_t route = kRouteLegacy;
};

// The modern-alias switch: true plays the first-generation ids through their modern versions. Written by the
// UI thread, read by render and thumbnail threads; callers read it once per frame or picture.
bool fxModernAliasOn();
void fxSetModernAlias(bool on);
// Applies the "classic_fx" setting (the switch is its opposite).
inline void fxApplyClassicFx(bool classicFx) { fxSetModernAlias(!classicFx); }

// The modern id a first-generation id plays as, or empty when it has none.
std::string_view fxModernAlias(std::string_view id);

// The id without one leading "fx:".
std::string_view fxStripPrefix(std::string_view id);

bool isModern(std::string_view id);   // "m-" or "m2-"
bool isPhysFx(std::string_view id);   // "phys:"
bool fxLegacyID(std::string_view id); // one of the 39 legacy ids, exact

fxResolved fxResolve(std::string_view id, bool modernAlias, const fxFamilies& fam);
// With the process-wide switch and family registry.
fxResolved fxResolve(std::string_view id);

}  // namespace lw
