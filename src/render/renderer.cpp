#include "render/renderer.h"
#include "render/output_cube.h"
#include "media/video/video_source.h"

#include <cmath>
#include <exception>
#include <system_error>

#include "base/format.h"
#include "base/log.h"
#include "project/lit_hull.h"
#include "project/project_json.h"
#include "render/frame.h"
#include "render/mask.h"
#include "render/picture_cache.h"
#include "render/plan_builder.h"
#include "media/png_decode.h"
#include "render/surface_homography.h"
#include "mapping/scan_files.h"
#include "mapping/scan_fill.h"
#include "mapping/scan_inverse.h"

namespace lw {

namespace fs = std::filesystem;

ProjectSnapshot snapshotProject(const Project& p) {
  ProjectSnapshot s;
  if (p.surfaces) {
    auto enc = encodeSurfaces(p.surfaces);
    if (!enc) {
      s.copyError = enc.error();
    } else if (auto dec = decodeSurfaces(*enc); !dec) {
      s.copyError = dec.error();
    } else if (*dec) {
      s.surfaces = std::move(**dec);
    }
  }
  s.map = p.map;
  s.scene = p.scene;
  s.scan = p.scan;
  s.rig = p.t3rig;
  s.scanFillHoles = p.scanfillholes;
  s.hull = litHull(p);
  return s;
}

std::string scanIdentity(const ScanRef& s) {
  return format("%s|%s|%s|%d|%d|%d|%d|%d", s.xfile, s.yfile, s.conffile, s.projw, s.projh, s.camw, s.camh, s.at);
}

Renderer::Renderer(std::shared_ptr<Project> project, fs::path contentDir)
    : P(std::move(project)), contentDir_(std::move(contentDir)), pictures_(std::make_unique<PictureCache>(contentDir_)) {}

Renderer::~Renderer() { closeVideoResources(); }

std::shared_ptr<const RGBAPicture> Renderer::image(std::string_view name) { return pictures_->image(name); }

std::shared_ptr<const seqFrame> Renderer::seq(std::string_view name, double t) { return pictures_->seq(name, t); }

std::shared_ptr<Renderer> newRenderer(std::shared_ptr<Project> project, fs::path contentDir) {
  return std::make_shared<Renderer>(std::move(project), std::move(contentDir));
}

planKey Renderer::keyFor(std::int64_t w, std::int64_t h) const {
  double s = scale.load();
  if (!std::isfinite(s) || s <= 0) s = 1;
  return {w, h, s};
}

PlanList Renderer::buildFor(const ProjectSnapshot& snap, const planKey& key, std::uint64_t epoch) {
  PlanNotes notes;
  auto list = std::make_shared<std::vector<plan>>();
  if (snap.copyError) {
    notes.add("Show masks: the surface list could not be copied (%v) - no surface is drawn until the project "
              "changes again.",
              *snap.copyError);
  } else {
    PlanBuildInput in;
    in.surfaces = &snap.surfaces;
    in.map = &snap.map;
    in.scan = snap.scan ? &*snap.scan : nullptr;
    in.rig = snap.rig ? &*snap.rig : nullptr;
    in.W = key.w;
    in.H = key.h;
    in.scale = key.scale;
    in.sceneW = snap.scene.w;
    in.sceneH = snap.scene.h;
    in.scanFillHoles = snap.scanFillHoles;
    in.hull = snap.hull ? &*snap.hull : nullptr;
    *list = buildPlansBound(*this, in, notes);
  }
  for (plan& p : *list) p.studioEpoch = epoch;
  publishNotes(notes);
  return list;
}

void Renderer::publishNotes(const PlanNotes& notes) {
  std::lock_guard g(noteMu_);
  std::set<std::string> now(notes.lines.begin(), notes.lines.end());
  for (const std::string& line : notes.lines) {
    if (!lastNotes_.contains(line)) logf("%s", line);
  }
  lastNotes_ = std::move(now);
  status_ = notes.lines;
}

std::vector<std::string> Renderer::planStatus() {
  std::lock_guard g(noteMu_);
  return status_;
}

std::pair<PlanList, std::uint64_t> Renderer::plansForRev(std::int64_t w, std::int64_t h) {
  const planKey key = keyFor(w, h);
  std::lock_guard g(plansMu_);
  if (!frameBytes(w, h)) return {std::make_shared<std::vector<plan>>(), pubRev_};
  if (auto it = plans_.find(key); it != plans_.end()) return {it->second, pubRev_};
  const std::uint64_t epoch = studioEpoch.load();
  ProjectSnapshot snap = P ? snapshotProject(*P) : ProjectSnapshot{};
  PlanList list = buildFor(snap, key, epoch);
  plans_[key] = list;
  ++pubRev_;
  return {list, pubRev_};
}

std::uint64_t Renderer::planRev() {
  std::lock_guard g(plansMu_);
  return pubRev_;
}

std::uint64_t Renderer::planGeneration() {
  std::lock_guard g(plansMu_);
  return gen_;
}

bool Renderer::epochsCurrent(const PlanMap& m) const {
  const std::uint64_t e = studioEpoch.load();
  for (const auto& [k, list] : m) {
    for (const plan& p : *list) {
      if (p.studioEpoch != e) return false;
    }
  }
  return true;
}

void Renderer::invalidate() {
  learnedObjects.store(nullptr);
  studioEpoch.fetch_add(1);  // retires the published studio picture
  {
    std::lock_guard g(imgMu_);
    std::erase_if(masks_, [](const auto& e) { return e.second.img == nullptr; });
  }
  std::vector<planKey> keys;
  std::uint64_t g;
  {
    std::lock_guard lk(plansMu_);
    g = ++gen_;
    for (const auto& [k, v] : plans_) keys.push_back(k);
  }
  if (keys.empty()) return;
  startRebuild(std::move(keys), g);
}

void Renderer::startRebuild(std::vector<planKey> keys, std::uint64_t g) {
  std::shared_ptr<Renderer> self = weak_from_this().lock();
  if (!self) {
    // Not owned by a shared pointer: nothing could keep it alive for a background task.
    rebuildTask(keys, g);
    return;
  }
  Task t = goTask("plan rebuild", [self, keys = std::move(keys), g] { self->rebuildTask(keys, g); });
  std::lock_guard lk(taskMu_);
  std::erase_if(tasks_, [](const Task& x) { return x.finished(); });
  tasks_.push_back(std::move(t));
}

void Renderer::rebuildTask(const std::vector<planKey>& keys, std::uint64_t g) {
  try {
    PlanMap fresh;
    // A side renderer never had a player's mutex and owns its project.
    const bool sideRenderer = !projMu.owner_before(std::weak_ptr<std::mutex>{}) &&
                              !std::weak_ptr<std::mutex>{}.owner_before(projMu);
    for (const planKey& key : keys) {
      std::uint64_t epoch;
      ProjectSnapshot snap;
      if (sideRenderer) {
        snap = P ? snapshotProject(*P) : ProjectSnapshot{};
        epoch = studioEpoch.load();
      } else {
        std::shared_ptr<std::mutex> mu = projMu.lock();
        if (!mu) return;  // the player is gone; nobody will paint these plans
        std::lock_guard lk(*mu);
        epoch = studioEpoch.load();
        snap = P ? snapshotProject(*P) : ProjectSnapshot{};
      }
      fresh[key] = buildFor(snap, key, epoch);
    }
    if (beforePublishForTesting) beforePublishForTesting(g);
    std::lock_guard lk(plansMu_);
    if (gen_ == g && epochsCurrent(fresh)) {
      plans_ = std::move(fresh);
      ++pubRev_;
    }
  } catch (const std::exception& e) {
    logf("PANIC rebuilding the show masks in the background: %v", std::string(e.what()));
  } catch (...) {
    logf("PANIC rebuilding the show masks in the background: %v", "unknown failure");
  }
}

void Renderer::republishNow() {
  studioEpoch.fetch_add(1);
  std::vector<planKey> keys;
  std::uint64_t want;
  {
    std::lock_guard lk(plansMu_);
    want = ++gen_;
    for (const auto& [k, v] : plans_) keys.push_back(k);
  }
  if (keys.empty()) return;
  PlanMap fresh;
  for (const planKey& key : keys) {
    const std::uint64_t epoch = studioEpoch.load();
    ProjectSnapshot snap = P ? snapshotProject(*P) : ProjectSnapshot{};
    fresh[key] = buildFor(snap, key, epoch);
  }
  std::lock_guard lk(plansMu_);
  if (gen_ == want && epochsCurrent(fresh)) {
    plans_ = std::move(fresh);
    ++pubRev_;
  }
}

void Renderer::waitRebuildsForTesting() {
  std::vector<Task> tasks;
  {
    std::lock_guard lk(taskMu_);
    tasks = tasks_;
  }
  for (const Task& t : tasks) t.wait();
}

Homography Renderer::surfaceH(const Surface* s) { return P ? surfaceHM(P->map, s) : Homography::identity(); }

std::shared_ptr<const scanInverse> Renderer::scanInvFor(const ScanRef* scan, std::string_view mode,
                                                        std::optional<bool> fillArg, std::int64_t camW,
                                                        std::int64_t camH, PlanNotes* notes) {
  if (mode != "camera" || !scan) return nullptr;
  const bool fill = fillArg.value_or(false);
  const std::array<std::int64_t, 3> key{scan->at & ((std::int64_t{1} << 30) - 1), scan->projw, fill ? 1 : 0};
  const std::string id = scanIdentity(*scan);
  std::lock_guard lk(scanInvMu_);
  if (scanInv_ && scanInvKey_ == key && scanInvID_ == id) {
    if (scanInv_->CamW == camW && scanInv_->CamH == camH) return scanInv_;
    return nullptr;
  }
  auto loaded = loadScan(*scan);
  if (!loaded) {
    noteOrLog(notes, "Gray-code scan is cached but unreadable (%v) - rendering with the calibration homography.",
              loaded.error());
    return nullptr;
  }
  if (loaded->W != camW || loaded->H != camH) return nullptr;
  if (fill) {
    scanFillProposal f = scanHoleFill(*loaded, 40);
    if (f.n > 0) {
      applyScanFill(*loaded, f.fill);
      noteOrLog(notes,
                "Scan hole fill: guessing %d pixels in small interior holes (marked low-confidence - every measured "
                "pixel outranks them; borders and depth seams stay dark). Turn it off on the Scan page.",
                f.n);
    }
  }
  scanInv_ = buildScanInverse(&*loaded);
  scanInvKey_ = key;
  scanInvID_ = id;
  return scanInv_;
}

std::shared_ptr<const maskImg> Renderer::maskImage(const MaskPic* ref) {
  if (!ref) return nullptr;
  const std::string& file = ref->file;
  const std::string base = fs::path(file).filename().string();
  std::error_code ec;
  const auto mtime = fs::last_write_time(file, ec);
  const std::uintmax_t size = ec ? 0 : fs::file_size(file, ec);
  const bool statOK = !ec;
  std::lock_guard lk(imgMu_);
  if (auto it = masks_.find(file); it != masks_.end()) {
    const MaskEntry& e = it->second;
    const bool same = statOK ? (e.mtime == mtime && e.size == size) : e.img == nullptr;
    if (same) return e.img;  // a failed file stays failed (and unlogged) until it changes
  }
  MaskEntry entry;
  if (statOK) {
    entry.mtime = mtime;
    entry.size = size;
  }
  auto bytes = readFileCapped(file, 512u << 20);
  if (!bytes) {
    logf("Mask image %s is missing (%v) - that surface renders from its outline. Re-run detection to rebuild it.",
         base, bytes.error());
    masks_[file] = entry;
    return nullptr;
  }
  auto img = decodePng(*bytes);
  if (!img) {
    logf("Mask image %s would not decode (%v) - that surface renders from its outline.", base, img.error());
    masks_[file] = entry;
    return nullptr;
  }
  entry.img = std::make_shared<const maskImg>(maskImgFromPng(*img));
  masks_[file] = entry;
  return entry.img;
}

}  // namespace lw
