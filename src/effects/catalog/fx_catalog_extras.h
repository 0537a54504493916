// The catalogue's own registration step for the two room engines and the shader library.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "effects/core/fx_catalog.h"

namespace lw {

// A room-engine or shader-library effect as the engines' tables give it.
struct fxEngineDef {
  std::string_view ID;
  std::string_view Name;
};

// The Dedorud table, then the Zodiru table, then the Rodurev table, rows in table order; an id already in
// the catalogue (or added earlier in this step) gets no second row.
void fxCatalogExtras(std::vector<fxInfo>& cat, std::span<const fxEngineDef> chimera,
                     std::span<const fxEngineDef> carbon, std::span<const fxEngineDef> rodurev);

}  // namespace lw
