// The painter of one project's scenes: its plan cache per frame size and render scale with the background
// rebuild after every invalidation, the scan inverse it shares between plans, and its mask pictures.
//
// Lock order: the player's mutex, then plansMu, then the scan-inverse and picture locks. The background
// rebuild never holds the player's mutex and plansMu together.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/homography.h"
#include "base/task.h"
#include "effects/core/fx_catalog.h"
#include "effects/core/fx_live.h"
#include "project/project.h"
#include "render/beat_loop.h"
#include "render/frame.h"
#include "render/frame_profiler.h"
#include "render/plan.h"
#include "render/plan_notes.h"
#include "render/scene_preview.h"

namespace lw {

struct scanInverse;
struct maskImg;
struct learnedObjectSnapshot;
struct Frame;
class PictureCache;
struct RGBAPicture;
struct seqFrame;
class RowDispatcher;
class OutputStage;
struct VideoFrame;
class VidSrc;
using VidSrcPtr = std::shared_ptr<VidSrc>;

using PlanList = std::shared_ptr<std::vector<plan>>;

// Which plans produced the latest painted frame, for the hover editor.
struct hoverRenderLineage {
  std::uint64_t renderer = 0;  // the renderer's serial
  const Project* project = nullptr;
  const Frame* frame = nullptr;
  std::uint64_t gen = 0;
  PlanList plans;
  std::uint64_t rev = 0;
  planKey key;
};

// One opened (or failed) video of the renderer. A failed open is tried again after a growing pause.
struct VideoEntry {
  VidSrcPtr src;
  std::string lastErr;  // the failure last logged for this reference
  Clock::TimePoint retryAt{};
  Clock::Duration backoff{};
};
using VideoMap = std::map<std::string, VideoEntry>;

// Closes every source of a detached map (empty entries are skipped).
void closeDetachedVideos(const VideoMap& vids);

// What plan building takes from the project, copied so the build can run while the project changes.
struct ProjectSnapshot {
  std::vector<Surface> surfaces;  // empty when the copy failed
  std::optional<Error> copyError;
  MapCfg map;
  SceneSize scene;
  std::optional<ScanRef> scan;
  std::optional<T3Rig> rig;
  bool scanFillHoles = false;
  std::optional<std::vector<Point>> hull;  // the lit-area hull
};

// The surface list (a deep copy through the project encoding), map, scene size, scan reference, rig, fill
// flag and lit-area hull of the project. The caller holds the player's mutex.
ProjectSnapshot snapshotProject(const Project& p);

class Renderer : public std::enable_shared_from_this<Renderer> {
 public:
  Renderer(std::shared_ptr<Project> project, std::filesystem::path contentDir);
  ~Renderer();

  std::shared_ptr<Project> P;  // guarded by the player's mutex when there is a player
  const std::filesystem::path& ContentDir() const { return contentDir_; }
  // The player's mutex; empty for side renderers, which own their project.
  std::weak_ptr<std::mutex> projMu;
  std::string StudioProjectPath;  // guarded by the player's mutex
  double MaxInten = 0;
  std::int64_t visitorFrame = -1;
  std::atomic<std::uint64_t> physPreviewGen{0};
  std::atomic<std::uint64_t> scenePreviewGen{0};
  std::atomic<std::uint64_t> studioEpoch{0};
  std::atomic<std::shared_ptr<const learnedObjectSnapshot>> learnedObjects;
  // Shows the map as the scene preview of owner (clearing the physics preview), or clears the scene preview
  // when the map is empty; bumps scenePreviewGen and returns the lease for the new generation.
  scenePreviewLease SetScenePreviewLeased(const std::string& owner, std::map<std::string, Assign> assigns);
  // Sets the physics preview (an empty assignment clears it); one that names an effect clears the scene
  // preview. Bumps physPreviewGen.
  void SetPhysPreview(const Assign& assign);

