// The renderer's videos: one source per media reference, opened on first use and kept until the project
// changes; and the renderer's output colour stage.
#include <algorithm>

#include "base/log.h"
#include "render/content_names.h"
#include "render/renderer.h"
#include "render/output_cube.h"
#include "media/video/video_source.h"

namespace lw {

namespace {

constexpr Clock::Duration kFirstRetry = std::chrono::seconds(1);
constexpr Clock::Duration kLongestRetry = std::chrono::seconds(60);

}  // namespace

OutputStage& Renderer::output() {
  std::lock_guard lk(imgMu_);
  if (!output_) output_ = std::make_unique<OutputStage>(*clock);
  return *output_;
}

VideoFrame Renderer::video(std::string_view ref, double /*t*/) {
  VidSrcPtr src;
  {
    std::lock_guard lk(imgMu_);
    auto [it, fresh] = vids_.try_emplace(std::string(ref));
    VideoEntry& e = it->second;
    if (!e.src) {
      const Clock::TimePoint now = clock->now();
      if (!fresh && now < e.retryAt) return {};
      const std::filesystem::path path = resolveContent(contentDir_, ref, ContentKind::File);
      if (!path.empty()) {
        auto opened = openVideoFn ? openVideoFn(path.string()) : openVideo(path.string());
        if (opened && *opened) {
          e.src = std::move(*opened);
          e.lastErr.clear();
          e.backoff = {};
        } else {
          const Error err = opened ? Error("no video source") : opened.error();
          if (err.message() != e.lastErr) {
            logf("Video %s: cannot play (%v)", ref, err);
            e.lastErr = err.message();
          }
        }
      } else if (warnMissingFirst(std::string(ref))) {
        logf("Video %s is used by a scene but the file is not in your content folders. Add the Halloween "
             "picture/video pack (Tools page) or pick another picture for that surface in Edit. This message "
             "shows once per run.",
             ref);
      }
      if (!e.src) {
        e.backoff = e.backoff == Clock::Duration{} ? kFirstRetry : std::min(kLongestRetry, 2 * e.backoff);
        e.retryAt = now + e.backoff;
        return {};
      }
    }
    src = e.src;
  }
  return src->frame();  // outside the lock: the source has its own
}

// STAND-IN until the clip-to-frame-loop conversion lands: the plain video frame, no alpha.
VideoFrame Renderer::videoOrFrames(std::string_view ref, double t, std::span<const std::uint8_t>* alpha) {
  if (alpha) *alpha = {};
  return video(ref, t);
}

VideoMap Renderer::detachVideoResources() {
  std::lock_guard lk(imgMu_);
  VideoMap out;
  out.swap(vids_);
  return out;
}

void Renderer::closeVideoResources() { closeDetachedVideos(detachVideoResources()); }

VideoMap detachVideoResources(Renderer* r) { return r ? r->detachVideoResources() : VideoMap{}; }

void closeDetachedVideos(const VideoMap& vids) {
  for (const auto& [ref, e] : vids) closeVideo(e.src);
}

}  // namespace lw
