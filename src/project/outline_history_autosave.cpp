#include "project/outline_history_autosave.h"

#include <exception>
#include <map>

#include "base/atomic_file.h"
#include "base/data_dir.h"
#include "base/format.h"
#include "base/log.h"
#include "project/history_image.h"
#include "project/outline_history.h"
#include "project/project_store.h"

namespace lw {

namespace fs = std::filesystem;

namespace {

// The snapshot of a saved project's outlines; nothing for a project without surfaces.
std::optional<customObjectSet> savedOutlines(const Project& saved) {
  auto set = snapshotCustomObjects(saved);
  if (!set) {
    logf("WARN outline history: could not snapshot outlines (%v) - the project save itself was fine.", set.error());
    return std::nullopt;
  }
  if (!set->Objects || set->Objects->empty()) return std::nullopt;
  return std::move(*set);
}

}  // namespace

void outlineHistoryPump::enqueue(fs::path folder, Project saved, std::string photoPath,
                                 std::chrono::system_clock::time_point t) {
  {
    std::lock_guard lk(mu_);
    if (!stopped_) {
      jobs_.push_back(Job{std::move(folder), std::move(saved), std::move(photoPath), t});
      if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
      cv_.notify_all();
      return;
    }
  }
  if (auto set = savedOutlines(saved)) record(folder, *set, photoPath, t);
}

void outlineHistoryPump::run() {
  std::unique_lock lk(mu_);
  for (;;) {
    cv_.wait(lk, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) break;  // stopping with nothing left
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lk.unlock();
    try {
      if (auto set = savedOutlines(job.saved)) record(job.folder, *set, job.photoPath, job.t);
    } catch (const std::exception& e) {
      logf("WARN outline history: autosave worker recovered (%v) - your project save itself was fine; this history "
           "snapshot was skipped.",
           std::string_view(e.what()));
    }
    lk.lock();
    busy_ = false;
    cv_.notify_all();
  }
}

void outlineHistoryPump::flush() {
  std::unique_lock lk(mu_);
  cv_.wait(lk, [&] { return jobs_.empty() && !busy_; });
}

void outlineHistoryPump::stop() {
  std::thread w;
  {
    std::lock_guard lk(mu_);
    stopping_ = true;
    stopped_ = true;
    cv_.notify_all();
    w = std::move(worker_);
  }
  if (w.joinable()) w.join();
}

void outlineHistoryPump::record(const fs::path& folder, const customObjectSet& set, const std::string& photoPath,
                                std::chrono::system_clock::time_point t) {
  try {
    std::vector<outlineHistoryEntry> entries = listOutlineHistory(folder);
    if (!entries.empty() && entries.front().Fingerprint == outlineHistoryFingerprint(set)) return;
    std::optional<RgbaImage> photo;
    if (!photoPath.empty()) {
      if (auto bytes = readFileBytes(photoPath)) {
        if (auto img = decodePicture(*bytes)) photo = std::move(*img);
      }
    }
    RgbaImage thumb = renderOutlineHistoryThumb(photo ? &*photo : nullptr, 320, 200, set);
    auto r = recordOutlineHistory(folder, &thumb, photo ? photoPath : std::string(), t, set);
    if (!r) {
      outlineHistorySetError(folder, r.error());
      logf("WARN outline history: could not autosave this outline version (%v) - the project itself saved normally.",
           r.error());
    } else if (r->recorded) {
      outlineHistorySetError(folder, std::nullopt);
      logf("Outline history: version saved (last %d kept, Restore dropdown).", kOutlineHistoryKeep);
    }
  } catch (const std::exception& e) {
    logf("WARN outline history: autosave worker recovered (%v) - your project save itself was fine; this history "
         "snapshot was skipped.",
         std::string_view(e.what()));
  } catch (...) {
    logf("WARN outline history: autosave worker recovered (%v) - your project save itself was fine; this history "
         "snapshot was skipped.",
         "unknown failure");
  }
}

outlineHistoryPump& outlineHistoryAutosave() {
  static outlineHistoryPump* pump = new outlineHistoryPump;  // outlives every saver, including exit-time ones
  return *pump;
}

fs::path projectPhotoPath(const fs::path& projectPath) {
  std::string s = projectPath.string();
  if (s.ends_with(".json")) s.resize(s.size() - 5);
  return fs::path(s + ".photo.jpg");
}

void outlineHistoryNoteProjectSaved(const Project* p, const fs::path& path, const fs::path& photoPath,
                                    const Status& writeResult, const fs::path& dataDir) {
  if (!writeResult || p == nullptr || p->surfaceCount() == 0) return;
  // Only what the snapshot reads is copied; the snapshot itself is taken on the worker.
  Project outlines;
  outlines.scene = p->scene;
  outlines.surfaces = p->surfaces;
  outlineHistoryAutosave().enqueue(outlineHistoryDir(dataDir, path), std::move(outlines), photoPath.string(),
                                   std::chrono::system_clock::now());
}

void outlineHistorySaveHook(const Project& saved, const fs::path& path, const Status& writeResult) {
  if (!writeResult) return;  // the data folder is not even looked up for a failed save
  outlineHistoryNoteProjectSaved(&saved, path, projectPhotoPath(path), writeResult, dataDir());
}

void installOutlineHistorySaveHook() { setPostSaveHook(outlineHistorySaveHook); }

namespace {

struct ErrorTable {
  std::mutex mu;
  std::map<std::string, std::string> texts;
};
ErrorTable& errorTable() {
  static ErrorTable t;
  return t;
}

struct ThumbCache {
  std::mutex mu;
  std::string key;
  std::shared_ptr<const HistoryThumbFrame> frame;
};
ThumbCache& thumbCache() {
  static ThumbCache c;
  return c;
}

std::string cleanFolder(const fs::path& folder) {
  std::string s = folder.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

void outlineHistorySetError(const fs::path& folder, const std::optional<Error>& err) {
  ErrorTable& t = errorTable();
  std::lock_guard lk(t.mu);
  if (err) {
    t.texts[folder.string()] = err->message();
  } else {
    t.texts.erase(folder.string());
  }
}

std::optional<std::string> outlineHistoryError(const fs::path& folder) {
  ErrorTable& t = errorTable();
  std::lock_guard lk(t.mu);
  auto it = t.texts.find(folder.string());
  if (it == t.texts.end()) return std::nullopt;
  return it->second;
}

std::shared_ptr<const HistoryThumbFrame> outlineHistoryThumbFrame(const fs::path& folder, const std::string& id) {
  const std::string key = cleanFolder(folder) + "|" + id;
  ThumbCache& c = thumbCache();
  {
    std::lock_guard lk(c.mu);
    if (c.key == key && c.frame) return c.frame;
  }
  fs::path thumb = outlineHistoryThumbPath(folder, id);
  if (thumb.empty()) return nullptr;
  auto bytes = readFileBytes(thumb);
  if (!bytes) return nullptr;
  auto img = decodePNG(*bytes);
  if (!img) return nullptr;
  auto frame = std::make_shared<HistoryThumbFrame>();
  frame->W = img->W;
  frame->H = img->H;
  frame->Pix.resize(img->Pix.size());
  for (std::size_t i = 0; i < img->Pix.size(); i += 4) {
    frame->Pix[i] = img->Pix[i + 2];
    frame->Pix[i + 1] = img->Pix[i + 1];
    frame->Pix[i + 2] = img->Pix[i];
    frame->Pix[i + 3] = 255;
  }
  std::lock_guard lk(c.mu);
  c.key = key;
  c.frame = frame;
  return frame;
}

}  // namespace lw
