// The effect catalogue: the one ordered list of every effect a user can pick. It is filled once during
// start-up (the built-in rows, one row per simulated kind, then each family's registration step in a
// fixed order) and only read afterwards, by any thread, without a lock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lw {

// One catalogue row. Ids are ASCII, case-sensitive, compared byte for byte; tags are space-separated
// lower-case words (some families put a phrase here; every word still counts as a tag).
struct fxInfo {
  std::string id, name, tags;
  bool operator==(const fxInfo&) const = default;
};

// The process-wide catalogue. Written only by the start-up registrations.
std::vector<fxInfo>& fxCatalog();

// The 82 built-in rows that start the list, in their fixed order.
std::vector<fxInfo> fxBuiltinRows();

// The first row with exactly this id, or null; ids are not unique across the list, and the empty id is
// never found.
const fxInfo* fxFind(const std::vector<fxInfo>& catalog, std::string_view id);
// Whether any row has exactly this id; the empty id is never known.
bool fxKnown(const std::vector<fxInfo>& catalog, std::string_view id);
inline bool fxKnown(std::string_view id) { return fxKnown(fxCatalog(), id); }

}  // namespace lw
