// The effect catalogue: the one ordered list of every effect a user can pick. It is filled once during
// start-up (built-in rows, the simulated-effect rows, then each family's registration step in a fixed
// order) and frozen before any reader task starts; afterwards any thread may read it without a lock.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

// One catalogue row. Ids are ASCII, case-sensitive, compared byte for byte. Tags are space-separated
// lower-case words (some families put a phrase here; every word still counts as a tag).
struct fxInfo {
  std::string id;
  std::string name;
  std::string tags{};
};

class FxCatalog {
 public:
  // Appends a row at the end. Only during start-up: appending to a frozen catalogue is a bug.
  void append(fxInfo row);
  void append(std::string id, std::string name, std::string tags) {
    append(fxInfo{std::move(id), std::move(name), std::move(tags)});
  }
  void freeze() { frozen_ = true; }
  bool frozen() const { return frozen_; }

  const std::vector<fxInfo>& rows() const { return rows_; }
  std::size_t size() const { return rows_.size(); }
  // The first row with exactly this id, or null. The empty id is never found.
  const fxInfo* find(std::string_view id) const;
  bool known(std::string_view id) const { return find(id) != nullptr; }

 private:
  std::vector<fxInfo> rows_;
  bool frozen_ = false;
};

// The program's catalogue. Start-up fills it through fxCatalogForStartup() and then freezes it.
const std::vector<fxInfo>& fxCatalog();
const FxCatalog& fxCatalogRows();
FxCatalog& fxCatalogForStartup();
// Whether any row has exactly this id (false for the empty id).
bool fxKnown(std::string_view id);

// The 82 built-in rows, always first, in their fixed order.
std::span<const fxInfo> fxBuiltinRows();

// A room-engine or shader-library effect as the engines' tables give it.
struct fxEngineDef {
  std::string_view ID;
  std::string_view Name;
};

// The catalogue's own registration step for the Dedorud and Zodiru room engines and the Rodurev shader
// library: each table in turn, rows in table order; an id already in the catalogue (or added earlier in
// this step) gets no second row.
void fxCatalogExtras(FxCatalog& cat, std::span<const fxEngineDef> chimera, std::span<const fxEngineDef> carbon,
                     std::span<const fxEngineDef> rodurev);

}  // namespace lw
