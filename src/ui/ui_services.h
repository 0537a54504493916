// The control window's reach into the application and into subsystems that are not built yet: one table
// of service slots, grouped per subsystem, filled from the application's registration list at start-up.
// An empty slot is never silent: a command whose slot is empty logs that the feature is not available in
// this build yet, and a status it feeds reads "not available in this build".
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lw {

class CancelToken;
class Player;
struct PageLayoutKit;
class SettingsStore;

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
    std::function<bool()> liveViewOn;          // the preview shows the webcam (empty: no)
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
  // Hooks offered a click before the usual routing: the Local AI page's buttons, then image cards.
  std::function<bool(long long id)> localAiClick, imageCardClick;
  // The row clicked in the list of extra daily start times.
  std::function<void(int row)> selectExtraStart;
  // The camera quality test for the Camera test page: start (ignored while a test runs), use the winner.
  struct CameraTest {
    std::function<void()> start, useWinner;
  } cameraTest;
  // A wheel turn over the preview rectangle (left, top, width, height); true when it zoomed the live view.
  std::function<bool(int delta, int x, int y, int left, int top, int width, int height)> previewWheel;
  // Page-leave hooks, keyed by page name: what stops when that page is left.
  std::function<void(const std::string& left, const std::string& entered)> pageLeft;

  // The settings record the window's switches and choices write (null: the process-wide store).
  SettingsStore* settings = nullptr;
  // Keyboard: the pages and features keys and typed characters reach.
  struct Keys {
    std::function<bool(int vk, bool repeat)> libraryCycle;  // true when it took the key
    std::function<void(int vk)> effectBrowserKey;  // Space, Left, Right, X on the Effects page (not repeats)
    std::function<bool()> outlineDrawMode, outlineGesture;
    std::function<void(int dx, int dy, bool shift)> outlineNudge;
    std::function<std::function<void(int step)>(int page)> previewStepper;  // empty result: none
    std::function<void(int ch)> setupNameKey;
    std::function<bool()> timelineTitleEditing;
    std::function<void(int ch)> timelineTitleKey;
    std::function<int()> aiVideoTyping;  // 0 none, 1 the video prompt, 2 the server, 3 the prompt writer
    std::function<void(int field, int ch)> aiVideoKey;
    std::function<std::pair<std::string, bool>(int ch)> typeCity;  // (text, finished)
    std::function<void(const std::string& city)> geocodeCity;    // starts the lookup in the background
    std::function<std::string()> clipboard;                       // empty: the system clipboard
  } keys;
  // Drop-down choices and the settings page's actions that other subsystems carry out.
  struct Choices {
    // Page pick functions offered every choice first, in order; true when one took it.
    std::vector<std::function<bool(long long id, int item)>> pagePicks;
    // Actions of single drop-downs by id (the chosen item); a missing one logs that it is not available.
    std::map<long long, std::function<void(int item)>> actions;
    // The season-fitting entries (their indices) of the show presets (0), AI Studio styles (1), show themes
    // (2) and ready-made shows (3).
    std::function<std::vector<int>(int list)> seasonIndices;
    std::function<bool(const std::string& contentKey)> seasonContentOK;  // empty: everything fits
    // (id, display name) tables of the detection AI; empty slots: the built-in names.
    std::function<std::vector<std::pair<std::string, std::string>>()> detectors, maskers, outlineThemes;
    std::function<std::vector<std::string>()> orModelNames;
    std::function<void()> stopDetectionSidecar, personGateEnsure;
    std::function<void(bool force)> localStatusRefresh;
    std::function<std::string()> effectiveAIProvider;  // empty: the stored provider, "razido" when unset
    std::function<bool()> kioskOn;
    std::function<void(bool on)> kioskSet;
    std::function<void()> keepTokenToggle;  // the control socket's keep-the-same-token switch
    std::function<void()> armShowPhoto;     // the next rendered frame is saved
  } choices;
  // What the settings switches and buttons reach in other subsystems.
  struct SettingsActions {
    std::function<void()> safeModeShow;  // rewrites the current project's scenes into their safe forms
    std::function<void(bool on)> gpuPresentApply, audioToggle;
    std::function<bool()> audioOn;
    std::function<std::string()> selectedEffect;  // the page's selected effect id, "" none
    std::function<void(int field)> keyTest;       // runs in the background
    std::function<void()> keyTestAll;
    std::function<void()> copyPictures;
    std::function<std::vector<std::string>()> makerDocs;  // the maker reference documents, at most six
    // The speaker settings section of the Settings page: lays itself out from kit.row and moves it below.
    std::function<void(PageLayoutKit& kit)> speakerSection;
    // The Content & system page: the six media packs' installed flags, the meaning search's state, and the
    // seasonal media, media check and pack feed status lines.
    std::function<std::vector<bool>()> packsInstalled;
    std::function<bool()> embedReady;
    std::function<std::vector<std::string>()> contentLabels;
  } settingsActions;
  // Content syncs, downloads and the phone remote.
  struct Content {
    using Sync = std::function<void(const CancelToken& cancel, const std::filesystem::path& contentDir)>;
    Sync hwAutoRun, beatLoopsAutoRun, packFeedAutoRun;
    std::filesystem::path contentDir;  // the data folder's "content" (set at start-up)
    // Installs the content fetchers' progress hook (done, total); an empty function removes it.
    std::function<void(std::function<void(long long done, long long total)>)> setProgressHook;
    std::function<std::string()> dlStatusText;
    // Starts or stops the phone remote server: its links, or the reason it could not start.
    std::function<std::vector<std::string>(bool on, std::string& error)> lanRemoteSet;
  } content;
};

UiServices& uiServices();
// The settings store the window writes.
SettingsStore& uiSettings();
// The show as the snapshot slot, else the player, reports it; an empty snapshot without either.
ShowSnapshot currentShow();

// The one line a command logs when its feature is not in this build.
void logNotAvailable(const std::string& feature);
// Runs fn, or logs that feature is not available when the slot is empty.
void runSlot(const std::function<void()>& fn, const std::string& feature);
// Sets a switch another subsystem owns to the opposite of its reading (no reading counts as off).
void flipSlot(const std::function<bool()>& on, const std::function<void(bool)>& set, const std::string& feature);
inline constexpr const char* kNotAvailableStatus = "not available in this build";

}  // namespace lw