  std::mutex spatialOutputMu;  // the preview lock; taken inside the player's mutex
  ScenePreview scenePreview;   // guarded by spatialOutputMu
  Assign physPreview;          // guarded by spatialOutputMu
  const std::uint64_t serial = nextRendererSerial();
  // Scene render times per frame and per surface-and-effect pair, off until the control window turns it on.
  FrameProfiler frameProfile;

  // Paints every visible surface of the scene into f at scene time clockT (see scene_paint.h); fade scales
  // every painted pixel. now is the wall-clock time handed to the effects (may be the zero time).
  void RenderScene(const Scene& sc, Frame& f, std::chrono::system_clock::time_point now, double clockT, double fade);

  // Scene painting state (scene_paint.h). Guarded like P: the callers serialise RenderScene per renderer.
  bool exportVirtual = false;  // off-line: no live people, no live audio
  bool noEndFade = false;      // scenes are painted without their fade-out
  fxLiveFrame livePrev;
  fxHistoryFrame liveHist;
  std::atomic<std::uint64_t> hoverRenderGen{0};
  std::atomic<std::shared_ptr<const hoverRenderLineage>> hoverLineage;
  std::set<std::string> conflictsShown;  // conflict messages already logged while they persist
  // The row workers a surface may use (0: the processors, at most 16) and the pool they come from (null:
  // the process-wide pool). Tests and benchmarks set them; output never depends on them.
  int workerLimit = 0;
  RowDispatcher* rowPool = nullptr;
  // The clock of video retries and the output cube examination; tests set it before the first frame.
  Clock* clock = &realClock();
  // The output colour stage of this renderer's frames.
  OutputStage& output();

  // Videos by media reference: the current frame of the reference's video, or nothing (missing file,
  // failed open, nothing decoded yet). A failed open is retried with a growing pause; its "cannot play"
  // line is written once per renderer for the same failure.
  VideoFrame video(std::string_view ref, double t);
  // The frame a video surface shows and its alpha plane (none for a plain video).
  VideoFrame videoOrFrames(std::string_view ref, double t, std::span<const std::uint8_t>* alpha);
  // The frame of a beat loop at the position its beat clock reaches at time t (seconds): the loop follows
  // the microphone tempo. A failed open is not tried again while the renderer lives.
  VideoFrame beatVideo(std::string_view ref, double t);
  // The effect browser's video entries ("video:" ids) of both content folders, filtered by the search words.
  std::vector<fxInfo> fxVideoChoices(std::string_view search) const;
  // A w x h nearest-neighbour thumbnail of the video's frame at 8 s; none when it cannot be had within
  // about 2 s. May block: for the browser's thumbnail work, not the render task.
  std::optional<Frame> vidThumb(std::string_view name, std::int64_t w, std::int64_t h);
  // Takes the open videos out of the renderer, leaving none; close them outside the player's mutex.
  VideoMap detachVideoResources();
  // Detaches and closes at once.
  void closeVideoResources();
  // How the renderer opens a video file (tests put a fake here before the first frame).
  std::function<Result<VidSrcPtr>(const std::string& path)> openVideoFn;

  // Focus highlight and focus animation: surface ids, "" when none; any thread sets them (focus_highlight.h).
  void SetFocus(std::string id) { focus_.store(std::make_shared<const std::string>(std::move(id))); }
  std::string FocusID() const { auto p = focus_.load(); return p ? *p : std::string(); }
  void SetFocusAnim(std::string id) { focusAnim_.store(std::make_shared<const std::string>(std::move(id))); }
  std::string FocusAnimID() const { auto p = focusAnim_.load(); return p ? *p : std::string(); }

  // The render scale, part of every cache key; the player sets it before it invalidates. A value that is
  // not finite and positive counts as 1.
  std::atomic<double> scale{1.0};

