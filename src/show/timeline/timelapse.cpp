#include "show/timeline/timelapse.h"

#include <algorithm>
#include <vector>

#include "base/atomic_file.h"
#include "base/format.h"
#include "base/log.h"
#include "base/task.h"

namespace lw {

namespace fs = std::filesystem;

StraightPicture framePicture(const Frame& f) {
  StraightPicture p;
  if (f.W <= 0 || f.H <= 0 || f.Pix.size() < static_cast<std::size_t>(4 * f.W * f.H)) return p;
  p.width = static_cast<int>(f.W);
  p.height = static_cast<int>(f.H);
  p.px.resize(static_cast<std::size_t>(4 * f.W * f.H));
  for (std::size_t i = 0; i < p.px.size(); i += 4) {
    p.px[i] = f.Pix[i + 2];
    p.px[i + 1] = f.Pix[i + 1];
    p.px[i + 2] = f.Pix[i];
    p.px[i + 3] = 255;
  }
  return p;
}

Status frameJPEG(const Frame& f, const fs::path& path) {
  const StraightPicture pic = framePicture(f);
  if (pic.px.empty()) return {};
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  auto jpeg = encodeJPEG(pic, 80);
  if (!jpeg) return fail(jpeg.error());
  return writeFileAtomic(path, *jpeg);
}

void timelapsePrune(const fs::path& dir, std::size_t keep) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    if (it->is_directory(ec) || it->path().extension() != ".jpg") continue;
    names.push_back(it->path().filename().string());
  }
  if (names.size() <= keep) return;
  std::sort(names.begin(), names.end());
  for (std::size_t i = 0; i < names.size() - keep; ++i) fs::remove(dir / names[i], ec);
}

bool timelapseDue(Clock::WallTime last, int intervalSec, Clock::WallTime now) {
  if (intervalSec <= 0) return false;
  const auto passed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count();
  return passed >= static_cast<std::int64_t>(intervalSec) * 1'000'000'000;
}

std::string pictureStamp(const LocalTime& t) {
  return format("%04d-%02d-%02d_%02d-%02d-%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

fs::path timelapseDir(const fs::path& dataDir) { return dataDir / "timelapse"; }
fs::path guestbookDir(const fs::path& dataDir) { return dataDir / "guestbook"; }

ShowPictures::~ShowPictures() { flush(); }

void ShowPictures::afterFrame(const Frame& f, int timelapseSec, Clock::WallTime wallNow, const LocalTime& localNow) {
  if (f.Pix.empty()) return;
  if (timelapseDue(tlLast_, timelapseSec, wallNow)) {
    tlLast_ = wallNow;
    enqueue(Job{f, timelapseDir(dataDir_) / (pictureStamp(localNow) + ".jpg"), false});
  }
  if (snapArmed_.exchange(false)) {
    enqueue(Job{f, guestbookDir(dataDir_) / ("snapshot-" + pictureStamp(localNow) + ".jpg"), true});
  }
}

void ShowPictures::enqueue(Job job) {
  std::lock_guard lk(mu_);
  jobs_.push_back(std::move(job));
  if (writing_) return;
  writing_ = true;
  goTask("show pictures", [this] { writerLoop(); });
}

void ShowPictures::writerLoop() {
  for (;;) {
    Job job;
    {
      std::lock_guard lk(mu_);
      if (jobs_.empty()) {
        writing_ = false;
        cv_.notify_all();
        return;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    if (!frameJPEG(job.frame, job.path)) continue;  // a failed write is dropped silently
    if (job.photo) {
      logf("Saved a photo of the show: %s (on the Photos page).", job.path.filename().string());
    } else {
      timelapsePrune(job.path.parent_path(), kTimelapseKeep);
    }
  }
}

void ShowPictures::flush() {
  std::unique_lock lk(mu_);
  cv_.wait(lk, [this] { return !writing_; });
}

}  // namespace lw
