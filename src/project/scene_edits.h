// Saved scene edits: the whole scene list of a project kept in a side file under the data folder's
// native-maps folder, preferred at load time while it is newer than the project file; and the scene list
// changes the scene editor makes.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/error.h"
#include "project/project.h"

namespace lw {

// <data>/native-maps/<project file name without extension>.scenes.json
std::filesystem::path scenesPath(const std::filesystem::path& dataDir, const std::filesystem::path& projectPath);

// True when the project file cannot be inspected; false when the side file cannot; otherwise whether the
// side file was modified strictly later than the project file.
bool sidecarNewer321(const std::filesystem::path& projectPath, const std::filesystem::path& sidePath);

// Writes an already encoded scene list to the side file (creating native-maps when missing); logs and
// returns a write failure.
Status writeScenesFile(const std::filesystem::path& sidePath, std::string_view encoded);

// Encodes a scene list for the side file; logs and returns an encoding failure.
Result<std::string> encodeScenesForSave(const List<Scene>& scenes);

// The restyle style table, filled at start-up by the room restyle effects: its size, each style's stored
// name and its current label.
struct RestyleNames {
  std::function<int()> count;
  std::function<std::string(int)> storedName;
  std::function<std::string(int)> label;
};
void setRestyleNames(RestyleNames names);

// Renames "Restyle: <stored name>" scenes to "Restyle: <current label>" for their restyle assignment.
void refreshRestyleSceneNames(List<Scene>& scenes);

// Replaces the project's scenes with the saved edits when the side file is newer than the project file and
// holds at least one scene; returns the number loaded (0 when nothing changed).
std::size_t loadSavedScenesFile(Project& p, const std::filesystem::path& projectPath,
                                const std::filesystem::path& sidePath);

// Scene editor changes on a scene list. Each returns nothing when the index is not a valid scene.
// Adds delta seconds to the scene's duration, at least 5 s; returns the new duration.
std::optional<double> adjustSceneDuration(Project& p, std::size_t index, double delta);
// Appends a copy (assignments only) named "<name> copy" with the first unused id of the form "ed<N>",
// starting at the scene count plus one; returns the new scene's index.
std::optional<std::size_t> copySceneAsNew(Project& p, std::size_t index);
// Removes the scene unless it is the only one; returns the removed scene's name.
std::optional<std::string> deleteScene(Project& p, std::size_t index);

}  // namespace lw
