// Loading and saving project files, the save hooks other features take part through, and the temporary
// deactivation of a mismatched calibration (the live project plays uncalibrated while every save still
// writes the calibration that is on disk).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/error.h"
#include "project/project.h"

namespace lw {

// Reads a project file (falling back to its .bak copy when the file is damaged) and fills the defaults
// that older or hand-made files lack. Saved scene edits and other side files are the caller's business.
Result<Project> loadProject(const std::filesystem::path& path);

// Fills defaults, each only for the exact value zero.
void fillProjectDefaults(Project& p);

// The process-wide project save lock. Held for the whole of a save; also taken by features that change
// assignment values the save hooks restore (the beat director) and by writers of their own encodings.
std::mutex& projectSaveLock();

using ProjectHook = std::function<void(Project&)>;
// The post-save hook gets the bytes the save encoded (shared, so it can keep them without a copy; decoding
// them, when it needs the record, is its own business off the saving thread), the path and the write result.
using PostSaveHook = std::function<void(const std::shared_ptr<const std::string>& bytes,
                                        const std::filesystem::path& path, const Status& writeResult)>;

// Save hook slots, filled once during start-up. The post-save hook runs with the save lock held and must
// not save.
void setPreEncodeHook(ProjectHook h);
void setPostEncodeHook(ProjectHook h);
void setPostSaveHook(PostSaveHook h);

// True when both outlines have the same number of points with exactly equal coordinates (NaN never equal).
bool sameSurfaceGeometry(const Points& poly, const Points& quad, const Points& otherPoly, const Points& otherQuad);

// The deactivated shape: map mode "identity", pairs absent (an empty list present does not count), local
// off and no surface calibration.
bool deactivatedShape(const Project* p);

// Keeps the project's map and surface list as they are now, for later saves of this same record.
void stashDeactivatedMap(const Project* p);

// Switches the project to the uncalibrated map in memory only: stash, identity mode, no pairs, no local
// fit, no surface calibration. The caller holds the player's lock and marks the renderer's plans stale.
void deactivateProjectMapping(Project& p);

// The record to encode when saving p: nullopt means p itself; otherwise a copy carrying the stashed map
// and the stashed calibration of every surface whose outline is unchanged.
std::optional<Project> authoritativeForSave(const Project& p);

// Whether the deactivation stash currently belongs to this record.
bool deactivationStashHeldBy(const Project& p);

// Empties the deactivation stash when it belongs to this record: for a record whose whole content was
// replaced (a fresh reset, a recovered setup), whose next save must not bring the stashed map back.
void dropDeactivationStash(const Project& p);

}  // namespace lw
