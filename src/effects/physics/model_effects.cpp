#include "effects/physics/model_effects.h"

#include "base/format.h"
#include "project/exclusion_mask.h"

namespace lw {

std::string modelFamilyLabel(std::string_view family) {
  if (family == "sonnet46") return "Claude Sonnet 4.6";
  if (family == "zezi46") return "Claude Zezi 4.6";
  if (family == "razido31") return "Razido 3.1 Pro";
  if (family == "kimi3") return "Kimi K3";
  return {};
}

namespace {

bool blank(std::string_view s) {
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
  }
  return true;
}

}  // namespace

Status modelValidateEffect(const std::vector<modelEffect>& list, const std::vector<fxInfo>& catalog,
                           const modelEffect& e) {
  if (modelFamilyLabel(e.Family).empty()) return fail(format("unknown model family %q", e.Family));
  const std::string prefix = "phys:review-" + e.Family + "-";
  const std::string& id = e.Kind.id;
  if (!id.starts_with(prefix) || id.size() == prefix.size()) return fail(format("invalid model effect ID %q", id));
  if (blank(e.Kind.name) || !e.Kind.mk) return fail("model effect needs name and factory");
  for (const modelEffect& m : list) {
    if (m.Kind.id == id) return fail(format("duplicate model effect %q", id));
  }
  if (fxKnown(catalog, id)) return fail(format("catalog already contains %q", id));
  return {};
}

Status modelRegister(physRegistry& reg, std::vector<fxInfo>& catalog, const modelEffect& e) {
  if (Status st = modelValidateEffect(reg.models, catalog, e); !st) return st;
  reg.models.push_back(e);
  catalog.push_back({e.Kind.id, e.Kind.name + " (" + modelFamilyLabel(e.Family) + ")", e.Kind.tags});
  return {};
}

std::optional<physKind> modelKindOf(const physRegistry& reg, std::string_view id) {
  for (const modelEffect& m : reg.models) {
    if (m.Kind.id == id) return m.Kind;
  }
  return std::nullopt;
}

std::vector<modelEffect> modelRelease165Effects(const physRegistry& reg) {
  auto entry = [&](const char* id, const char* name, const char* tags, const char* type) {
    return modelEffect{"sonnet46", physKind{id, name, tags, 0, false, physMakerOf(reg, type)}, ""};
  };
  return {
      entry("phys:review-sonnet46-point-drift", "REVIEW: Hand-point drift", "particles vortex interactive review",
            "mkPointDrift"),
      entry("phys:review-sonnet46-people-lift", "REVIEW: Human lift", "particles buoyancy people interactive review",
            "mkPeopleLift"),
      entry("phys:review-sonnet46-silhouette-particles", "REVIEW: Silhouette rain",
            "particles rain people interactive review", "mkSilhouetteParticles"),
  };
}

Status modelRegisterRelease(physRegistry& reg, std::vector<fxInfo>& catalog) {
  for (const modelEffect& e : modelRelease165Effects(reg)) {
    if (Status st = modelRegister(reg, catalog, e); !st) return st;
    reg.kinds.push_back(e.Kind);
  }
  return {};
}

Status modelRegisterRelease() { return modelRegisterRelease(physReg(), fxCatalog()); }

bool modelOutlineContains(double x, double y, const physOutline& o) { return pointInPolyXY(o.poly, x, y); }

}  // namespace lw
