// The control window's reach into the application and into subsystems that are not built yet: one table
// of service slots, grouped per subsystem, filled from the application's registration list at start-up.
// An empty slot is never silent: a command whose slot is empty logs that the feature is not available in
// this build yet, and a status it feeds reads "not available in this build".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lw {

class Player;

// What the layout pass and the status line read of the show, copied under the player's lock.
struct ShowSnapshot {
  bool hasProject = false;
  std::vector<std::string> sceneLines;  // display names
  std::vector<double> durations;
  std::vector<bool> skip;
  int current = 0;
  bool paused = false, blackout = false, held = false;
  double elapsed = 0, duration = 0;  // the current scene's clock, seconds
  double lastMs = 0;
  double renderScale = 1;
  std::string mapMode;
  double roughRms = 0, roughHold = 0;
  bool badCal = false;
  std::size_t pairs = 0, surfaces = 0;
  bool uncalibratedShow = false;
};
ShowSnapshot showSnapshotOf(Player& pl);


struct TopShowState {
  std::string button = "Pause show";
  std::string status;
  bool enabled = true;
};

struct UiServices {
  struct Show {
    std::function<std::shared_ptr<Player>()> player;
    std::function<ShowSnapshot()> snapshot;  // empty: read from the player
    std::function<TopShowState()> topShowState;
    std::function<bool()> projectorOpen;
    std::function<std::string()> projectPath;  // where the shown project is saved
  } show;
  struct Notices {  // the rotating banner's sources; empty text or nullopt: no notice
    std::function<std::optional<std::string>()> updateVersion;
    std::function<bool()> updateOnClose, updateDismissed;
    std::function<std::optional<std::vector<std::string>>()> lastTest;  // Verdict, Why, Next
    std::function<std::string()> lastGoodNote, seasonNotice;
    std::function<int()> freshState;  // 0 when nothing to say
    std::function<bool()> setupNaming;
    std::function<std::string()> setupNameDraft;
    std::function<bool()> clearUndoAvailable, outUndoAvailable, lastGoodExists;
    std::function<bool()> setupRunning;  // a guided run works
  } notices;
  struct System {
    std::function<bool()> simpleMode, noMonitor, safeMode, indoor, textBig;
    std::function<bool()> updateFixBusy;  // the repair run is active: every command waits
    std::function<std::vector<std::string>()> monitorLines;
    std::function<std::vector<double>()> monitorFracs;
    std::function<std::string()> monitorStatus;
    std::function<std::string()> appVersion;
  } system;
  struct Calibration {
    std::function<void()> pauseResumeCurrent;    // the top bar's pause and resume
    std::function<void()> recoverArchivedSetup;  // newest rig archive
    std::function<void()> stopAllCalibrations;
    std::function<void(int)> rejectDepthProposal;
    std::function<void()> revertLastGood;  // "Revert good"
  } calibration;
  struct Status {  // the status line's optional parts
    std::function<double()> musicBpm;               // 0: not listening
    std::function<std::string()> cameraJob;         // "" none
    std::function<double()> captureGauge;           // <= 0: none
    std::function<std::string()> aiStatus;
    std::function<bool()> roomTooBright;
  } status;
  // Drop-down lists: the item chosen in the open list of drop-down id.
  std::function<void(long long id, int item)> pickDrop;
  // Hooks offered a click before the usual routing: the Local AI page's buttons, then image cards.
  std::function<bool(long long id)> localAiClick, imageCardClick;
  // The row clicked in the list of extra daily start times.
  std::function<void(int row)> selectExtraStart;
  // Page-leave hooks, keyed by page name: what stops when that page is left.
  std::function<void(const std::string& left, const std::string& entered)> pageLeft;
};

UiServices& uiServices();
// The show as the snapshot slot, else the player, reports it; an empty snapshot without either.
ShowSnapshot currentShow();

// The one line a command logs when its feature is not in this build.
void logNotAvailable(const std::string& feature);
inline constexpr const char* kNotAvailableStatus = "not available in this build";

}  // namespace lw
