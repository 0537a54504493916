// One 1920x1080 show frame of three surfaces - a per-pixel effect on the wall, a still picture and a playing
// video - painted by the scene pass on the row pool, output colour stage included.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "effects/builtin/modern_chain.h"
#include "render/frame.h"
#include "render/picture_cache.h"
#include "media/picture_decode.h"
#include "render/renderer.h"
#include "media/video/video_source.h"

namespace {

using namespace lw;

std::shared_ptr<RGBAPicture> gradient(std::int64_t w, std::int64_t h, int seed) {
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

// A decoder stand-in: a new 640x360 picture on every frame, as a playing clip gives.
class BenchVideo final : public VidSrc {
 public:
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
  std::shared_ptr<const RGBAPicture> pics_[2] = {gradient(640, 360, 0), gradient(640, 360, 50)};
};

Surface surface(const std::string& id, const std::string& cls, double x0, double y0, double x1, double y1) {
  Surface s;
  s.id = s.name = id;
  s.cls = cls;
  s.poly = std::vector<Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return s;
}

void BM_RenderScene1080pThreeSurfaces(benchmark::State& st) {
  modernRegister();
  PictureHooks hooks;
  hooks.plates.push_back([pic = std::shared_ptr<const RGBAPicture>(gradient(1024, 768, 9))](const std::string& name) {
    return name == "bench-still.png" ? pic : nullptr;
  });
  setPictureHooks(hooks);
  auto proj = std::make_shared<Project>();
  proj->map.mode = "identity";
  proj->map.projRes = {1920, 1080};
  proj->output.brightness = 1;
  proj->output.gamma = 1;
  proj->surfaces = std::vector<Surface>{surface("wall", "wall", 0, 0, 1, 0.6),
                                        surface("still", "picture", 0.05, 0.62, 0.45, 0.98),
                                        surface("screen", "screen", 0.55, 0.62, 0.95, 0.98)};
  Scene sc;
  Assign wall;
  wall.type = "fx";
  wall.id = "m-tunnel";
  Assign still;
  still.type = "media";
  still.src = MediaSrc{"image", "bench-still.png", ""};
  Assign screen;
  screen.type = "media";
  screen.src = MediaSrc{"video", "bench-clip.mp4", ""};
  // Argument: 0 all three surfaces, 1 the effect only, 2 the picture only, 3 the video only.
  const auto which = st.range(0);
  std::map<std::string, Assign> as;
  if (which == 0 || which == 1) as["wall"] = wall;
  if (which == 0 || which == 2) as["still"] = still;
  if (which == 0 || which == 3) as["screen"] = screen;
  sc.assign = as;
  sc.duration = 60;

  // The video resolves through the content folders, so a folder holds a file of its name; the bench's own
  // source stands in for the decoder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lw-scene-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "bench-clip.mp4") << "x";
  auto r = newRenderer(proj, dir);
  r->exportVirtual = true;
  auto vid = std::make_shared<BenchVideo>();
  r->openVideoFn = [vid](const std::string&) -> Result<VidSrcPtr> { return VidSrcPtr(vid); };
  Frame f = newFrame(1920, 1080);
  double t = 1;
  for (auto _ : st) {
    r->RenderScene(sc, f, {}, t, 1);
    t += 1.0 / 60;
    benchmark::DoNotOptimize(f.Pix.data());
  }
  st.counters["labels"] = static_cast<double>(f.renderedFX.size());
  r->closeVideoResources();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_RenderScene1080pThreeSurfaces)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
