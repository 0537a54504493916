#include "effects/core/fx_resolve.h"

#include <atomic>

#include "effects/core/fx_families.h"

namespace lw {
namespace {

std::atomic<bool> gModernAlias{true};

struct Alias {
  std::string_view from, to;
};
constexpr Alias kAliases[] = {
    {"fire", "m-fire"},   {"embers", "m-embers"}, {"fog", "m-fog"},       {"lightning", "m-lightning"},
    {"ghosts", "m-ghosts"}, {"web", "m-web"},     {"blood", "m-blood"},   {"bats", "m-bats"},
    {"eyes", "m-eyes"},   {"portal", "m-portal"}, {"toxic", "m-witch"},   {"aurora", "m-spectral"},
    {"moon", "m-moonlight"},
};

// The legacy ids grouped by length, so a lookup compares only ids of the right size.
constexpr std::string_view kLegacy3[] = {"eye", "fog", "web"};
constexpr std::string_view kLegacy4[] = {"bats", "eyes", "fire", "gift", "jack", "moon", "snow", "spot", "warm"};
constexpr std::string_view kLegacy5[] = {"blood", "bokeh", "bulbs", "candy", "chase", "flash",
                                         "heart", "mouth", "pulse", "solid", "stars", "toxic"};
constexpr std::string_view kLegacy6[] = {"aurora", "embers", "ghosts", "plasma", "portal"};
constexpr std::string_view kLegacy7[] = {"glitter", "haunted", "icicles", "outline", "pumpkin", "twinkle"};
constexpr std::string_view kLegacy9[] = {"frameglow", "lightning"};

template <std::size_t N>
bool inList(std::string_view id, const std::string_view (&list)[N]) {
  for (std::string_view s : list) {
    if (s == id) return true;
  }
  return false;
}

bool claims(fxIdTest test, std::string_view id) { return test != nullptr && test(id); }

}  // namespace

bool fxModernAliasOn() { return gModernAlias.load(std::memory_order_acquire); }
void fxSetModernAlias(bool on) { gModernAlias.store(on, std::memory_order_release); }

std::string_view fxModernAlias(std::string_view id) {
  for (const Alias& a : kAliases) {
    if (a.from == id) return a.to;
  }
  return {};
}

std::string_view fxStripPrefix(std::string_view id) {
  if (id.starts_with("fx:")) id.remove_prefix(3);
  return id;
}

bool isModern(std::string_view id) { return id.starts_with("m-") || id.starts_with("m2-"); }
bool isPhysFx(std::string_view id) { return id.starts_with("phys:"); }

bool fxLegacyID(std::string_view id) {
  switch (id.size()) {
    case 3: return inList(id, kLegacy3);
    case 4: return inList(id, kLegacy4);
    case 5: return inList(id, kLegacy5);
    case 6: return inList(id, kLegacy6);
    case 7: return inList(id, kLegacy7);
    case 9: return inList(id, kLegacy9);
    case 12: return id == "outline-xmas";
    case 14: return id == "outline-orange";
    default: return false;
  }
}

fxResolved fxResolve(std::string_view raw, bool modernAlias, const fxFamilies& fam) {
  std::string_view id = fxStripPrefix(raw);
  if (modernAlias) {
    std::string_view to = fxModernAlias(id);
    if (!to.empty()) id = to;
  }
  fxResolved r{std::string(id), kRouteLegacy};
  if (id.starts_with("car-")) {
    r.route = kRouteCar;
  } else if (claims(fam.isAG100FX, id) || claims(fam.isBotanicalFX, id)) {
    r.route = kRouteModern;
  } else if (isPhysFx(id) || !isModern(id)) {
    r.route = kRouteLegacy;
  } else if (id.starts_with("m-new20-") || id.starts_with("m-mi-") || id == "m-facade-show" ||
             id.starts_with("m-vesper10-")) {
    r.route = kRouteZovo;
  } else if (id.starts_with("m-mansion-")) {
    r.route = kRouteMansion;
  } else if (id.starts_with("m-relicrun-")) {
    r.route = kRouteRelicrun;
  } else {
    r.route = kRouteModern;
  }
  return r;
}

fxResolved fxResolve(std::string_view id) { return fxResolve(id, fxModernAliasOn(), fxFamilyRegistry()); }

}  // namespace lw
