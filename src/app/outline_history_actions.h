// The outline history as the control window offers it: the drop-down rows, picking a row, and restoring a
// version into the open project (its outlines are added under fresh ids, then the project is saved; a
// failed save puts the project back as it was).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "project/custom_objects.h"

namespace lw {

class App;

struct OutlineHistoryRows {
  std::vector<std::string> items;  // row texts
  std::vector<std::string> ids;    // version ids; empty for rows that are not versions
};

OutlineHistoryRows outlineHistoryDropData(App& app);
// Row `row` of the drop-down whose texts and ids are given was picked.
void outlineHistoryPick(App& app, const std::vector<std::string>& items, const std::vector<std::string>& ids, int row);
// Asks, then restores the version.
void outlineHistoryRestore(App& app, const std::string& id, const std::string& label);
// Adds the set's outlines to the open project and saves it to the current project path.
Status outlineHistoryApply(App& app, const std::filesystem::path& folder, const std::string& id,
                           const customObjectSet& set);

}  // namespace lw
