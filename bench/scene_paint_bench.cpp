// One 1920x1080 show frame of three surfaces - a per-pixel effect on the wall, a still picture and a playing
// video - painted by the scene pass on the row pool, output colour stage included; a full-frame surface of a
// black id and of the cheapest effects; and the floor they are measured against: copying a 1080p frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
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
#include "bench_media.h"
#include "media/video/video_source.h"

namespace {

using namespace lw;

Surface surface(const std::string& id, const std::string& cls, double x0, double y0, double x1, double y1) {
  Surface s;
  s.id = s.name = id;
  s.cls = cls;
  s.poly = std::vector<Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return s;
}

// The timed loop: one frame a sixtieth of a second after the last.
void renderFrames(benchmark::State& st, Renderer& r, const Scene& sc, Frame& f) {
  double t = 1;
  for (auto _ : st) {
    r.RenderScene(sc, f, {}, t, 1);
    t += 1.0 / 60;
    benchmark::DoNotOptimize(f.Pix.data());
  }
}

void BM_RenderScene1080pThreeSurfaces(benchmark::State& st) {
  modernRegister();
  bench::serveStill("bench-still.png", bench::gradientPicture(1024, 768, 9));
  auto proj = bench::project1080p();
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
  auto vid = std::make_shared<bench::GradientVideo>(640, 360);
  r->openVideoFn = [vid](const std::string&) -> Result<VidSrcPtr> { return VidSrcPtr(vid); };
  // Second argument: the worker limit (0: the renderer's default).
  r->workerLimit = static_cast<int>(st.range(1));
  Frame f = newFrame(1920, 1080);
  renderFrames(st, *r, sc, f);
  st.counters["labels"] = static_cast<double>(f.renderedFX.size());
  r->closeVideoResources();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_RenderScene1080pThreeSurfaces)
    ->ArgsProduct({{0, 1, 2, 3}, {0}})
    ->Args({0, 1})
    ->Args({0, 15})
    ->Args({1, 1})
    ->Args({1, 15})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One surface covering the whole 1080p frame with an effect id.
void BM_RenderSceneFullFrame(benchmark::State& st, const char* id) {
  modernRegister();
  auto proj = bench::project1080p();
  proj->surfaces = std::vector<Surface>{surface("wall", "wall", 0, 0, 1, 1)};
  Scene sc;
  Assign a;
  a.type = "fx";
  a.id = id;
  sc.assign = std::map<std::string, Assign>{{"wall", a}};
  sc.duration = 60;
  auto r = newRenderer(proj, "");
  r->exportVirtual = true;
  Frame f = newFrame(1920, 1080);
  renderFrames(st, *r, sc, f);
}
BENCHMARK_CAPTURE(BM_RenderSceneFullFrame, black_id, "car-red")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RenderSceneFullFrame, solid, "solid")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RenderSceneFullFrame, wave, "wave-unknown")->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: one 1920x1080 BGRA frame copied.
void BM_CopyFloor1080p(benchmark::State& st) {
  Frame a = newFrame(1920, 1080), b = newFrame(1920, 1080);
  for (std::size_t i = 0; i < a.Pix.size(); ++i) a.Pix[i] = static_cast<std::uint8_t>(i * 7);
  for (auto _ : st) {
    std::copy(a.Pix.begin(), a.Pix.end(), b.Pix.begin());
    benchmark::DoNotOptimize(b.Pix.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFloor1080p)->Unit(benchmark::kMillisecond);

}  // namespace
