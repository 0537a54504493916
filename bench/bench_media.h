// Pictures, a video source and a bare 1080p project shared by the rendering benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "media/picture_decode.h"
#include "media/video/video_source.h"
#include "project/project.h"
#include "render/picture_cache.h"

namespace lw::bench {

// A w x h opaque picture: red follows the column, green the row, blue is 128.
inline std::shared_ptr<RGBAPicture> gradientPicture(std::int64_t w, std::int64_t h, int seed) {
  auto p = std::make_shared<RGBAPicture>();
  p->w = w, p->h = h, p->stride = 4 * w;
  p->pix.resize(static_cast<std::size_t>(4 * w * h));
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      std::uint8_t* q = &p->pix[static_cast<std::size_t>(4 * (y * w + x))];
      q[0] = static_cast<std::uint8_t>(x + seed), q[1] = static_cast<std::uint8_t>(y * 2), q[2] = 128, q[3] = 255;
    }
  return p;
}

// A decoder stand-in: a new w x h picture on every frame, as a playing clip gives.
class GradientVideo final : public VidSrc {
 public:
  GradientVideo(std::int64_t w, std::int64_t h) : pics_{gradientPicture(w, h, 0), gradientPicture(w, h, 50)} {}
  VideoFrame frame() override {
    std::lock_guard lk(mu_);
    ++n_;
    return {pics_[static_cast<std::size_t>(n_ % 2)], n_};
  }
  VideoFrame frameAt(std::int64_t) override { return frame(); }
  void close() override {}

 private:
  std::mutex mu_;
  std::int64_t n_ = 0;
  std::shared_ptr<const RGBAPicture> pics_[2];
};

// Makes the renderers find pic under name (and no other picture by plate).
inline void serveStill(const std::string& name, std::shared_ptr<const RGBAPicture> pic) {
  PictureHooks hooks;
  hooks.plates.push_back([name, pic = std::move(pic)](const std::string& asked) {
    return asked == name ? pic : nullptr;
  });
  setPictureHooks(hooks);
}

// A project without surfaces: identity map at 1920x1080, brightness and gamma 1.
inline std::shared_ptr<Project> project1080p() {
  auto proj = std::make_shared<Project>();
  proj->map.mode = "identity";
  proj->map.projRes = {1920, 1080};
  proj->output.brightness = 1;
  proj->output.gamma = 1;
  return proj;
}

}  // namespace lw::bench
