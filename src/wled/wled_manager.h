// The lights manager: the one way to a controller's lights. It holds the lights settings, the found and
// selected controllers, the plan, the arming switch, the restore point of the light session and the one
// light job; every light change passes its gate, and every session ends handed back or with its record
// kept for a later recover or discard.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/json.h"
#include "base/settings.h"
#include "base/task.h"
#include "wled/wled_client.h"
#include "wled/wled_discover.h"
#include "wled/wled_errors.h"
#include "wled/wled_feed.h"
#include "wled/wled_operation.h"
#include "wled/wled_policy.h"
#include "wled/wled_profile.h"
#include "wled/wled_sync.h"
#include "wled/wled_themes.h"

namespace lw {

// What the heartbeat last found about the selected controller.
struct WLEDLive {
  std::string State;  // "connected", "unreachable", "driving" or empty
  WLEDTime LastOK;
  std::string Detail;
  std::string Program;
  bool StateKnown = false;
  bool Power = false;
  int Bri = 0;
  int Segments = 0;
  std::string IP;
  int LatencyMs = 0;
};

template <class IO>
void jsonFields(IO& io, WLEDLive& l) {
  io("state", l.State, json::omitEmpty);
  io("last_ok", l.LastOK);
  io("detail", l.Detail, json::omitEmpty);
  io("program", l.Program, json::omitEmpty);
  io("state_known", l.StateKnown, json::omitEmpty);
  io("power", l.Power, json::omitEmpty);
  io("bri", l.Bri, json::omitEmpty);
  io("segments", l.Segments, json::omitEmpty);
  io("ip", l.IP, json::omitEmpty);
  io("latency_ms", l.LatencyMs, json::omitEmpty);
}

// The page's snapshot of the manager, copied under one hold of the state lock.
struct WLEDStatus {
  bool Scanning = false;
  std::vector<WLEDDevView> Devices;
  std::shared_ptr<const WLEDProfile> Profile;
  bool Armed = false;
  std::string Mode;
  std::string Notice;
  std::string LastErr;
  std::vector<std::string> Themes;
  std::vector<std::string> PlanNotes, PlanSkipped;
  std::vector<std::string> Caveats;
  bool HasRestorePoint = false;
  std::string RestoreErr;
  bool RecoveryPending = false;
  WLEDLive Live;
  bool FeedRunning = false;
  bool HasPlan = false;
};

// The show frame source of a sync: the latest picture and whether there is one.


class WLEDManager : public std::enable_shared_from_this<WLEDManager> {
 public:
  using PersistFn = std::function<Status(const std::string&)>;
  using Job = std::function<Status(const CancelToken&)>;

  WLEDManager(WLEDSampleFn sample, WLEDSettings s, Clock& clock);

  // Set by the page after construction, before any operation.
  PersistFn OnPersist;
  WLEDSampleFn Sample;
  std::shared_ptr<WLEDFeed> Feed;
  // Where discovery and the typed-address check meet the network (tests point them at loopback).
  WLEDDiscoverEnv discoverEnv;

  // Session gate and hand-back.
  void Arm();
  Status StopAll(const CancelToken& ctx);
  Status Discard(const CancelToken& ctx = {});
  Status recordOverlayIP(std::string_view local);
  std::function<Status(const CancelToken&)> overlaySendGuard();

  // Discovery, selection, recovery and status.
  std::vector<WLEDFound> Scan(const CancelToken& ctx, bool sweep);
  Result<std::shared_ptr<const WLEDProfile>> Select(const CancelToken& ctx, const std::string& mac);
  Result<std::shared_ptr<const WLEDProfile>> SelectIP(const CancelToken& ctx, std::string_view typed);
  Status Recover(const CancelToken& ctx);
  // The page's snapshot (the name Status is the result type here).
  WLEDStatus statusSnapshot() const;
  int SyncModeIndex() const;
  void CycleSyncMode(int n);