  // The plan list for a w x h frame at the current scale and the publication revision, building and
  // caching the list when it is missing. A size outside the output bounds gives an empty list that is not
  // cached. The caller holds the player's mutex when there is a player.
  std::pair<PlanList, std::uint64_t> plansForRev(std::int64_t w, std::int64_t h);
  PlanList plansFor(std::int64_t w, std::int64_t h) { return plansForRev(w, h).first; }
  std::uint64_t planRev();
  // Marks every cached list stale and rebuilds them in a background task; returns at once. Only the
  // newest rebuild can publish. Failed mask pictures are retried.
  void invalidate();
  // Rebuilds every cached list on the calling thread before returning; the caller holds the player's mutex.
  void republishNow();
  // The generation counter the rebuilds compare (advanced by invalidate and republishNow).
  std::uint64_t planGeneration();

  // The messages of the latest plan build: fallbacks and warnings, empty when all is well.
  std::vector<std::string> planStatus();

  // The homography of a surface under the project's map (the caller holds the player's mutex).
  Homography surfaceH(const Surface* s);

  // The shared scan inverse for a scan, or null; see renderer.cpp.
  std::shared_ptr<const scanInverse> scanInvFor(const ScanRef* scan, std::string_view mode, std::optional<bool> fill,
                                                std::int64_t camW, std::int64_t camH, PlanNotes* notes = nullptr);
  // The decoded mask picture of a mask reference, or null. Cached by path, modification time and size.
  std::shared_ptr<const maskImg> maskImage(const MaskPic* ref);

  // A content picture by media name (premultiplied RGBA, kept for the renderer's life), or null.
  std::shared_ptr<const RGBAPicture> image(std::string_view name);
  // The frame of a ".frames" sequence at scene time t, or null.
  std::shared_ptr<const seqFrame> seq(std::string_view name, double t);

  // Test support: waits for every background rebuild started so far; and a hook run by each rebuild task
  // with its generation just before it takes plansMu to publish.
  void waitRebuildsForTesting();
  std::function<void(std::uint64_t gen)> beforePublishForTesting;

 private:
  struct MaskEntry {
    std::filesystem::file_time_type mtime;
    std::uintmax_t size = 0;
    std::shared_ptr<const maskImg> img;  // null: the file failed in this state
  };
  using PlanMap = std::map<planKey, PlanList>;

  planKey keyFor(std::int64_t w, std::int64_t h) const;
  PlanList buildFor(const ProjectSnapshot& snap, const planKey& key, std::uint64_t epoch);
  void startRebuild(std::vector<planKey> keys, std::uint64_t g);
  void rebuildTask(const std::vector<planKey>& keys, std::uint64_t g);
  bool epochsCurrent(const PlanMap& m) const;
  void publishNotes(const PlanNotes& notes);

  std::filesystem::path contentDir_;
  std::atomic<std::shared_ptr<const std::string>> focus_, focusAnim_;

  std::mutex plansMu_;
  PlanMap plans_;
  std::uint64_t gen_ = 0;
  std::uint64_t pubRev_ = 0;

  std::mutex scanInvMu_;
  std::shared_ptr<const scanInverse> scanInv_;
  std::array<std::int64_t, 3> scanInvKey_{};
  std::string scanInvID_;

  std::mutex imgMu_;
  std::map<std::string, MaskEntry> masks_;
  VideoMap vids_;  // guarded by imgMu_
  std::map<std::string, beatState> beatClocks_;  // guarded by imgMu_
  std::unique_ptr<OutputStage> output_;
  std::unique_ptr<PictureCache> pictures_;  // content pictures and frame sequences, with their own lock

  std::mutex noteMu_;
  std::set<std::string> lastNotes_;
  std::vector<std::string> status_;

  std::mutex taskMu_;
  std::vector<Task> tasks_;
};

// detachVideoResources for a renderer that may be absent (no map then).
VideoMap detachVideoResources(Renderer* r);

// A renderer for the project, owned by a shared pointer (background rebuilds keep it alive).
std::shared_ptr<Renderer> newRenderer(std::shared_ptr<Project> project, std::filesystem::path contentDir);

// "%s|%s|%s|%d|%d|%d|%d|%d" of the X, Y and confidence files, projector and camera sizes and the time.
std::string scanIdentity(const ScanRef& s);

}  // namespace lw
