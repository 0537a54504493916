// Calls the project switch and the scene editor make into subsystems that are not built yet. Each slot is
// filled at start-up from the registration list once its subsystem exists; an empty slot does nothing (or
// answers as noted), so the switch runs its steps in order either way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "effects/core/fx_catalog.h"
#include "project/project.h"

namespace lw {

class Player;
struct AutoDetectHandoff;  // the automatic-detection hand-off record (control window)

// One choice of the scene editor (catalogue rows are fxInfo, effects/core/fx_catalog.h).
struct fxChoice {
  std::string id, name;
};

struct NeighbourServices {
  // Spatial audio: false only when its clean-up is still pending (empty: true).
  std::function<bool(const std::string& reason)> spatialAudioStop;
  std::function<void()> dualCancel;
  std::function<void(std::size_t index, const AutoDetectHandoff& handoff)> loadAutoDetectProject;
  // Modal information box (empty: the title and text go to the log).
  std::function<void(const std::string& title, const std::string& text)> inform;
  std::function<bool()> camJobRunning;  // empty: no camera job
  std::function<void()> directorCancel;
  std::function<void()> visionDiagnosticCancel;
  std::function<void()> showAudioInvalidate;
  std::function<void()> viewerClearProject;
  // Room player binding for room correction (the app's pl is set by the switch itself).
  std::function<void(const std::shared_ptr<Player>&)> bindActiveRoomPlayer;
  std::function<std::uint64_t(const std::shared_ptr<Player>&)> playerRoomProjectGeneration;
  std::function<void(std::uint64_t gen)> bindRoomCorrectionProject;
  std::function<void(const std::vector<std::string>& ids)> fxMarkRanList;
  std::function<void(int state, std::uint64_t fingerprint)> freshSet;
  std::function<void()> freshLoadEvent;
  std::function<void(const std::filesystem::path& contentDir)> wireFxTagsFromCatalog;
  std::function<void(Project& p, const std::filesystem::path& path)> applyOverlay;
  // Per-surface calibration loading and the freshness check of a confirmed carried calibration, used by the
  // calibration restore and the last-good revert (empty: nothing happens).
  std::function<void(Project& p, const std::filesystem::path& path)> loadSurfaceCal;
  std::function<void()> freshnessAfterCarry;
  std::function<void(Project& p, const std::string& photocam)> applyCovFlags;
  std::function<void(Project& p)> safeModeShow;
  std::function<void()> reliefRebuild;
  std::function<void()> objiqOnLoad;
  std::function<bool(const std::string& photocam, const std::string& camera)> zeziPhotoCamMismatch;
  std::function<bool(const std::string& photocam, const std::string& acceptedFor, std::size_t surfaces,
                     const std::string& camera)>
      zeziNeedsProvenanceAsk;
  // The control window's current-job text: the running guided job, empty when idle (empty slot: idle).
  std::function<std::string()> currentJob;

  // Scene editor.
  std::function<std::vector<fxInfo>()> catalogue;
  std::function<bool(const std::string& id)> releaseHiddenPhysID;
  std::function<std::vector<fxChoice>(std::vector<fxChoice>)> seasonFilterChoices;  // empty: keep all
  std::function<bool(const std::filesystem::path& folder, const std::string& name)> seasonFileOK;  // empty: yes
  std::function<bool(const std::string& name)> isVideoName;     // empty: .webm .mp4 .m4v .mov, any case
};

bool defaultIsVideoName(const std::string& name);

// Effect look from the editor's four look indexes: speed, scale, intensity and angle tables, reverse flag;
// an index outside a table takes its first value.
Assign effectParams(int speedIdx, int scaleIdx, int intenIdx, int angleIdx, bool reverse, Assign a);

}  // namespace lw