  // Theme runs.
  Result<WLEDPlan> BuildPlan(std::string_view themeID);
  Status Preview(const CancelToken& ctx, int index);
  Status StartLocal(const CancelToken& ctx);
  Result<WLEDSeason> StartAuto(const CancelToken& ctx, Clock::WallTime when);
  Status StartSync(const CancelToken& ctx, WLEDSyncOpts opts);

  // Heartbeat and the stop at exit.
  void restartHeartbeat();
  void stopHeartbeat();
  Status Shutdown(const CancelToken& ctx);
  void markDriving();

  // The page's side: its dormant switch and the settings it saves (always without the recovery record,
  // which lives in the recovery file alone).
  void setDormant(bool d);
  WLEDSettings settings() const;

  // Inner steps shared by the operations (the "Owned" ones expect the operation lock held).
  Result<wledOperationPtr> claimOperation(const CancelToken& ctx, const std::string& mode);
  Status beginOwned(const CancelToken& ctx, bool overlay);
  Status persistLocked();
  void noteApplied(const json::Value& state);
  Error fail(Error e);
  void runOwned(const wledOperationPtr& op, Job job, const std::string& mode);
  void stopRunner();
  Status stopOwned(const CancelToken& ctx);

  // The heartbeat period; zero means 5 s. Tests shorten it.
  void setHeartbeatEvery(Clock::Duration d);

 private:
  friend class wledOperation;
  struct StopGuard;
  Result<wledOperationPtr> gate(const CancelToken& ctx, const std::string& mode,
                                std::unique_lock<std::mutex>& op);
  Result<std::shared_ptr<const WLEDProfile>> selectOwned(const CancelToken& ctx, const std::string& mac);
  Status stopEntry(const CancelToken& ctx, std::unique_lock<std::mutex>& op);
  void stopLeave(std::unique_lock<std::mutex>& op);
  void stopHeartbeatOwned();
  void heartbeatLoop(CancelToken ctx, std::shared_ptr<Signal> done, std::shared_ptr<WLEDClient> c);
  void heartbeatOnce(const CancelToken& ctx, const std::shared_ptr<WLEDClient>& c, int& failures);
  std::string wledProgram(const CancelToken& ctx, WLEDClient& c, const WLEDState& st);
  std::optional<std::map<std::string, std::string>> wledPresetNames(const CancelToken& ctx, WLEDClient& c);

  Clock& clock_;
  std::mutex opMu;  // the operation lock, before mu
  mutable std::mutex mu;  // the state lock
  // The following fields are protected by mu.
  bool dormant = false;
  int stopping = 0;
  WLEDSettings S;
  std::vector<WLEDFound> found;
  std::shared_ptr<WLEDClient> client;
  std::shared_ptr<const WLEDProfile> profile;
  std::optional<WLEDPlan> plan;
  bool armed = false;
  std::optional<WLEDRestorePoint> rp;
  std::function<void()> cancel;
  std::shared_ptr<Signal> done;
  std::shared_ptr<WLEDSync> sync;
  std::string mode;
  std::string lastErr;
  bool scanning = false;
  std::string restoreErr;
  int playIdx = 0;
  int playCount = 0;
  json::Value lastState;
  WLEDTime lastAt;
  std::string customAnim;
  std::string persistErr;
  std::function<void()> hbCancel;
  std::shared_ptr<Signal> hbDone;
  Clock::Duration hbEvery{};
  WLEDLive live;
  std::optional<std::map<std::string, std::string>> presetNames;
  Clock::TimePoint presetsAt{};

  std::mutex hbMu;  // heartbeat start and stop, before mu
};

std::shared_ptr<WLEDManager> NewWLEDManager(WLEDSampleFn sample, WLEDSettings s, Clock& clock = realClock());

// The status line of a live record, and a short age of a time.
std::string wledLiveLine(const WLEDLive& l, Clock& clock = realClock());
std::string wledAgo(const WLEDTime& t, Clock& clock = realClock());

// The six fixed caveat lines of the status snapshot.
const std::vector<std::string>& wledCaveats();

}  // namespace lw
