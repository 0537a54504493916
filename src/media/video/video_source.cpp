#include "media/video/video_source.h"

#include <mutex>

#include "base/clock.h"
#include "base/log.h"
#include "media/video/video_convert.h"
#include "media/video/video_decoder.h"

namespace lw {

namespace {

class VideoSource final : public VidSrc {
 public:
  VideoSource(std::unique_ptr<VideoPlayer> pl, Clock::TimePoint start) : pl_(std::move(pl)), start_(start) {}
  ~VideoSource() override { close(); }

  VideoFrame frame() override {
    std::lock_guard lk(mu_);
    if (closed_ || !pl_) return {};
    pl_->advanceToClock();
    convertCurrent();
    return published();
  }

  VideoFrame frameAt(std::int64_t posNs) override {
    std::lock_guard lk(mu_);
    if (closed_ || !pl_) return {};
    if (posNs < pos_) {
      if (auto r = pl_->rewind(); !r) {
        if (err_ != r.error().message()) logf("video: %s", r.error().message());
        err_ = r.error().message();
        return published();
      }
    }
    pos_ = posNs;
    pl_->advanceTo(posNs);
    convertCurrent();
    return published();
  }

  void close() override {
    std::lock_guard lk(mu_);
    if (closed_) return;
    closed_ = true;
    if (pl_) pl_->close();
    pl_.reset();
    cur_.reset();
    spare_.reset();
    last_ = 0;
  }

 private:
  VideoFrame published() const { return VideoFrame{cur_, nfr_}; }

  // Converts the player's current frame when it is newer than the one last converted. A picture once
  // handed out is never written again: the conversion goes into a buffer nobody else holds.
  void convertCurrent() {
    const DecodedVideoFramePtr f = pl_->current();
    if (!f || f->id == last_) return;
    std::shared_ptr<RGBAPicture> dst;
    if (spare_ && spare_.use_count() == 1) dst = std::move(spare_);
    else if (cur_ && cur_.use_count() == 1) dst = cur_;
    else dst = std::make_shared<RGBAPicture>();
    ycbcrToRGBA(f->planes, *dst);
    last_ = f->id;
    ++nfr_;
    if (dst != cur_) spare_ = std::move(cur_);
    cur_ = std::move(dst);
  }

  std::mutex mu_;  // held by frame, frameAt and close for their whole run
  bool closed_ = false;
  std::unique_ptr<VideoPlayer> pl_;
  std::shared_ptr<RGBAPicture> cur_;    // the picture last handed out
  std::shared_ptr<RGBAPicture> spare_;  // the one before, reused once its readers let go
  std::uint64_t last_ = 0;              // the decoded frame cur_ came from (0: none)
  std::int64_t nfr_ = 0;
  std::int64_t pos_ = 0;
  Clock::TimePoint start_;
  std::string err_;
};

}  // namespace

bool isVideoName(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".webm" || ext == ".mp4" || ext == ".m4v" || ext == ".mov";
}

Result<VidSrcPtr> openVideo(const std::string& path) { return openVideo(path, realClock()); }

Result<VidSrcPtr> openVideo(const std::string& path, Clock& clock) {
  auto pl = VideoPlayer::open(path, clock);
  if (!pl) return fail(pl.error());
  (*pl)->setLooping(true);
  (*pl)->play();
  return std::make_shared<VideoSource>(std::move(*pl), clock.now());
}

}  // namespace lw
