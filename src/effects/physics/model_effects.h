// The model effect registry: simulations contributed by outside model families. Each entry is checked at
// start-up, recorded with its family, added to the effect catalogue under its family's label and added to
// the simulation registry under its plain name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "effects/core/fx_catalog.h"
#include "effects/physics/phys_grid.h"
#include "effects/physics/phys_kinds.h"

namespace lw {

// The display label of a model family; empty for an unknown family.
std::string modelFamilyLabel(std::string_view family);

// Checks a candidate against the current list and catalogue.
Status modelValidateEffect(const std::vector<modelEffect>& list, const std::vector<fxInfo>& catalog,
                           const modelEffect& e);

// Validates, then appends the entry to reg's model list and a catalogue row "name (label)". A rejected
// entry changes nothing.
Status modelRegister(physRegistry& reg, std::vector<fxInfo>& catalog, const modelEffect& e);

// The kind of the first entry with exactly this id.
std::optional<physKind> modelKindOf(const physRegistry& reg, std::string_view id);

// The entries of the current release, a fresh list on each call; constructors bound to reg's type table.
std::vector<modelEffect> modelRelease165Effects(const physRegistry& reg);

// Start-up step: registers every release entry and appends its kind to the simulation registry. An error
// is fatal to start-up (the list is fixed, so it means the list itself is wrong).
Status modelRegisterRelease(physRegistry& reg, std::vector<fxInfo>& catalog);
Status modelRegisterRelease();  // on the process-wide registry and catalogue

// Whether the normalised point lies inside the outline's polygon (even-odd rule).
bool modelOutlineContains(double x, double y, const physOutline& o);

}  // namespace lw
