// The effect catalogue: the one ordered list of every effect a user can pick. Families append their rows
// during their start-up registration steps; after start-up the list is only read, without a lock.
//
// Stand-in: only the row type, the list and the lookup are here; the built-in rows and the catalogue's own
// start-up steps come with the catalogue itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lw {

// One catalogue row.
struct fxInfo {
  std::string id, name, tags;
  bool operator==(const fxInfo&) const = default;
};

// The process-wide catalogue. Written only by the start-up registrations.
std::vector<fxInfo>& fxCatalog();

// The catalogue's built-in rows, which start the list. Stand-in: empty until the catalogue brings them.
std::vector<fxInfo> fxBuiltinRows();

// Whether any row has exactly this id; the empty id is never known.
bool fxKnown(const std::vector<fxInfo>& catalog, std::string_view id);
inline bool fxKnown(std::string_view id) { return fxKnown(fxCatalog(), id); }

}  // namespace lw
