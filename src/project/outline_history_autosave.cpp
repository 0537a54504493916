#include "project/outline_history_autosave.h"

#include <algorithm>
#include <exception>
#include <map>

#include "base/atomic_file.h"
#include "base/data_dir.h"
#include "base/format.h"
#include "base/json_record.h"
#include "base/log.h"
#include "project/history_image.h"
#include "project/outline_history.h"
#include "project/project_json.h"
#include "project/project_store.h"

namespace lw {

namespace fs = std::filesystem;

namespace {

// The snapshot of a saved project's outlines; nothing for a project without surfaces. A failure is returned
// for the caller to log.
Result<std::optional<customObjectSet>> savedOutlines(const Project& saved) {
  auto set = snapshotCustomObjects(saved);
  if (!set) return fail(set.error());
  if (!set->Objects || set->Objects->empty()) return std::optional<customObjectSet>();
  return std::optional<customObjectSet>(std::move(*set));
}

void logSnapshotFailure(const Error& e) {
  logf("WARN outline history: could not snapshot outlines (%v) - the project save itself was fine.", e);
}

void logWorkerRecovered(std::string_view what) {
  logf("WARN outline history: autosave worker recovered (%v) - your project save itself was fine; this history "
       "snapshot was skipped.",
       what);
}

// The thumbnail over the room photo (when it reads), and the photo path the entry names.
std::pair<RgbaImage, std::string> thumbnailFor(const customObjectSet& set, const std::string& photoPath) {
  std::optional<RgbaImage> photo;
  if (!photoPath.empty()) {
    if (auto bytes = readFileBytes(photoPath)) {
      if (auto img = decodePicture(*bytes)) photo = std::move(*img);
    }
  }
  RgbaImage thumb = renderOutlineHistoryThumb(photo ? &*photo : nullptr, 320, 200, set);
  return {std::move(thumb), photo ? photoPath : std::string()};
}

void logRecorded(const fs::path& folder, const Result<OutlineHistoryRecorded>& r) {
  if (!r) {
    outlineHistorySetError(folder, r.error());
    logf("WARN outline history: could not autosave this outline version (%v) - the project itself saved normally.",
         r.error());
  } else if (r->recorded) {
    outlineHistorySetError(folder, std::nullopt);
    logf("Outline history: version saved (last %d kept, Restore dropdown).", kOutlineHistoryKeep);
  }
}

// A kept version: "pending-<order>.json" names the project copy beside it and the photo.
struct PendingNote {
  std::string project;
  std::string photo;
  std::int64_t order = 0;
};

template <class IO>
void jsonFields(IO& io, PendingNote& n) {
  io("project", n.project);
  io("photo", n.photo, json::omitEmpty);
  io("order", n.order);
}

std::int64_t unixNanos(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

// What the worker made of a job before it touches the history folder.
struct outlineHistoryPump::Prepared {
  std::optional<Error> snapshotError;
  std::optional<PreparedOutlineVersion> version;  // none: nothing to record
  std::string photoPath;
};

void outlineHistoryPump::push(Job job) {
  {
    std::lock_guard lk(mu_);
    if (!stopped_) {
      jobs_.push_back(std::move(job));
      if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
      cv_.notify_all();
      return;
    }
    if (cancelled_) {
      // After a bounded stop nothing is recorded any more; the version waits for the next start.
      keepPending(job);
      return;
    }
  }
  process(job);
}

void outlineHistoryPump::enqueue(fs::path folder, Project saved, std::string photoPath,
                                 std::chrono::system_clock::time_point t) {
  Job job;
  job.folder = std::move(folder);
  job.saved = std::move(saved);
  job.photoPath = std::move(photoPath);
  job.t = t;
  push(std::move(job));
}

void outlineHistoryPump::enqueueSaved(fs::path folder, std::shared_ptr<const std::string> bytes, fs::path projectPath,
                                      std::string photoPath, std::chrono::system_clock::time_point t) {
  Job job;
  job.folder = std::move(folder);
  job.bytes = std::move(bytes);
  std::error_code ec;
  job.projectSize = fs::file_size(projectPath, ec);
  job.projectTime = fs::last_write_time(projectPath, ec);
  job.projectPath = std::move(projectPath);
  job.photoPath = std::move(photoPath);
  job.t = t;
  push(std::move(job));
}

// Everything that needs no history folder: decoding, snapshot, photo, thumbnail and the encodings. It touches
// nothing shared, so a worker given up at exit can still be in here while the program ends.
outlineHistoryPump::Prepared outlineHistoryPump::prepare(const Job& job) {
  Prepared p;
  std::optional<Project> decoded;
  if (job.bytes) {
    auto d = decodeProject(*job.bytes);
    if (!d) return p;  // not a project (never the case for bytes a save encoded): nothing to record
    decoded = std::move(*d);
  }
  const Project& saved = decoded ? *decoded : *job.saved;
  auto set = savedOutlines(saved);
  if (!set) {
    p.snapshotError = set.error();
    return p;
  }
  if (!*set) return p;
  auto [thumb, photo] = thumbnailFor(**set, job.photoPath);
  p.version = prepareOutlineVersion(&thumb, **set);
  p.photoPath = std::move(photo);
  return p;
}

void outlineHistoryPump::process(Job& job) {
  try {
    Prepared p = prepare(job);
    {
      std::lock_guard lk(mu_);
      if (cancelled_) return;
      committing_ = true;
    }
    struct Done {
      outlineHistoryPump& pump;
      ~Done() {
        std::lock_guard lk(pump.mu_);
        pump.committing_ = false;
        pump.cv_.notify_all();
      }
    } done{*this};
    if (p.snapshotError) logSnapshotFailure(*p.snapshotError);
    if (p.version) logRecorded(job.folder, commitOutlineVersion(job.folder, *p.version, p.photoPath, job.t));
  } catch (const std::exception& e) {
    logWorkerRecovered(e.what());
  } catch (...) {
    logWorkerRecovered("unknown failure");
  }
  std::error_code ec;
  for (const fs::path& f : job.pendingFiles) fs::remove(f, ec);
}

void outlineHistoryPump::run() {
  std::unique_lock lk(mu_);
  for (;;) {
    cv_.wait(lk, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty() || cancelled_) break;  // stopping with nothing left, or given up
    current_ = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lk.unlock();
    process(*current_);
    lk.lock();
    if (cancelled_) return;  // the bounded stop kept this job; the program is ending
    current_.reset();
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

std::size_t outlineHistoryPump::stopWithin(std::chrono::milliseconds bound) {
  std::vector<Job> left;
  {
    std::unique_lock lk(mu_);
    stopping_ = true;
    stopped_ = true;
    cv_.notify_all();
    if (!cv_.wait_for(lk, bound, [&] { return jobs_.empty() && !busy_; })) {
      cancelled_ = true;
      // A version being written finishes: its files are half done otherwise.
      cv_.wait(lk, [&] { return !committing_; });
      if (busy_ && current_) left.push_back(*current_);
      for (Job& j : jobs_) left.push_back(std::move(j));
      jobs_.clear();
      // Still preparing: it stops at its next look at the flag and touches nothing after it.
      if (worker_.joinable()) worker_.detach();
    }
  }
  if (worker_.joinable()) worker_.join();
  if (left.empty()) return 0;
  for (const Job& j : left) keepPending(j);
  logf("Outline history: %d version(s) not stored before exit - kept, and stored at the next start.", left.size());
  return left.size();
}

void outlineHistoryPump::keepPending(const Job& job) {
  const std::int64_t order = unixNanos(job.t);
  const std::string base = "pending-" + std::to_string(order);
  std::error_code ec;
  fs::create_directories(job.folder, ec);
  const fs::path copy = job.folder / (base + ".project");
  fs::remove(copy, ec);
  bool kept = false;
  if (job.bytes) {
    // The project file itself, while it still holds these bytes (a save replaces it, never rewrites it):
    // a link costs nothing however large the project is.
    std::error_code sizeEc, timeEc;
    if (fs::file_size(job.projectPath, sizeEc) == job.projectSize && !sizeEc &&
        fs::last_write_time(job.projectPath, timeEc) == job.projectTime && !timeEc) {
      fs::create_hard_link(job.projectPath, copy, ec);
      kept = !ec;
    }
    if (!kept) kept = writeFileAtomic(copy, *job.bytes).has_value();
  } else if (job.saved) {
    auto bytes = encodeProject(*job.saved);
    kept = bytes && writeFileAtomic(copy, *bytes).has_value();
  }
  PendingNote note{copy.filename().string(), job.photoPath, order};
  auto text = json::marshal(note);
  if (!kept || !text || !writeFileAtomic(job.folder / (base + ".json"), *text)) {
    fs::remove(copy, ec);
    logf("WARN outline history: the version of %s could not be kept for the next start - it is lost.",
         job.folder.filename().string());
  }
}

std::size_t outlineHistoryPump::resumePending(const fs::path& mapsDir) {
  std::vector<std::pair<std::int64_t, Job>> found;
  std::error_code ec;
  for (fs::directory_iterator d(mapsDir, ec), end; !ec && d != end; d.increment(ec)) {
    if (!d->path().filename().string().ends_with(".outline-history")) continue;
    std::error_code inner;
    for (fs::directory_iterator f(d->path(), inner), fend; !inner && f != fend; f.increment(inner)) {
      const std::string name = f->path().filename().string();
      if (!name.starts_with("pending-") || !name.ends_with(".json")) continue;
      PendingNote note;
      auto text = readFileAtomic(f->path());
      std::shared_ptr<const std::string> bytes;
      if (text && json::unmarshal(*text, note)) {
        if (auto b = readFileBytes(d->path() / fs::path(note.project).filename()); b && !note.project.empty()) {
          bytes = std::make_shared<const std::string>(std::move(*b));
        }
      }
      Job job;
      job.folder = d->path();
      job.bytes = bytes;
      job.photoPath = note.photo;
      job.t = std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(note.order)));
      job.pendingFiles = {f->path()};
      if (!note.project.empty()) job.pendingFiles.push_back(d->path() / fs::path(note.project).filename());
      if (!bytes) {
        logf("WARN outline history: a version kept at the last exit in %s is unreadable - dropped.",
             d->path().filename().string());
        for (const fs::path& p : job.pendingFiles) fs::remove(p, inner);
        continue;
      }
      found.emplace_back(note.order, std::move(job));
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (!found.empty()) {
    logf("Outline history: storing %d version(s) kept at the last exit.", found.size());
  }
  for (auto& [order, job] : found) push(std::move(job));
  return found.size();
}

void outlineHistoryPump::record(const fs::path& folder, const customObjectSet& set, const std::string& photoPath,
                                std::chrono::system_clock::time_point t) {
  try {
    std::vector<outlineHistoryEntry> entries = listOutlineHistory(folder);
    if (!entries.empty() && entries.front().Fingerprint == outlineHistoryFingerprint(set)) return;
    auto [thumb, photo] = thumbnailFor(set, photoPath);
    logRecorded(folder, recordOutlineHistory(folder, &thumb, photo, t, set));
  } catch (const std::exception& e) {
    logWorkerRecovered(e.what());
  } catch (...) {
    logWorkerRecovered("unknown failure");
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

void outlineHistorySaveHook(const std::shared_ptr<const std::string>& bytes, const fs::path& path,
                            const Status& writeResult) {
  if (!writeResult || !bytes) return;  // the data folder is not even looked up for a failed save
  // A project without surfaces has nothing to record; the worker finds that out when it decodes.
  outlineHistoryAutosave().enqueueSaved(outlineHistoryDir(dataDir(), path), bytes, path,
                                        projectPhotoPath(path).string(), std::chrono::system_clock::now());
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
