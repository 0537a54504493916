#include "effects/catalog/phys_kinds.h"

#include <stdexcept>

namespace lw {

void PhysKinds::append(physKind k) {
  if (frozen_) throw std::logic_error("simulation kind registered after start-up: " + k.id);
  rows_.push_back(std::move(k));
}

const physKind* PhysKinds::find(std::string_view id) const {
  for (const physKind& k : rows_) {
    if (k.id == id) return &k;
  }
  return nullptr;
}

namespace {
PhysKinds& theKinds() {
  static PhysKinds* k = new PhysKinds;
  return *k;
}
}  // namespace

const PhysKinds& physKinds() { return theKinds(); }
PhysKinds& physKindsForStartup() { return theKinds(); }
const physKind* physKindOf(std::string_view id) { return theKinds().find(id); }

std::vector<fxInfo> buildPhysCatalog(const PhysKinds& kinds) {
  std::vector<fxInfo> out;
  out.reserve(kinds.size());
  for (const physKind& k : kinds.rows()) out.push_back(fxInfo{k.id, k.name, k.tags});
  return out;
}

}  // namespace lw
